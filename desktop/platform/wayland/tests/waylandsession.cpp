/*
 * Runs a headless sway for one test and the programs that the test needs inside it. The
 * constructor brings the compositor up and records a skip reason where it cannot, so a caller has
 * to check for that before using the session. Programs then get their environment from env(),
 * which points them at this compositor and at folders under the session's own directory: start()
 * keeps a program running under a name, run() waits for a short one. Tests follow what happens
 * through files and polling: the program's log, the test application's state file and screenshots.
 * The destructor ends the programs first and the compositor last.
 */
#include "waylandsession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace quillara::waylandtest {

namespace {

// The unprivileged user sway runs as when the tests run as root.
constexpr uid_t kSwayUid = 65534;

}  // namespace

// Sleeps between checks and handles neither Qt nor Wayland events, so a condition that depends on
// them must pump by itself. The clock is read only between checks: a condition that runs a slow
// client can overshoot the timeout by that client's run time.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QThread::msleep(10);
    }
    return true;
}

InkCount inkIn(const QImage& screen, QRect area) {
    InkCount count;
    // Clipped so that pixelColor is never asked for a point outside the picture. A null screenshot
    // leaves an empty area and so no counts. QRect's bottom() and right() are the last row and
    // column inside it, hence the <= in the loops.
    area = area.intersected(screen.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            const int r = c.red(), g = c.green(), b = c.blue();
            // Dark means near black and close to neutral. The output's own background, (32, 36,
            // 44), passes too, so an area counted for text must be covered by a window.
            if (r < 70 && g < 70 && b < 80 && std::abs(r - g) < 12) ++count.dark;
            // A mid grey such as (130, 130, 140) counts here. The ranges for red do not meet,
            // below 70 against above 120, so no pixel is counted twice.
            if (r > 120 && r < 150 && g > 120 && g < 150 && b > 125 && b < 155) ++count.grey;
        }
    return count;
}

// Each early return sets m_skipReason first, so a machine without the tools or the rights leads to
// a skipped test and not to a failure.
WaylandSession::WaylandSession() {
    const QString sway = QStandardPaths::findExecutable("sway");
    if (sway.isEmpty()) {
        m_skipReason = "sway is not installed (scripts/install-deps.sh linux installs it)";
        return;
    }
    for (const char* tool : {"wl-copy", "wl-paste", "grim"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            m_skipReason = QString("%1 is not installed").arg(tool);
            return;
        }
    const bool root = geteuid() == 0;
    QString setpriv;
    if (root) {
        setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty()) {
            m_skipReason = "running as root and setpriv is missing: sway refuses to run as root";
            return;
        }
    }
    // The compositor's own runtime folder, which it must own; the folder above stays readable for
    // it (the configuration file) and for the test's clients.
    chmod(m_dir.path().toLocal8Bit().constData(), 0755);
    const QString runtime = m_dir.filePath("sway-runtime");
    QDir().mkpath(runtime);
    chmod(runtime.toLocal8Bit().constData(), 0700);
    if (root && chown(runtime.toLocal8Bit().constData(), kSwayUid, kSwayUid) != 0) {
        m_skipReason = "cannot hand the compositor's runtime folder to an unprivileged user";
        return;
    }
    // The clients have a runtime folder apart from sway's, which belongs to another user when the
    // tests run as root. They still find the compositor, because env() gives WAYLAND_DISPLAY as a
    // full path.
    QDir().mkpath(m_dir.filePath("client-runtime"));
    chmod(m_dir.filePath("client-runtime").toLocal8Bit().constData(), 0700);
    QFile config(m_dir.filePath("sway.conf"));
    if (!config.open(QIODevice::WriteOnly)) {
        m_skipReason = "cannot write the compositor's configuration";
        return;
    }
    // The fixed size and colour are what the tests' pixel positions and background checks rely on.
    // Without borders a window's content reaches the edges of its tile.
    config.write(QString("output HEADLESS-1 resolution %1x%2 position 0 0 bg #20242c solid_color\n"
                         "default_border none\n"
                         "focus_follows_mouse no\n"
                         "seat seat0 fallback true\n")
                     .arg(kOutputWidth)
                     .arg(kOutputHeight)
                     .toUtf8());
    config.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps sway away from a desktop that the tests may be started from. The settings below let it
    // run with no screen, no GPU (pixman draws in software) and no input devices.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("WLR_BACKENDS", "headless");
    env.insert("WLR_RENDERER", "pixman");
    env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    env.insert("HOME", m_dir.path());
    m_sway = std::make_unique<QProcess>();
    m_sway->setProcessEnvironment(env);
    m_sway->setProcessChannelMode(QProcess::MergedChannels);
    m_sway->setStandardOutputFile(m_dir.filePath("sway.log"));
    QStringList args = {"-c", m_dir.filePath("sway.conf")};
    if (root) {
        // As root the command becomes setpriv with its options, then sway and its arguments.
        // setpriv replaces itself with sway, so the process held in m_sway is the compositor
        // itself and can be terminated directly.
        args.prepend(sway);
        args = QStringList{"--reuid=" + QString::number(kSwayUid), "--regid=" + QString::number(kSwayUid),
                           "--clear-groups"} +
               args;
        m_sway->start(setpriv, args);
    } else {
        m_sway->start(sway, args);
    }
    if (!m_sway->waitForStarted(5000)) {
        m_skipReason = "sway did not start: " + m_sway->errorString();
        return;
    }
    QString socket;
    const bool listening = waitUntil(
        [&] {
            if (m_sway->state() == QProcess::NotRunning) return true;
            // Sockets are listed only with the System filter. The lock file beside the socket
            // matches the same pattern and has to be left out.
            for (const QString& name : QDir(runtime).entryList({"wayland-*"}, QDir::System | QDir::Files))
                if (!name.endsWith(".lock")) socket = QDir(runtime).filePath(name);
            return !socket.isEmpty();
        },
        10000);
    if (!listening || socket.isEmpty()) {
        QFile log(m_dir.filePath("sway.log"));
        log.open(QIODevice::ReadOnly);
        m_skipReason = "headless sway did not come up: " + QString::fromUtf8(log.readAll().right(600));
        return;
    }
    // Set before swaymsg is used, because env() derives both WAYLAND_DISPLAY and the place of the
    // IPC socket from it.
    m_socket = socket;
    // The output is ready once swaymsg lists it.
    waitUntil([&] { return swaymsg("get_outputs").contains("HEADLESS-1"); }, 5000);
}

