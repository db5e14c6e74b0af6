#include "desktop/program/singleinstance.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>

#include <cstdlib>

namespace quillara {

namespace {

// A deciding copy holds the lock for at most one connection and one answer (kAnswerMs) and the
// start of listening; a lock older than this is left from a copy that was stopped or killed.
constexpr int kStaleLockMs = 4000;
constexpr int kLockWaitMs = kStaleLockMs + 2000;
// A lock file that cannot be this machine's live copy (unreadable, another host's) is replaced
// once it is this old: younger, it may be one that a copy has just created and is still writing.
constexpr int kUnreadableLockMs = 1000;

QString runtimeDir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir;
}

enum class Answer {
    shown,   // a running copy answered that it shows its window
    silent,  // something accepted the connection and said nothing in time (a copy that hangs)
    none,    // nobody listens (no socket, or one left by a copy that crashed)
};

// Asks a running copy to show its window ("show") or to run a shortcut ("shortcut 2"); both answer
// "shown" once done.
Answer askRunning(const QString& path, const QByteArray& request) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(500)) return Answer::none;
    socket.write(request + "\n");
    socket.waitForBytesWritten(500);
    QElapsedTimer waited;
    waited.start();
    while (!socket.canReadLine()) {
        const qint64 left = SingleInstance::kAnswerMs - waited.elapsed();
        if (left <= 0 || !socket.waitForReadyRead(static_cast<int>(left))) break;
    }
    return socket.canReadLine() && socket.readLine().trimmed() == "shown" ? Answer::shown : Answer::silent;
}

// Why the lock file `lock` names, which another copy seems to hold, cannot be a live copy of this
// machine: "unreadable" (empty, garbage) or "names host X"; empty when it may be one.
QString notLive(QLockFile& lock) {
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app)) return QStringLiteral("unreadable");
    if (!host.isEmpty() && host != QSysInfo::machineHostName()) return QStringLiteral("names host ") + host;
    return {};
}

}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
                if (!peer->canReadLine()) return;
                const QByteArray line = peer->readLine().trimmed();
                if (line == "show") {
                    emit showRequested();
                    peer->write("shown\n");
                } else if (line == "shortcut 1" || line == "shortcut 2") {
                    // Answered first: the shortcut's work (a capture, a translation) takes longer
                    // than the asking copy waits.
                    peer->write("shown\n");
                    const int id = line.back() - '0';
                    QTimer::singleShot(0, this, [this, id] { emit shortcutRequested(id); });
                }
                // Written data goes out before the connection closes.
                peer->disconnectFromServer();
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
}

SingleInstance::~SingleInstance() {
    m_server.close();
}

QByteArray SingleInstance::request() const {
    return m_shortcut ? "shortcut " + QByteArray::number(m_shortcut) : QByteArray("show");
}

QString SingleInstance::socketPath() const {
    return QDir(runtimeDir()).filePath(m_name + QStringLiteral(".sock"));
}

bool SingleInstance::handShortcut(const QString& name, int id) {
    return askRunning(SingleInstance(name).socketPath(), "shortcut " + QByteArray::number(id)) ==
           Answer::shown;
}

SingleInstance::Claim SingleInstance::claim() {
    const QString path = socketPath();
    const QString lockPath = path + QStringLiteral(".lock");
    m_note.clear();
    m_lock = std::make_unique<QLockFile>(lockPath);
    m_lock->setStaleLockTime(kStaleLockMs);
    Claim claimed = Claim::first;
    // Held only while deciding, so a lock file found here is either a copy deciding right now or
    // one left behind. Qt replaces at once one that is too old or whose process of this machine
    // has gone; one it cannot read or that names another host is replaced here.
    const QFileInfo found(lockPath);
    const bool existed = found.exists() || found.isSymLink();
    QString why;
    if (existed) {
        why = notLive(*m_lock);
        if (why.isEmpty()) why = QStringLiteral("left by a copy that is gone");
    }
    bool tookOver = m_lock->tryLock(0);
    if (!tookOver && m_lock->error() == QLockFile::LockFailedError) {
        const qint64 age = found.lastModified().msecsTo(QDateTime::currentDateTime());
        tookOver =
            !notLive(*m_lock).isEmpty() && std::abs(age) > kUnreadableLockMs && m_lock->removeStaleLockFile();
        QElapsedTimer waited;
        waited.start();
        // A copy deciding at the same moment lets go within a moment: that lock was not taken over.
        if (m_lock->tryLock(kLockWaitMs) && waited.elapsed() >= kStaleLockMs) {
            tookOver = true;
            why = QStringLiteral("held too long by a copy that does not finish starting");
        }
    }
    if (existed && tookOver && m_lock->isLocked()) {
        claimed = Claim::tookOverLock;
        m_note = QStringLiteral("took over the lock file %1 (%2)").arg(lockPath, why);
    }
    if (!m_lock->isLocked()) {
        // The folder is read-only or full, or a copy holds the lock and does not finish deciding.
        if (askRunning(path, request()) == Answer::shown) return Claim::running;
        m_note =
            m_lock->error() == QLockFile::LockFailedError
                ? QStringLiteral("the lock file %1 stays held; starting without the single-instance check")
                      .arg(lockPath)
                : QStringLiteral(
                      "cannot write the lock file %1 (the folder is read-only or full); starting without the "
                      "single-instance check")
                      .arg(lockPath);
        return Claim::alone;
    }
    const Answer answer = askRunning(path, request());
    if (answer == Answer::shown) {
        m_lock->unlock();
        m_note.clear();
        return Claim::running;
    }
    // Nobody answers: a socket left by a copy that crashed, or one whose copy hangs, is replaced.
    if (answer == Answer::silent) {
        claimed = Claim::tookOverSocket;
        if (!m_note.isEmpty()) m_note += QStringLiteral("; ");
        m_note += QStringLiteral("the copy listening on %1 did not answer; starting in its place").arg(path);
    }
    QLocalServer::removeServer(path);
    if (!m_server.listen(path)) {
        claimed = Claim::alone;
        m_note = QStringLiteral("cannot listen on %1 (%2); a later start will not find this copy")
                     .arg(path, m_server.errorString());
    }
    m_lock->unlock();
    return claimed;
}

}  // namespace quillara
