// One program per user session: the first copy listens on a local socket in the user's runtime
// folder ($XDG_RUNTIME_DIR, only the user can reach it); a later copy connects, asks the first to
// bring its window forward (or, started as `quillara --shortcut N`, to run shortcut N), waits for
// its answer and exits. A lock file next to the socket makes
// two copies that start at the same moment agree on which one is first.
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
    // How a start went.
    enum class Claim {
        first,           // no other copy: this one listens
        running,         // a running copy answered and shows its window; this one should exit
        tookOverLock,    // a lock file left behind (unreadable, another host's, or too old) was replaced
        tookOverSocket,  // a copy holds the socket but did not answer; this one listens in its place
        alone,           // the runtime folder cannot hold the lock or the socket: no single-instance check
    };

    // `name` distinguishes independent sessions (tests use their own).
    explicit SingleInstance(QString name = QStringLiteral("Quillara"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Decides whether this process is the first copy (and then listens). Blocks for at most a few
    // seconds (a lock another copy holds while it decides; a copy that does not answer).
    Claim claim();
    // Makes claim() ask a running copy to run shortcut `id` (1 or 2) in place of showing its window;
    // 0 asks it to show the window again.
    void setShortcutRequest(int id) { m_shortcut = id; }
    // What happened, in a few words for the log and the terminal; empty after a plain first start.
    QString note() const { return m_note; }
    QString socketPath() const;

    // Hands shortcut `id` to a running copy of session `name` without deciding anything else
    // (no lock, no toolkit needed yet): true when a running copy took it. A start with
    // `--shortcut N` asks this first, so the common case costs one socket round trip.
    static bool handShortcut(const QString& name, int id);

    // How long a copy that holds the socket may take to answer before it counts as gone.
    static constexpr int kAnswerMs = 1500;

signals:
    // Another copy asked this one to show its window.
    void showRequested();
    // Another copy, started as `quillara --shortcut N`, asked this one to run shortcut `id` (1 or 2).
    void shortcutRequested(int id);

private:
    QByteArray request() const;

    QString m_name;
    QString m_note;
    int m_shortcut = 0;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

}  // namespace quillara
