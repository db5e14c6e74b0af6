// The Windows program quillara.exe of the installed Windows folder under Wine on Xvfb, on the
// synthetic model: start and first frame, the log, a second start, the main window in Korean,
// Japanese and English, and the shortcuts over Wine's notepad with real translations.
// Only a real Windows can show: UI Automation, true alpha blending, per-monitor-v2 DPI, the dark
// title bar (Wine has no DWM attribute 20), the system tray's menu as Explorer draws it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "app/historystore.h"
#include "app/tests/modeltestserver.h"
#include "tools/tests/winedesktop.h"

namespace {

using quillara::wine::Background;
using quillara::wine::Desktop;
using quillara::wine::eventually;
using quillara::wine::winPath;

const QString kCheck = QStringLiteral(QUILLARA_WINDOWS_BUILD_DIR "/bin/quillara-agent-check.exe");
const QString kShots = QStringLiteral(QUILLARA_BINARY_DIR "/screenshots/wine");
const QString kModel = QStringLiteral(QUILLARA_TEST_MODEL);

QString logPath() {
    return quillara::wine::localAppDataFile(QStringLiteral("Quillara/Quillara.log"));
}

QByteArray logText() {
    QFile f(logPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A screenshot into `file` once Wine has drawn the main window's content: the window is mapped a
// moment before its pixels arrive, so it waits (at most 10 s) until the window's area (at the
// screen's top left) is mostly light.
bool screenshotOfTheDrawnWindow(const QString& file) {
    return eventually([&] {
        if (!Desktop::screenshot(file)) return false;
        QProcess mean;
        mean.start(QStringLiteral("convert"),
                   {file, "-crop", "500x600+20+60", "-format", "%[fx:mean]", "info:"});
        if (!mean.waitForFinished(10000)) mean.kill();
        return QString::fromUtf8(mean.readAllStandardOutput()).toDouble() > 0.5;
    });
}

QString linuxTranslation(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(QUILLARA_CLI), QStringList{"translate", "--model", kModel} + args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class ProgramOnWine : public ::testing::Test {
protected:
    void SetUp() override {
        if (!quillara::wine::windowsBuilt("quillara.exe"))
            GTEST_SKIP() << "no quillara.exe in the Windows folder";
        QFile::remove(logPath());
        ASSERT_TRUE(config.isValid());
        // Each test's program keeps its data (its history) in a folder of its own.
        qputenv("QUILLARA_DATA_DIR", winPath(data.path()).toUtf8());
    }

    // Starts quillara.exe on the test model (or, without `testModel`, on the downloaded model's
    // place) with the UI language `lang` and the further settings lines `more`; waits for its
    // first frame.
    Background& program(const QString& lang = "en", const QByteArray& more = {}, bool testModel = true) {
        QFile conf(config.filePath("Quillara.conf"));
        EXPECT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(
            ("[General]\nmyLang=" + lang + "\npartnerLang=" + (lang == "ja" ? "ko" : "ja") + "\n").toUtf8() +
            more);
        conf.close();
        if (testModel)
            qputenv("QUILLARA_MODEL_FILE", winPath(kModel).toUtf8());
        else
            qunsetenv("QUILLARA_MODEL_FILE");
        qputenv("QUILLARA_CONFIG_DIR", winPath(config.path()).toUtf8());
        qputenv("QUILLARA_REPORT_FIRST_PAINT", "1");
        Background& p = d.start(QStringLiteral("quillara.exe"));
        const QString first = p.waitFor(QStringLiteral("^first-paint \\d+$"), 60000);
        EXPECT_FALSE(first.isEmpty()) << "no first frame";
        std::printf("[ timing   ] quillara.exe (%s) first frame after %s ms (its own clock)\n",
                    lang.toUtf8().constData(), first.section(' ', 1).toUtf8().constData());
        // The X window is mapped a moment after the first frame is drawn.
        EXPECT_FALSE(Desktop::waitForWindow(QStringLiteral("^Quillara$"), 30000).isEmpty())
            << "no main window";
        return p;
    }

    QString notepad(const QString& text) {
        d.start(QStringLiteral("notepad"));
        const QString window = Desktop::waitForWindow(QStringLiteral("Notepad"), 60000);
        EXPECT_FALSE(window.isEmpty());
        Desktop::xdotool({"windowfocus", window});
        Desktop::xdotool({"mousemove", "--window", window, "750", "300", "click", "1"});
        Desktop::xdotool({"type", "--delay", "30", text});
        EXPECT_TRUE(eventually([&] { return helper({"notepad-text"}) == text; })) << "typing did not arrive";
        return window;
    }

    QString helper(const QStringList& args) {
        return d.run(kCheck, args, {}, 30000).out.trimmed().replace(QStringLiteral("\r"), QString());
    }

    // The model card after a download the host refused (a loopback host answering 403): it says
    // so, offers Retry and a model file on this computer, and the log names the cause.
    void refusedDownload(const QString& lang) {
        quillara::test::Body body(1000, 2);
        quillara::test::ModelTestServer refusing(&body, body.sha256());
        refusing.script(std::vector<quillara::test::Fault>(4, {quillara::test::Fault::status, 0, 403}));
        QTemporaryDir data;
        qputenv("QUILLARA_DATA_DIR", winPath(data.path()).toUtf8());
        qputenv("QUILLARA_MODEL_URL", refusing.url().toUtf8());
        qputenv("QUILLARA_DEBUG_STATE", "download");
        Background& p = program(lang, {}, false);
        EXPECT_TRUE(eventually([&] {
            return logText().contains(
                ("model failed 0: the server answered 403 Forbidden for " + refusing.url()).toUtf8());
        })) << logText().constData();
        EXPECT_TRUE(screenshotOfTheDrawnWindow(kShots + "/model-failed-refused-" + lang + ".png"));
        EXPECT_EQ(p.process()->state(), QProcess::Running);
        for (const char* name : {"QUILLARA_DATA_DIR", "QUILLARA_MODEL_URL", "QUILLARA_DEBUG_STATE"})
            qunsetenv(name);
    }

    QTemporaryDir config;
    QTemporaryDir data;  // the program's data folder: its history
    Desktop d;
};

TEST_F(ProgramOnWine, ARefusedDownloadSaysWhatHappenedInKorean) {
    refusedDownload(QStringLiteral("ko"));
}
TEST_F(ProgramOnWine, ARefusedDownloadSaysWhatHappenedInJapanese) {
    refusedDownload(QStringLiteral("ja"));
}
TEST_F(ProgramOnWine, ARefusedDownloadSaysWhatHappenedInEnglish) {
    refusedDownload(QStringLiteral("en"));
}

TEST_F(ProgramOnWine, StartsWritesItsLogAndASecondStartEndsAtOnce) {
    program();
    EXPECT_TRUE(screenshotOfTheDrawnWindow(kShots + "/program-en.png"));
    EXPECT_TRUE(eventually([] { return logText().contains(" start\r\n"); })) << logText().toStdString();
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d start\r\n")
                    .match(QString::fromUtf8(logText()))
                    .hasMatch());
    const auto second = d.run(QStringLiteral("quillara.exe"), {}, {}, 60000);
    EXPECT_TRUE(second.finished);
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(eventually([] { return logText().contains("second start: showed the running window\r\n"); }));
}

// The main window's title bar starts at y = 10, as Windows places it, with the client area below it
// and the whole frame on the screen. (Qt places the frame's visible part: the sizing border that
// Windows 10 draws invisibly may stand a few pixels left of x = 10, never off the screen.)
TEST_F(ProgramOnWine, TheTitleBarStartsAtTenTen) {
    program();
    QRegularExpressionMatch m;
    QString rect;
    EXPECT_TRUE(eventually([&] {
        rect = helper({"window-rect", "Quillara"});
        m = QRegularExpression(
                "^window (-?\\d+),(-?\\d+) (\\d+)x(\\d+) client (-?\\d+),(-?\\d+) (\\d+)x(\\d+)$")
                .match(rect);
        return m.hasMatch() && m.captured(2) == "10";
    })) << rect.toStdString();
    ASSERT_TRUE(m.hasMatch()) << rect.toStdString();
    EXPECT_GE(m.captured(1).toInt(), 0) << rect.toStdString();
    EXPECT_LE(m.captured(1).toInt(), 10) << rect.toStdString();
    EXPECT_GT(m.captured(6).toInt(), 10 + 10)
        << "the client area starts below a title bar: " << rect.toStdString();
    EXPECT_LE(10 + m.captured(4).toInt(), 1024) << rect.toStdString();
    EXPECT_TRUE(Desktop::screenshot(kShots + "/program-placed.png"));
}

// The visible X windows named `name`.
QStringList windowsNamed(const QString& name) {
    return Desktop::xdotool({"search", "--onlyvisible", "--name", name}).split('\n', Qt::SkipEmptyParts);
}

TEST_F(ProgramOnWine, TheTrayMenuQuitsTheProgramAndTheLogSaysSo) {
    // Wine's own tray window sits at the screen's top left, where the main window's title bar
    // would cover it: the window comes back where it was left last time, away from the corner.
    Background& p = program("en", "windowPos=@Point(300 100)\nwindowSize=@Size(560 700)\n");
    const QString tray = Desktop::waitForWindow(QStringLiteral("^Wine System Tray$"));
    ASSERT_FALSE(tray.isEmpty());
    const QStringList before = windowsNamed(QStringLiteral("^Quillara$"));
    QString menu;
    // The raise and the click come from two X connections: when the click reached the main window
    // instead, raise and click again.
    for (int attempt = 0; attempt < 3 && menu.isEmpty(); ++attempt) {
        Desktop::xdotool({"windowraise", tray});
        Desktop::xdotool({"mousemove", "--window", tray, "13", "31", "click", "3"});
        eventually(
            [&] {
                for (const QString& w : windowsNamed(QStringLiteral("^Quillara$")))
                    if (!before.contains(w)) menu = w;
                return !menu.isEmpty();
            },
            3000);
    }
    ASSERT_FALSE(menu.isEmpty()) << "no tray menu";
    EXPECT_TRUE(Desktop::screenshot(kShots + "/program-tray-menu.png"));
    // Two items, Open and Quit, one above the other: Quit is the lower half's middle.
    const QString geometry = Desktop::xdotool({"getwindowgeometry", "--shell", menu});
    const int width = QRegularExpression("WIDTH=(\\d+)").match(geometry).captured(1).toInt();
    const int height = QRegularExpression("HEIGHT=(\\d+)").match(geometry).captured(1).toInt();
    ASSERT_GT(height, 0) << geometry.toStdString();
    Desktop::xdotool({"mousemove", "--window", menu, QString::number(width / 2),
                      QString::number(height * 3 / 4), "click", "1"});
    EXPECT_TRUE(p.process()->waitForFinished(15000)) << "the program did not end";
    EXPECT_EQ(p.process()->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.process()->exitCode(), 0);
    EXPECT_TRUE(eventually([] { return logText().endsWith(" quit\r\n"); })) << logText().toStdString();
}

// The Korean and Japanese screens are drawn by the CJK interface fonts Windows has (the prefix maps
// them to Noto Sans CJK).
TEST_F(ProgramOnWine, TheMainWindowSpeaksKorean) {
    Background& p = program(QStringLiteral("ko"));
    EXPECT_TRUE(screenshotOfTheDrawnWindow(kShots + "/program-ko.png"));
    EXPECT_EQ(p.process()->state(), QProcess::Running) << "quillara.exe ended while drawing its first frame";
}

TEST_F(ProgramOnWine, TheMainWindowSpeaksJapanese) {
    Background& p = program(QStringLiteral("ja"));
    EXPECT_TRUE(screenshotOfTheDrawnWindow(kShots + "/program-ja.png"));
    EXPECT_EQ(p.process()->state(), QProcess::Running) << "quillara.exe ended while drawing its first frame";
}

TEST_F(ProgramOnWine, Shortcut2ShowsTheTranslationOfNotepadsSelectionInTheBubble) {
    const QString window = notepad(QStringLiteral("Good morning"));
    program();
    // Back to notepad, clicked where the program's main window (at the left) does not cover it.
    Desktop::xdotool({"windowfocus", window});
    Desktop::xdotool({"mousemove", "--window", window, "750", "300", "click", "1"});
    Desktop::xdotool({"key", "ctrl+a"});
    Desktop::xdotool({"key", "ctrl+k"});
    EXPECT_TRUE(eventually([] { return logText().contains("fire 2 busy=0"); })) << logText().toStdString();
    QString bubble;
    EXPECT_TRUE(eventually([&] {
        bubble = helper({"overlays"});
        return bubble.contains(QRegularExpression("overlay -?\\d+,-?\\d+ 360x\\d+"));
    })) << bubble.toStdString();
    EXPECT_TRUE(Desktop::screenshot(kShots + "/program-bubble.png"));
}

// The Windows build keeps its history in SQLite as the Linux one does: the file it writes is read
// here by the Linux store, and the History page lists the entry.
TEST_F(ProgramOnWine, Shortcut2TranslationsAreKeptAndListedOnTheHistoryPage) {
    const QString window = notepad(QStringLiteral("Good morning"));
    const QString expected = linuxTranslation({"--me", "en", "--partner", "ja", "Good morning"});
    Background& p = program();
    Desktop::xdotool({"windowfocus", window});
    Desktop::xdotool({"mousemove", "--window", window, "750", "300", "click", "1"});
    Desktop::xdotool({"key", "ctrl+a"});
    Desktop::xdotool({"key", "ctrl+k"});
    quillara::HistoryStore store;
    ASSERT_TRUE(store.open(QDir(data.path()).filePath("history.db").toStdString()));
    std::vector<quillara::HistoryEntry> rows;
    ASSERT_TRUE(eventually([&] { return !(rows = store.list(0)).empty(); }, 30000))
        << logText().toStdString();
    EXPECT_EQ(rows[0].sourceText, u"Good morning");
    EXPECT_EQ(QString::fromStdU16String(rows[0].translation), expected);
    EXPECT_EQ(rows[0].origin, quillara::HistoryOrigin::shortcut2);
    store.close();
    p.process()->kill();
    p.process()->waitForFinished(15000);

    // Started again on the History page, it saves a picture of its window and ends.
    qputenv("QUILLARA_DEBUG_STATE", "page=history;historypick=0");
    const QString shot = kShots + "/history-en.png";
    QFile::remove(shot);
    QDir().mkpath(kShots);
    qputenv("QUILLARA_DEBUG_SHOT", winPath(shot).toUtf8());
    const auto again = d.run(QStringLiteral("quillara.exe"), {}, {}, 90000);
    qunsetenv("QUILLARA_DEBUG_STATE");
    qunsetenv("QUILLARA_DEBUG_SHOT");
    EXPECT_TRUE(again.finished);
    EXPECT_TRUE(QFileInfo::exists(shot));
}

TEST_F(ProgramOnWine, Shortcut1PutsTheTranslationIntoNotepad) {
    const QString window = notepad(QStringLiteral("hello"));
    const QString expected = linuxTranslation({"--me", "en", "--partner", "ja", "hello"});
    ASSERT_FALSE(expected.isEmpty());
    program();
    // Back to notepad, clicked where the program's main window (at the left) does not cover it.
    Desktop::xdotool({"windowfocus", window});
    Desktop::xdotool({"mousemove", "--window", window, "750", "300", "click", "1"});
    Desktop::xdotool({"key", "ctrl+j"});
    EXPECT_TRUE(eventually([] { return logText().contains("replace: paste len="); }, 30000))
        << logText().toStdString();
    EXPECT_TRUE(eventually([&] { return helper({"notepad-text"}) == expected; }))
        << helper({"notepad-text"}).toStdString() << " / " << expected.toStdString();
    EXPECT_TRUE(Desktop::screenshot(kShots + "/program-replaced.png"));
}

// Users press the shortcuts again and again, held for a moment as fingers do, with other typing
// between: every press works, not only the first of the run.
TEST_F(ProgramOnWine, EachShortcutWorksOnEveryPressAlternatelyWithTypingBetween) {
    const QString window = notepad(QStringLiteral("Good morning"));
    program();
    Desktop::xdotool({"windowfocus", window});
    Desktop::xdotool({"mousemove", "--window", window, "750", "300", "click", "1"});
    auto held = [](const char* chord) {
        Desktop::xdotool({"keydown", chord});
        QThread::msleep(120);
        Desktop::xdotool({"keyup", chord});
    };
    auto count = [](const char* line) { return static_cast<int>(logText().count(line)); };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        held("ctrl+a");
        held("ctrl+k");
        ASSERT_TRUE(eventually([&] { return count("fire 2 busy=0") == round; })) << logText().toStdString();
        // The bubble goes with a click into notepad, which also ends the selection.
        ASSERT_TRUE(eventually(
            [&] { return helper({"overlays"}).contains(QRegularExpression("overlay -?\\d+,-?\\d+ 360x")); }));
        Desktop::xdotool({"mousemove", "--window", window, "750", "300", "click", "1"});
        Desktop::xdotool({"type", "--delay", "30", " see you"});
        held("ctrl+j");
        ASSERT_TRUE(eventually([&] { return count("fire 1 busy=0") == round; })) << logText().toStdString();
        ASSERT_TRUE(eventually([&] { return count("replace: ") - count("replace: copied") == round; }, 30000))
            << logText().toStdString();
        QThread::msleep(800);  // the clipboard goes back 400 ms after the paste
    }
    EXPECT_EQ(count("fire 1"), 3);
    EXPECT_EQ(count("fire 2"), 3);
}

}  // namespace
