// Starts the real support service program on a loopback port with a throw-away database, for
// tests of the service and of its clients. Every wait is bounded.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>

#include <sys/prctl.h>

namespace quillara::test {

// Runs the event loop until `done()` or `ms` have passed; returns done().
template <typename Done>
bool spinUntil(Done done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

class ServiceRunner {
public:
    // `program` is the service's path; `extra` more options (--rate, --max-body, ...).
    ServiceRunner(const QString& program, QStringList extra = {}) {
        m_db = m_dir.filePath(QStringLiteral("support.sqlite"));
        m_process.setProgram(program);
        m_process.setArguments(
            QStringList{QStringLiteral("--db"), m_db, QStringLiteral("--port"), QStringLiteral("0")} + extra);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // The service ends with the test, even when the test dies without cleaning up.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start();
        spinUntil(
            [&] {
                m_out += m_process.readAllStandardOutput();
                return m_out.contains('\n') || m_process.state() == QProcess::NotRunning;
            },
            10000);
        const qsizetype at = m_out.indexOf("listening on ");
        if (at >= 0) m_port = quint16(m_out.mid(at + 13).trimmed().toUInt());
    }
    ~ServiceRunner() { stop(); }

    quint16 port() const { return m_port; }
    QString database() const { return m_db; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }
    // The most memory the service has had resident so far (VmHWM), in bytes; -1 when unknown.
    qint64 peakResidentBytes() const {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        return -1;
    }

    // Ends the service the hard way (as a crash would): nothing runs after the signal.
    void kill() {
        if (m_process.state() == QProcess::NotRunning) return;
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) kill();
    }

private:
    QTemporaryDir m_dir;
    QString m_db;
    QProcess m_process;
    QByteArray m_out;
    quint16 m_port = 0;
};

// One raw HTTP exchange: sends `request` as it is and returns everything the server sent until it
// closed the connection (or `ms` passed). `sourceAddress`, when set, is bound as the client side.
inline QByteArray rawExchange(quint16 port, const QByteArray& request, int ms = 10000,
                              const QString& sourceAddress = {}) {
    QTcpSocket socket;
    if (!sourceAddress.isEmpty()) socket.bind(QHostAddress(sourceAddress));
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(ms)) return {};
    socket.write(request);
    QByteArray answer;
    QDeadlineTimer deadline(ms);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            answer += socket.readAll();
    }
    answer += socket.readAll();
    return answer;
}

// Sends `pieces` one after the other, `everyMs` apart, and returns everything the server sent
// until it closed the connection (or `ms` passed): a slow client. Sending stops when the server
// has closed.
inline QByteArray trickle(quint16 port, const QList<QByteArray>& pieces, int everyMs, int ms = 10000,
                          const QString& sourceAddress = {}) {
    QTcpSocket socket;
    if (!sourceAddress.isEmpty()) socket.bind(QHostAddress(sourceAddress));
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(ms)) return {};
    QByteArray answer;
    QDeadlineTimer deadline(ms);
    auto readFor = [&](qint64 wait) {
        QDeadlineTimer until(std::min(wait, deadline.remainingTime()));
        while (socket.state() == QAbstractSocket::ConnectedState && !until.hasExpired())
            if (socket.waitForReadyRead(int(std::max<qint64>(1, until.remainingTime()))))
                answer += socket.readAll();
    };
    for (qsizetype i = 0; i < pieces.size() && socket.state() == QAbstractSocket::ConnectedState; ++i) {
        if (i > 0) readFor(everyMs);
        if (socket.state() != QAbstractSocket::ConnectedState) break;
        socket.write(pieces[i]);
        socket.waitForBytesWritten(1000);
    }
    readFor(deadline.remainingTime());
    answer += socket.readAll();
    return answer;
}

// A POST of `body` to `path` as a raw request.
inline QByteArray rawPost(const QByteArray& body, const QByteArray& path = "/v1/support") {
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The status code of a raw answer ("HTTP/1.1 429 ..." -> 429), 0 when there is none.
inline int statusOf(const QByteArray& answer) {
    if (!answer.startsWith("HTTP/1.")) return 0;
    return answer.mid(9, 3).toInt();
}

inline QByteArray bodyOf(const QByteArray& answer) {
    const qsizetype at = answer.indexOf("\r\n\r\n");
    return at < 0 ? QByteArray() : answer.mid(at + 4);
}

// Answers every connection with `answer` once the request has arrived (or never, when empty).
class ScriptedServer {
public:
    explicit ScriptedServer(QByteArray answer) : m_answer(std::move(answer)) {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_request += s->readAll();
                    if (!m_answer.isEmpty() && m_request.contains("\r\n\r\n")) {
                        s->write(m_answer);
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    const QByteArray& request() const { return m_request; }

private:
    QTcpServer m_server;
    QByteArray m_answer;
    QByteArray m_request;
};

}  // namespace quillara::test
