#include "singleinstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace quillara {

namespace {

QString runtimeDir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir;
}

// Asks a running copy to show its window; true when one answered.
bool askRunning(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000)) return false;
    socket.write("show\n");
    socket.waitForBytesWritten(1000);
    // The first copy closes the connection once it has read the request.
    socket.waitForDisconnected(1000);
    return true;
}

}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
                if (!peer->canReadLine()) return;
                const QByteArray line = peer->readLine().trimmed();
                peer->disconnectFromServer();
                peer->deleteLater();
                if (line == "show") emit showRequested();
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
}

SingleInstance::~SingleInstance() {
    m_server.close();
}

QString SingleInstance::socketPath() const { return QDir(runtimeDir()).filePath(m_name + QStringLiteral(".sock")); }

bool SingleInstance::claim() {
    const QString path = socketPath();
    m_lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    // Held only while deciding; a copy that holds it and hangs gives up its claim after 5 s.
    if (!m_lock->tryLock(5000)) {
        askRunning(path);
        return false;
    }
    if (askRunning(path)) {
        m_lock->unlock();
        return false;
    }
    // Nobody answers: a socket left by a copy that crashed is removed before listening.
    QLocalServer::removeServer(path);
    // When listening fails this copy still runs as the first one; later copies then cannot reach it.
    m_server.listen(path);
    m_lock->unlock();
    return true;
}

}  // namespace quillara
