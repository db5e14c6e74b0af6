// quillara end to end: the real program on its own Xvfb display, with a throw-away settings, state
// and runtime folder, on the synthetic model through the real engine and llama.cpp. Text is typed
// with xdotool, as a user types it; what the window did is read back from the program's log
// (which holds lengths, never the text).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include "app/tests/modeltestserver.h"
#include "tools/testing/privatexvfb.h"

namespace {

// Waits (bounded) for `done`, keeping the event loop running.
template <typename F>
bool waitFor(F done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        startXvfb();
        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QUILLARA_CONFIG_DIR", dir.filePath("config"));
        env.insert("XDG_STATE_HOME", dir.filePath("state"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        env.insert("QUILLARA_DATA_DIR", dir.filePath("data"));
        QDir().mkpath(dir.filePath("run"));
        QFile::setPermissions(dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(dir.filePath("config"));
        // An English user with Korean as the partner language: typed English becomes Korean.
        QFile conf(dir.filePath("config/Quillara.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[General]\nmyLang=en\npartnerLang=ko\n");
    }

    void TearDown() override {
        for (QProcess* p : {&program, &wm, &xvfb}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    void startXvfb() {
        display = quillara::testing::startPrivateXvfb(xvfb, 200 + int(getpid() % 300), screen);
        if (display.isEmpty()) FAIL() << "no Xvfb display could be started";
    }

    QString log() const {
        QFile f(dir.filePath("state/Quillara/Quillara.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    int xdotool(const QStringList& args, QString* out = nullptr) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return p.exitCode();
    }

    // Runs another copy of the program to its end (at most 20 s): its exit code, or -1 when it
    // did not end normally; `err` gets what it wrote to standard error.
    int runToEnd(const QProcessEnvironment& e, QByteArray* err) {
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(QUILLARA_PROGRAM, {});
        const bool ended = p.waitForFinished(20000);
        *err = p.readAllStandardError();
        return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    void startProgram() {
        program.setProcessEnvironment(env);
        program.start(QUILLARA_PROGRAM, {});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(waitFor([&] { return log().contains("first frame after"); }, 20000))
            << log().toStdString() << "\nrunning " << (program.state() == QProcess::Running) << ", exit code "
            << program.exitCode() << ", standard error:\n"
            << program.readAllStandardError().toStdString();
    }

    // The frame of the program's window (the window manager's title bar included) and its client
    // size, from the window manager's _NET_FRAME_EXTENTS; an empty frame when there is no window.
    struct Frame {
        QRect frame;
        QSize client;
    };
    Frame frame() {
        QString id;
        if (xdotool({"search", "--sync", "--onlyvisible", "--name", "^Quillara$"}, &id) != 0) return {};
        id = id.section('\n', 0, 0);
        auto run = [&](const QString& program, const QStringList& args) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(program, args);
            p.waitForFinished(10000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        const QString info = run("xwininfo", {"-id", id});
        auto field = [&](const char* name) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(name)).match(info);
            return m.hasMatch() ? m.captured(1).toInt() : 0;
        };
        // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
        const QStringList e = run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}).section('=', 1).split(',');
        if (e.size() != 4) return {};
        const int left = e[0].trimmed().toInt(), right = e[1].trimmed().toInt();
        const int top = e[2].trimmed().toInt(), bottom = e[3].trimmed().toInt();
        const QSize client(field("Width"), field("Height"));
        return {QRect(field("Absolute upper-left X") - left, field("Absolute upper-left Y") - top,
                      client.width() + left + right, client.height() + top + bottom),
                client};
    }

    // A window manager that draws frames (title bars) around the windows.
    void startWindowManager() {
        wm.setProcessEnvironment(env);
        wm.start("openbox", {});
        ASSERT_TRUE(wm.waitForStarted(10000))
            << "openbox is not installed (scripts/install-deps.sh installs it)";
        QProcess p;
        ASSERT_TRUE(waitFor(
            [&] {
                p.setProcessEnvironment(env);
                p.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
                p.waitForFinished(5000);
                return p.readAllStandardOutput().contains("window id");
            },
            10000));
    }

    void stopProgram() {
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(10000));
    }

    QString screen = QStringLiteral("1280x1024x24");
    QTemporaryDir dir;
    QProcess xvfb, wm, program;
    QString display;
    QProcessEnvironment env;
};

TEST_F(Program, TranslatesTypedTextThroughTheRealEngine) {
    env.insert("QUILLARA_MODEL_FILE", QUILLARA_TEST_MODEL);
    startProgram();
    QString window;
    ASSERT_EQ(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Quillara$"}, &window), 0);
    ASSERT_FALSE(window.isEmpty());
    // The input field has the focus once the panel is usable; type, then Ctrl+Enter translates.
    ASSERT_TRUE(waitFor([&] { return log().contains("model ready"); }, 10000)) << log().toStdString();
    xdotool({"windowfocus", "--sync", window.section('\n', 0, 0)});
    ASSERT_EQ(xdotool({"type", "--delay", "20", "good morning, how are you"}), 0);
    ASSERT_EQ(xdotool({"key", "ctrl+Return"}), 0);
    ASSERT_TRUE(waitFor([&] { return log().contains("translation shown"); }, 60000)) << log().toStdString();
    EXPECT_TRUE(log().contains("translation shown: ok 1, 25 chars in")) << log().toStdString();
    EXPECT_FALSE(log().contains("good morning"));  // the log never holds the user's text
    // llama.cpp's diagnostics stay off the terminal the program was started from.
    const QByteArray err = program.readAllStandardError();
    for (const char* word : {"llama", "ggml", "load_tensors", "print_info"})
        EXPECT_FALSE(err.contains(word)) << word << " in: " << err.toStdString();
}

// A history file that is not a database: the program starts as ever, keeps the damaged file under
// a new name with a log line, starts a fresh history, and the settings are untouched.
TEST_F(Program, ADamagedHistoryIsMovedAsideAndAFreshOneStarted) {
    QDir().mkpath(dir.filePath("data"));
    const QByteArray junk("this was a history file once\n");
    {
        QFile f(dir.filePath("data/history.db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    startProgram();
    EXPECT_TRUE(log().contains("history: the damaged history file was moved aside as"))
        << log().toStdString();
    const QStringList broken = QDir(dir.filePath("data")).entryList({"history.db.broken-*"});
    ASSERT_EQ(broken.size(), 1) << broken.join(' ').toStdString();
    QFile kept(dir.filePath("data/" + broken.front()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), junk);
    QFile fresh(dir.filePath("data/history.db"));
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    EXPECT_TRUE(fresh.read(16).startsWith("SQLite format 3"));
    QFile conf(dir.filePath("config/Quillara.conf"));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(conf.readAll().contains("myLang=en"));
    EXPECT_EQ(program.state(), QProcess::Running);
}

// A download that fails in the window leaves its cause in the log: the server's answer, or the
// connection that could not be made.
TEST_F(Program, AFailedDownloadLogsItsCause) {
    quillara::test::Body body(1000, 2);
    quillara::test::ModelTestServer refusing(&body, body.sha256());
    refusing.script({{quillara::test::Fault::status, 0, 403}});
    const std::pair<QString, QString> cases[] = {
        {refusing.url(), "model failed 0: the server answered 403 Forbidden for " + refusing.url()},
        {"http://127.0.0.1:9/model.gguf", "model failed 0: network: Connection refused"},
    };
    for (const auto& [url, logged] : cases) {
        SCOPED_TRACE(url.toStdString());
        QDir(dir.filePath("data")).removeRecursively();
        env.insert("QUILLARA_DATA_DIR", dir.filePath("data"));
        env.insert("QUILLARA_MODEL_URL", url);
        env.insert("QUILLARA_DEBUG_STATE", "download");
        startProgram();
        EXPECT_TRUE(waitFor([&] { return log().contains(logged); }, 20000)) << log().toStdString();
        program.kill();
        program.waitForFinished(5000);
    }
}

TEST_F(Program, ASecondStartShowsTheFirstAndExitsWithZero) {
    startProgram();
    QByteArray err;
    EXPECT_EQ(runToEnd(env, &err), 0);
    EXPECT_TRUE(log().contains("second start: showed the running window")) << log().toStdString();
    EXPECT_TRUE(err.contains("already running; showed its window")) << err.toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
}

// A copy that is stopped (or hangs) cannot show its window: the second start does not pretend it
// did, but starts in its place and says so on the terminal and in the log.
TEST_F(Program, ASecondStartBesideAStoppedCopyStartsInItsPlace) {
    startProgram();
    // A pid of 0 would stop this whole process group, the test included.
    const auto first = static_cast<pid_t>(program.processId());
    ASSERT_GT(first, 0) << "the first copy ended: " << log().toStdString();
    ASSERT_EQ(::kill(first, SIGSTOP), 0);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QUILLARA_PROGRAM, {});
    const bool started = waitFor([&] { return log().count("first frame after") == 2; }, 20000);
    ::kill(first, SIGCONT);
    EXPECT_TRUE(started) << log().toStdString();
    EXPECT_EQ(second.state(), QProcess::Running);
    EXPECT_FALSE(log().contains("second start")) << log().toStdString();
    EXPECT_TRUE(log().contains("did not answer; starting in its place")) << log().toStdString();
    EXPECT_TRUE(second.readAllStandardError().contains("did not answer; starting in its place"));
    second.terminate();
    if (!second.waitForFinished(5000)) second.kill();
    second.waitForFinished(5000);
}

// A lock file left behind, whatever it holds, never keeps the program from starting.
TEST_F(Program, ALockFileLeftBehindDoesNotStopTheStart) {
    const QByteArray rows[] = {"", "garbage\xff\x01\n", "4242\nquillara\nsome-other-host\n"};
    for (const QByteArray& content : rows) {
        SCOPED_TRACE(content.toStdString());
        QFile lock(dir.filePath("run/Quillara.sock.lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.flush();
        lock.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime);
        lock.close();
        QFile::remove(dir.filePath("state/Quillara/Quillara.log"));
        startProgram();
        EXPECT_TRUE(log().contains("start: took over the lock file")) << log().toStdString();
        EXPECT_FALSE(log().contains("second start")) << log().toStdString();
        stopProgram();
        EXPECT_TRUE(program.readAllStandardError().contains("took over the lock file"));
    }
}

// A 1024 x 768 laptop screen under a window manager that draws a title bar.
class ProgramOnALaptop : public Program {
protected:
    void SetUp() override {
        screen = QStringLiteral("1024x768x24");
        Program::SetUp();
    }
};

TEST_F(ProgramOnALaptop, TheFrameStartsAtTenTenFitsTheScreenAndComesBackWhereItWasLeft) {
    startWindowManager();
    startProgram();
    // First run: the title bar at (10, 10), the frame cut to end at the bottom of the 768-pixel
    // screen (once the window manager's frame is known).
    Frame first;
    EXPECT_TRUE(waitFor(
        [&] {
            first = frame();
            return first.frame.topLeft() == QPoint(10, 10) && first.frame.bottom() == 767;
        },
        5000))
        << first.frame.x() << "," << first.frame.y() << " to " << first.frame.bottom();
    EXPECT_EQ(first.client.width(), 560);

    // Moved and resized by the user: the next start puts it back there, at that size.
    QString id;
    ASSERT_EQ(xdotool({"search", "--onlyvisible", "--name", "^Quillara$"}, &id), 0);
    id = id.section('\n', 0, 0);
    ASSERT_EQ(xdotool({"windowsize", id, "600", "620"}), 0);
    ASSERT_EQ(xdotool({"windowmove", id, "300", "100"}), 0);
    Frame moved;
    ASSERT_TRUE(waitFor(
        [&] {
            moved = frame();
            return moved.client == QSize(600, 620) && moved.frame.x() > 200;
        },
        5000));
    QThread::msleep(800);  // the place is stored once it has settled
    stopProgram();
    startProgram();
    Frame again;
    EXPECT_TRUE(waitFor(
        [&] {
            again = frame();
            return again.frame == moved.frame && again.client == moved.client;
        },
        5000))
        << again.frame.x() << "," << again.frame.y() << " " << again.client.width() << "x"
        << again.client.height();

    // Left on a monitor that is gone: back at (10, 10) on this screen.
    stopProgram();
    {
        QSettings conf(dir.filePath("config/Quillara.conf"), QSettings::IniFormat);
        conf.setValue("windowPos", QPoint(2500, 300));
    }
    startProgram();
    Frame back;
    EXPECT_TRUE(waitFor(
        [&] {
            back = frame();
            return back.frame.topLeft() == QPoint(10, 10);
        },
        5000))
        << back.frame.x() << "," << back.frame.y();
}

// No display, or one that does not answer: exit code 1 and a line saying so (never the toolkit's
// abort).
TEST_F(Program, WithoutADisplayTheWindowCannotBeCreatedAndTheExitCodeIsOne) {
    int unused = 4999;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unused))) ++unused;
    const QString gone = QStringLiteral(":%1").arg(unused);
    struct Row {
        QString display, platform, says;
    };
    const Row rows[] = {
        {{}, {}, "no display to show the window on"},
        {gone, {}, "cannot open display " + gone},
        {gone, "xcb", "cannot open display " + gone},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.display.toStdString() + " " + r.platform.toStdString());
        QProcessEnvironment e = env;
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) e.remove(name);
        if (!r.display.isEmpty()) e.insert("DISPLAY", r.display);
        if (!r.platform.isEmpty()) e.insert("QT_QPA_PLATFORM", r.platform);
        QByteArray bytes;
        EXPECT_EQ(runToEnd(e, &bytes), 1);
        const QString err = QString::fromUtf8(bytes);
        EXPECT_TRUE(err.contains("quillara: " + r.says)) << err.toStdString();
        EXPECT_FALSE(err.contains("reinstalling")) << err.toStdString();
    }
}

// A settings file that is a FIFO would hang the start while reading it: it is refused with a log
// line, and the window comes up on the defaults.
TEST_F(Program, ASettingsFileThatIsAFifoIsRefusedAndTheWindowComesUp) {
    const QString conf = dir.filePath("config/Quillara.conf");
    QFile::remove(conf);
    ASSERT_EQ(::mkfifo(conf.toLocal8Bit().constData(), 0600), 0);
    startProgram();
    EXPECT_TRUE(
        log().contains("settings: the settings file " + conf + " is not a regular file; using the defaults"))
        << log().toStdString();
}

}  // namespace