// The clients go first, while the compositor still answers them, so they can end in the normal
// way. A process that ignores terminate for 3 seconds is killed. After an early return in the
// constructor m_sway may be null, hence the check.
WaylandSession::~WaylandSession() {
    for (auto& [name, process] : m_processes) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    m_processes.clear();
    if (m_sway && m_sway->state() != QProcess::NotRunning) {
        m_sway->terminate();
        if (!m_sway->waitForFinished(3000)) {
            m_sway->kill();
            m_sway->waitForFinished(3000);
        }
    }
}

// Built anew on each call, so sway's IPC socket is picked up as soon as it exists. State,
// configuration and data all lie under the session's directory, apart from those of the user
// running the tests.
QProcessEnvironment WaylandSession::env() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.insert("WAYLAND_DISPLAY", m_socket);
    env.insert("XDG_SESSION_TYPE", "wayland");
    env.insert("XDG_RUNTIME_DIR", m_dir.filePath("client-runtime"));
    env.insert("QT_QPA_PLATFORM", "wayland");
    env.insert("XDG_STATE_HOME", m_dir.filePath("state"));
    env.insert("QUILLARA_CONFIG_DIR", m_dir.filePath("config"));
    env.insert("QUILLARA_DATA_DIR", m_dir.filePath("data"));
    env.insert("QUILLARA_INSTANCE", "quillara-wayland-test");
    env.insert("QUILLARA_MODEL_FILE", QStringLiteral(QUILLARA_TEST_MODEL));
    // Keeps the programs off the session bus of whoever runs the tests. The usual fallback, a bus
    // socket in XDG_RUNTIME_DIR, is out of reach too, as that variable names the clients' own
    // folder.
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.insert("NO_AT_BRIDGE", "1");
    // swaymsg finds the compositor through its IPC socket, which sits beside the Wayland one.
    for (const QString& name : QDir(QFileInfo(m_socket).path()).entryList({"sway-ipc.*"}, QDir::System))
        env.insert("SWAYSOCK", QDir(QFileInfo(m_socket).path()).filePath(name));
    return env;
}

// The session owns the process; the returned pointer is borrowed and ends with stop() or the
// session. A second start under the same name replaces the first process, and destroying a running
// QProcess kills it. Returns null when the program does not start.
QProcess* WaylandSession::start(const QString& program, const QStringList& args, const QString& name,
                                const QStringList& extraEnv) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment e = env();
    // Split at the first '=' only: "A=b=c" sets A to "b=c". Inserted after env(), so a pair given
    // here wins over the session's value.
    for (const QString& pair : extraEnv) e.insert(pair.section('=', 0, 0), pair.section('=', 1));
    process->setProcessEnvironment(e);
    process->setStandardOutputFile(m_dir.filePath(name + ".out"));
    process->setStandardErrorFile(m_dir.filePath(name + ".err"));
    process->start(program, args);
    if (!process->waitForStarted(5000)) return nullptr;
    QProcess* raw = process.get();
    m_processes[name] = std::move(process);
    return raw;
}

