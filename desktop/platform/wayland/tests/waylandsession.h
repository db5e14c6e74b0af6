// The Wayland tests' world: a headless sway of their own (pixman renderer, one 1280x800 output),
// run as an unprivileged user when the tests run as root (sway refuses root), and clients in
// their own processes: wl-copy/wl-paste to act on and check the selections, grim for
// screenshots, our test application as the "other application". Every wait is bounded.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quillara::waylandtest {

inline constexpr int kOutputWidth = 1280, kOutputHeight = 800;

// Waits until `done` holds, checking every 10 ms, for at most `timeoutMs`; true when it held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

// Pixels of the bubble's final text (29, 29, 31) and of its grey "translating" text
// (134, 134, 139) inside a rectangle of a screenshot.
struct InkCount {
    int dark = 0, grey = 0;
};
InkCount inkIn(const QImage& screen, QRect area);

// What a finished client printed.
struct RunResult {
    int exitCode = -1;  // -1 when it did not finish in time or could not start
    QByteArray out;
};

class WaylandSession {
public:
    WaylandSession();
    ~WaylandSession();

    // False when the compositor cannot run here; skipReason() then says why.
    bool ok() const { return !m_socket.isEmpty(); }
    QString skipReason() const { return m_skipReason; }
    // The compositor's socket as an absolute path (clients connect to it whatever their runtime folder).
    QString socket() const { return m_socket; }
    // The environment of a client of this session: WAYLAND_DISPLAY set, no X display, Qt on Wayland,
    // a runtime folder of the test's own user.
    QProcessEnvironment env() const;
    QString dir() const { return m_dir.path(); }

    // A client that keeps running until the session ends (or stop()).
    QProcess* start(const QString& program, const QStringList& args, const QString& name,
                    const QStringList& extraEnv = {});
    void stop(const QString& name);
    // A client run to its end, with `input` on its standard input.
    RunResult run(const QString& program, const QStringList& args, const QByteArray& input = {},
                  int timeoutMs = 10000) const;
    // swaymsg's answer (JSON) to a message type ("get_tree", "get_outputs", ...).
    QByteArray swaymsg(const QString& type) const;
    // The whole output through grim; a null image when grim fails.
    QImage screenshot(const QString& saveAs = {}) const;

    // The program on this session (its own settings, data and log folders, the synthetic model, a
    // Korean user with a Japanese partner); true once its agent runs on the Wayland side.
    bool startQuillara(const QStringList& extraEnv = {});
    // `quillara --shortcut N` as the desktop's key binding runs it; its exit code.
    int shortcutCommand(int id);
    qint64 programPid() const;
    QString log() const;
    bool waitLog(const QString& line, int timeoutMs);

    // Our test application (a Qt window with a one-line field) and what it holds.
    bool startTestApp(const QString& line);
    std::map<QString, QString> testAppState() const;

private:
    QTemporaryDir m_dir;
    QString m_socket;
    QString m_skipReason;
    std::unique_ptr<QProcess> m_sway;
    std::map<QString, std::unique_ptr<QProcess>> m_processes;
};

}  // namespace quillara::waylandtest
