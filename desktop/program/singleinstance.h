// One program per user session: the first copy listens on a local socket in the user's runtime
// folder ($XDG_RUNTIME_DIR, only the user can reach it); a later copy connects, asks the first to
// bring its window forward and exits. A lock file next to the socket makes two copies that start
// at the same moment agree on which one is first.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace quillara {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `name` distinguishes independent sessions (tests use their own).
    explicit SingleInstance(QString name = QStringLiteral("Quillara"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first copy and now listens; false when another copy runs,
    // which has then been asked to show its window (or could not be reached).
    bool claim();
    QString socketPath() const;

signals:
    // Another copy asked this one to show its window.
    void showRequested();

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

}  // namespace quillara