void WaylandSession::stop(const QString& name) {
    const auto it = m_processes.find(name);
    if (it == m_processes.end()) return;
    it->second->terminate();
    if (!it->second->waitForFinished(3000)) it->second->kill();
    // Collects a process that was just killed, and returns at once for one that has already ended.
    // The erase comes last, as it destroys the QProcess.
    it->second->waitForFinished(3000);
    m_processes.erase(it);
}

// Waits for the started process itself, not for children it leaves behind: wl-copy returns while
// its background copy goes on serving the clipboard. If the program does not start or runs out of
// time, the result goes back as constructed, without output.
RunResult WaylandSession::run(const QString& program, const QStringList& args, const QByteArray& input,
                              int timeoutMs) const {
    QProcess process;
    process.setProcessEnvironment(env());
    process.start(program, args);
    RunResult result;
    if (!process.waitForStarted(5000)) return result;
    if (!input.isEmpty()) process.write(input);
    // wl-copy called without text reads its standard input to the end, so without this it would
    // never finish.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(3000);
        return result;
    }
    // A crash becomes -1, so a check for 0 cannot mistake it for success.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    return result;
}

QByteArray WaylandSession::swaymsg(const QString& type) const {
    return run("swaymsg", {"-r", "-t", type}).out;
}

QImage WaylandSession::screenshot(const QString& saveAs) const {
    const QString file = saveAs.isEmpty() ? m_dir.filePath("screen.png") : saveAs;
    // A failed capture gives a null image, which the tests' polling conditions treat as not ready
    // yet and try again. Without a name each call overwrites the same file; images returned
    // earlier are already in memory.
    if (run("grim", {file}).exitCode != 0) return {};
    return QImage(file);
}

bool WaylandSession::startQuillara(const QStringList& extraEnv) {
    QDir().mkpath(m_dir.filePath("config"));
    QFile conf(m_dir.filePath("config/Quillara.conf"));
    // Written only when missing, so a configuration placed there earlier is kept.
    if (!conf.exists() && conf.open(QIODevice::WriteOnly))
        conf.write("[General]\nmyLang=ko\npartnerLang=ja\n");
    conf.close();
    if (!start(QUILLARA_PROGRAM, {}, "quillara", QStringList{"QUILLARA_REPORT_OVERLAYS=1"} + extraEnv))
        return false;
    // The two waits run one after the other with 20 seconds each, so a failing start can take 40.
    // Both lines must be in the log before the program counts as started.
    return waitLog("desktop agent: wayland", 20000) && waitLog("first frame", 20000);
}

// Starts a second process in the same environment as the running program. The exit code tells how
// that command ended; what the shortcut does shows up later, so the tests wait for it separately.
int WaylandSession::shortcutCommand(int id) {
    return run(QUILLARA_PROGRAM, {"--shortcut", QString::number(id)}, {}, 20000).exitCode;
}

qint64 WaylandSession::programPid() const {
    const auto it = m_processes.find("quillara");
    return it == m_processes.end() ? 0 : it->second->processId();
}

QString WaylandSession::log() const {
    QFile f(m_dir.filePath("state/Quillara/Quillara.log"));
    // Before the program has created its log this gives an empty string, so waitLog simply goes on
    // polling.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Searches the whole log from its start, so text that was logged earlier matches at once; this
// cannot wait for a second occurrence.
bool WaylandSession::waitLog(const QString& line, int timeoutMs) {
    return waitUntil([&] { return log().contains(line); }, timeoutMs);
}

bool WaylandSession::startTestApp(const QString& line) {
    if (!start(QUILLARA_TESTAPP, {m_dir.filePath("testapp.state"), "The station is near the park.", line},
               "testapp"))
        return false;
    // A started process is not enough: the application counts as up once its state file holds a
    // "ready" entry.
    return waitUntil([&] { return testAppState().count("ready") == 1; }, 20000);
}

// Reads rows of the form key=value, split at the first '='; rows without one are skipped, and a
// missing file gives an empty map. The values of line and multi are hex, so that text with line
// ends cannot break the rows: "line=e697a5" is read as 日.
std::map<QString, QString> WaylandSession::testAppState() const {
    std::map<QString, QString> state;
    QFile f(m_dir.filePath("testapp.state"));
    if (!f.open(QIODevice::ReadOnly)) return state;
    for (const QByteArray& row : f.readAll().split('\n')) {
        const int eq = row.indexOf('=');
        if (eq < 0) continue;
        const QByteArray key = row.left(eq), value = row.mid(eq + 1);
        state[QString::fromUtf8(key)] = key == "line" || key == "multi"
                                            ? QString::fromUtf8(QByteArray::fromHex(value))
                                            : QString::fromUtf8(value);
    }
    return state;
}

}  // namespace quillara::waylandtest
