// The desktop agent on the Win32 backend in real Wine sessions on Xvfb, with Wine's notepad as the
// other application: quillara-agent-check.exe runs the real agent and backend; only the
// application logic is a stand-in ("translated: " + text). The user's input comes from xdotool
// (real X input, which the low-level hooks see as the user's own).
//
// Only a real Windows can show: UI Automation (Wine 8 has none, so the hover path ends in the
// triple-click), true alpha blending of the overlays (no compositor under Xvfb), per-monitor-v2
// DPI and the shared I-beam cursor handle.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "tools/tests/winedesktop.h"

namespace {

using quillara::wine::Background;
using quillara::wine::Desktop;
using quillara::wine::eventually;

const QString kCheck = QStringLiteral(QUILLARA_WINDOWS_BUILD_DIR "/bin/quillara-agent-check.exe");
const QString kShots = QStringLiteral(QUILLARA_BINARY_DIR "/screenshots/wine");

bool built() {
    return QFileInfo::exists(kCheck);
}

// Output of one helper command of quillara-agent-check.exe.
QString helper(Desktop& d, const QStringList& args) {
    const auto run = d.run(kCheck, args, {}, 30000);
    return run.out.trimmed().replace(QStringLiteral("\r"), QString());
}

class AgentOnWine : public ::testing::Test {
protected:
    void SetUp() override {
        if (!built()) GTEST_SKIP() << "no Windows build: " << kCheck.toStdString();
    }

    // Starts notepad (first, so that it has the focus), types `text` into it when given.
    QString notepad(const QString& text = {}) {
        const QString window = other(QStringLiteral("notepad"), QStringLiteral("Notepad"), text);
        if (!text.isEmpty()) {
            EXPECT_TRUE(eventually([&] { return helper(d, {"notepad-text"}) == text; }, 5000))
                << "typing did not arrive";
        }
        return window;
    }

    // Starts another application, clicks into its text and types `text`; returns its X window.
    QString other(const QString& program, const QString& title, const QString& text) {
        d.start(program);
        const QString window = Desktop::waitForWindow(title, 60000);
        EXPECT_FALSE(window.isEmpty()) << title.toStdString() << " did not appear";
        Desktop::xdotool({"windowfocus", window});
        Desktop::xdotool({"mousemove", "--window", window, "200", "200", "click", "1"});
        if (!text.isEmpty()) Desktop::xdotool({"type", "--delay", "30", text});
        return window;
    }

    Background& agent(const QStringList& args = {}) {
        Background& a = d.start(kCheck, QStringList{"agent", "--seconds", "90"} + args);
        EXPECT_FALSE(a.waitFor(QStringLiteral("^ready$"), 30000).isEmpty()) << "the agent did not start";
        return a;
    }

    Desktop d;
};

TEST_F(AgentOnWine, Shortcut2ShowsTranslatingThenTheTranslationInTheBubble) {
    notepad(QStringLiteral("Good morning"));
    Background& a = agent({"--delay-ms", "2500"});
    Desktop::xdotool({"key", "ctrl+a"});
    Desktop::xdotool({"key", "ctrl+k"});
    EXPECT_FALSE(a.waitFor(QStringLiteral("^log: fire 2 busy=0$")).isEmpty());
    EXPECT_FALSE(a.waitFor(QStringLiteral("^overlay shown .* 360x\\d+$")).isEmpty())
        << a.lines().join('\n').toStdString();
    EXPECT_TRUE(Desktop::screenshot(kShots + "/bubble-translating.png"));
    EXPECT_FALSE(a.waitFor(QStringLiteral("^answered: translated: Good morning$")).isEmpty());
    EXPECT_TRUE(Desktop::screenshot(kShots + "/bubble-translation.png"));
    // A click outside the program's windows hides the bubble.
    Desktop::xdotool({"mousemove", "600", "700", "click", "1"});
    EXPECT_FALSE(a.waitFor(QStringLiteral("^overlay hidden .* 360x\\d+$")).isEmpty());
}

TEST_F(AgentOnWine, Shortcut1ReplacesTheTypedTextAndGivesTheWholeClipboardBack) {
    EXPECT_EQ(helper(d, {"clipboard-put", "user clip", "--dib"}), "put");
    notepad(QStringLiteral("Hello there"));
    Background& a = agent();
    Desktop::xdotool({"key", "ctrl+j"});
    EXPECT_FALSE(a.waitFor(QStringLiteral("^log: replace: copied len=11$")).isEmpty())
        << a.lines().join('\n').toStdString();
    EXPECT_FALSE(a.waitFor(QStringLiteral("^log: replace: paste len=23$")).isEmpty());
    EXPECT_TRUE(eventually([&] { return helper(d, {"notepad-text"}) == "translated: Hello there"; }, 5000));
    // 400 ms after the paste the user's clipboard is back: its text and its picture.
    EXPECT_TRUE(eventually(
        [&] {
            const QString dump = helper(d, {"clipboard-dump"});
            return dump.contains("text: user clip") && dump.contains("dib 2x2");
        },
        5000))
        << helper(d, {"clipboard-dump"}).toStdString();
}

TEST_F(AgentOnWine, NothingSelectedBeepsAndLeavesTheClipboardAlone) {
    EXPECT_EQ(helper(d, {"clipboard-put", "keep me"}), "put");
    notepad();
    Background& a = agent();
    Desktop::xdotool({"key", "ctrl+k"});
    EXPECT_FALSE(a.waitFor(QStringLiteral("^log: beep$")).isEmpty()) << a.lines().join('\n').toStdString();
    EXPECT_TRUE(helper(d, {"clipboard-dump"}).contains("text: keep me"));
    EXPECT_EQ(a.lines().filter(QRegularExpression("overlay shown .* 360x")).size(), 0)
        << "no bubble without text";
}

TEST_F(AgentOnWine, ADragShowsTheSelectionButtonAndTypingPausesShowTheTypingButton) {
    const QString window = notepad();
    Background& a = agent();
    Desktop::xdotool({"type", "--delay", "30", "some words to select"});
    // Typing, then 1.5 s without a key: the typing button near notepad's caret.
    EXPECT_FALSE(a.waitFor(QStringLiteral("^log: typing started$")).isEmpty());
    const QString at = a.waitFor(QStringLiteral("^log: typeButton at "), 8000);
    // Notepad's caret on its first line has no room above it inside the window: the button goes below.
    EXPECT_TRUE(at.contains(QRegularExpression("^log: typeButton at -?\\d+,-?\\d+ below$")))
        << at.toStdString();
    EXPECT_FALSE(a.waitFor(QStringLiteral("^overlay shown .* \\d+x28$")).isEmpty());
    EXPECT_TRUE(Desktop::screenshot(kShots + "/typing-button.png"));
    // A drag across the text: the selection button below and right of the release point.
    Desktop::xdotool({"mousemove", "--window", window, "12", "53", "mousedown", "1"});
    Desktop::xdotool({"mousemove", "--window", window, "150", "53"});
    Desktop::xdotool({"mouseup", "1"});
    EXPECT_FALSE(a.waitFor(QStringLiteral("^overlay shown .* \\d+x28$")).isEmpty())
        << a.lines().join('\n').toStdString();
    EXPECT_TRUE(Desktop::screenshot(kShots + "/selection-button.png"));
}

// The geometry of an "overlay shown x,y wxh" line.
struct Shown {
    int x = 0, y = 0, width = 0, height = 0;
};
Shown shownAt(const QString& line) {
    const auto m = QRegularExpression("(-?\\d+),(-?\\d+) (\\d+)x(\\d+)$").match(line);
    if (!m.hasMatch()) return {};
    return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
}

// Clicks (or turns the wheel: button 4 away, 5 towards the user) at a screen point.
void clickAt(int x, int y, const QString& button = "1") {
    Desktop::xdotool({"mousemove", QString::number(x), QString::number(y), "click", button});
}

TEST_F(AgentOnWine, TheBubblesCopyControlCopiesTheTranslationAndEscClosesIt) {
    EXPECT_EQ(helper(d, {"clipboard-put", "user clip"}), "put");
    notepad(QStringLiteral("Good morning"));
    Background& a = agent();
    Desktop::xdotool({"key", "ctrl+a"});
    Desktop::xdotool({"key", "ctrl+k"});
    ASSERT_FALSE(a.waitFor(QStringLiteral("^answered: translated: Good morning$")).isEmpty())
        << a.lines().join('\n').toStdString();
    const Shown bubble = shownAt(a.waitFor(QStringLiteral("^overlay shown .* 360x\\d+$")));
    ASSERT_EQ(bubble.width, 360);
    EXPECT_TRUE(eventually([&] { return helper(d, {"clipboard-dump"}).contains("text: user clip"); }, 5000));
    // A click on the text copies nothing; one on the control in the top right corner copies the
    // translation, marked for clipboard history to leave alone.
    clickAt(bubble.x + 60, bubble.y + 20);
    clickAt(bubble.x + bubble.width - 10, bubble.y + 18);
    EXPECT_FALSE(a.waitFor(QStringLiteral("^log: copy: bubble len=24$"), 5000).isEmpty())
        << a.lines().join('\n').toStdString();
    const QString dump = helper(d, {"clipboard-dump"});
    EXPECT_TRUE(dump.contains("text: translated: Good morning")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("format ExcludeClipboardContentFromMonitorProcessing")) << dump.toStdString();
    EXPECT_EQ(a.lines().filter(QRegularExpression("^log: copy: ")).size(), 1)
        << "the click on the text copied";
    EXPECT_TRUE(Desktop::screenshot(kShots + "/bubble-copied.png"));
    // Esc closes it.
    Desktop::xdotool({"key", "Escape"});
    EXPECT_FALSE(a.waitFor(QStringLiteral("^overlay hidden .* 360x\\d+$")).isEmpty());
}

TEST_F(AgentOnWine, ATranslationTallerThanTheScreenIsCappedAndScrollsWithTheWheel) {
    notepad(QStringLiteral("A long story"));
    Background& a = agent({"--repeat", "120"});
    Desktop::xdotool({"key", "ctrl+a"});
    Desktop::xdotool({"key", "ctrl+k"});
    ASSERT_FALSE(a.waitFor(QStringLiteral("^answered: ")).isEmpty()) << a.lines().join('\n').toStdString();
    const Shown bubble = shownAt(a.waitFor(QStringLiteral("^overlay shown .* 360x\\d+$")));
    // Kept inside the screen (the work area, [4] inside it).
    const Shown screen =
        shownAt(QStringLiteral("0,0 ") + Desktop::xdotool({"getdisplaygeometry"}).replace(' ', 'x'));
    ASSERT_GT(screen.height, 0);
    EXPECT_GE(bubble.y, 0);
    EXPECT_LE(bubble.y + bubble.height, screen.height);
    EXPECT_GT(bubble.height, screen.height / 2);
    EXPECT_TRUE(Desktop::screenshot(kShots + "/bubble-tall.png"));
    for (int i = 0; i < 4; ++i) clickAt(bubble.x + 150, bubble.y + bubble.height / 2, "5");
    QThread::msleep(500);
    EXPECT_TRUE(Desktop::screenshot(kShots + "/bubble-tall-scrolled.png"));
    // The lines are numbered: the scrolled picture is another one.
    QFile top(kShots + "/bubble-tall.png"), scrolled(kShots + "/bubble-tall-scrolled.png");
    ASSERT_TRUE(top.open(QIODevice::ReadOnly) && scrolled.open(QIODevice::ReadOnly));
    EXPECT_NE(top.readAll(), scrolled.readAll()) << "the wheel did not scroll the text";
    // Copy gives the whole text: 120 lines.
    clickAt(bubble.x + bubble.width - 10, bubble.y + 18);
    EXPECT_FALSE(a.waitFor(QStringLiteral("^log: copy: bubble len=\\d+$"), 5000).isEmpty());
    const QString dump = helper(d, {"clipboard-dump"});
    EXPECT_EQ(dump.count("translated: A long story"), 120) << dump.left(300).toStdString();
}

// The user closes the bubble while it still says "Translating…": the answer that comes later shows
// nothing, whether the bubble went by a click elsewhere or by Esc.
TEST_F(AgentOnWine, ADismissedRequestShowsNothingWhenItsAnswerArrives) {
    notepad(QStringLiteral("Good morning"));
    Background& a = agent({"--delay-ms", "2500"});
    Desktop::xdotool({"key", "ctrl+a"});
    for (const bool byClick : {true, false}) {
        Desktop::xdotool({"key", "ctrl+k"});
        ASSERT_FALSE(a.waitFor(QStringLiteral("^overlay shown .* 360x\\d+$")).isEmpty())
            << a.lines().join('\n').toStdString();
        if (byClick)
            clickAt(600, 600);  // notepad's page, away from the bubble (Ctrl+A selects again below)
        else
            Desktop::xdotool({"key", "Escape"});
        ASSERT_FALSE(a.waitFor(QStringLiteral("^overlay hidden .* 360x\\d+$")).isEmpty());
        ASSERT_FALSE(a.waitFor(QStringLiteral("^answered: translated: Good morning$")).isEmpty());
        // The next lines after the answer (read as they come): no bubble.
        EXPECT_TRUE(a.waitFor(QStringLiteral("^overlay shown .* 360x\\d+$"), 1500).isEmpty())
            << (byClick ? "after a click elsewhere: " : "after Esc: ") << a.lines().join('\n').toStdString();
        if (byClick) Desktop::xdotool({"key", "ctrl+a"});
    }
}

// Another program keeps the clipboard open: the shortcuts send no copy, beep, and change nothing.
TEST_F(AgentOnWine, WhileAnotherProgramHoldsTheClipboardTheShortcutsOnlyBeep) {
    EXPECT_EQ(helper(d, {"clipboard-put", "keep me"}), "put");
    notepad(QStringLiteral("Hello there"));
    Background& a = agent();
    Background& holder = d.start(kCheck, {"clipboard-hold", "8"});
    ASSERT_FALSE(holder.waitFor(QStringLiteral("^holding$"), 20000).isEmpty());
    for (const char* shortcut : {"ctrl+k", "ctrl+j"}) {
        Desktop::xdotool({"key", shortcut});
        EXPECT_FALSE(a.waitFor(QStringLiteral("^log: clipboard busy$"), 5000).isEmpty())
            << a.lines().join('\n').toStdString();
        EXPECT_FALSE(a.waitFor(QStringLiteral("^log: beep$"), 5000).isEmpty());
    }
    EXPECT_FALSE(a.saw(QStringLiteral("replace: ")));
    EXPECT_EQ(a.lines().filter(QRegularExpression("overlay shown .* 360x")).size(), 0);
    EXPECT_TRUE(holder.process()->waitForFinished(15000));
    EXPECT_TRUE(helper(d, {"clipboard-dump"}).contains("text: keep me"));
    EXPECT_EQ(helper(d, {"notepad-text"}), "Hello there");
}

// Another program opening its window takes the focus from notepad without a key or a click.
TEST_F(AgentOnWine, TheTypingButtonGoesWhenAnotherWindowComesToTheFront) {
    notepad();
    Background& a = agent();
    Desktop::xdotool({"type", "--delay", "30", "words"});
    EXPECT_FALSE(a.waitFor(QStringLiteral("^log: typeButton at "), 8000).isEmpty())
        << a.lines().join('\n').toStdString();
    EXPECT_FALSE(a.waitFor(QStringLiteral("^overlay shown .* \\d+x28$")).isEmpty());
    Background& wordpad = d.start(QStringLiteral("C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe"));
    ASSERT_FALSE(Desktop::waitForWindow(QStringLiteral("Wordpad"), 60000).isEmpty());
    EXPECT_FALSE(a.waitFor(QStringLiteral("^log: typeButton hidden: foreground changed$"), 10000).isEmpty())
        << a.lines().join('\n').toStdString();
    // Wordpad goes before the next test starts, so that its window covers nothing there.
    wordpad.process()->kill();
    wordpad.process()->waitForFinished(5000);
    EXPECT_TRUE(eventually(
        [] {
            return Desktop::xdotool({"search", "--onlyvisible", "--name", "Wordpad"}).isEmpty();
        },
        10000));
    EXPECT_FALSE(a.waitFor(QStringLiteral("^overlay hidden .* \\d+x28$")).isEmpty());
}

// Wordpad here, not notepad: Wine's plain edit control does not select a line on a triple click,
// its rich edit control does. Wine 8 has no UI Automation, so the hover button takes the
// triple-click path: the six injected clicks land on the text under the pointer (the agent's
// SetCursorPos, then clicks that carry that position), and Wine's rich edit counts them as a
// triple click (the line) or, now and then, only as a double click (the word under the pointer).
// Either way the copy finds text and its translation is shown, never a beep. On Windows UI
// Automation reads the paragraph before any click.
TEST_F(AgentOnWine, WithoutUiAutomationTheHoverButtonSelectsTheParagraphByTripleClick) {
    const QString window = other(QStringLiteral("C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe"),
                                 QStringLiteral("Wordpad"), QStringLiteral("a paragraph to read"));
    Background& a = agent();
    EXPECT_TRUE(a.saw(QStringLiteral("^log: uia unavailable$"))) << "Wine 8 has no UI Automation";
    // The pointer rests on the text (the first line of wordpad's page).
    Desktop::xdotool({"mousemove", "--window", window, "60", "130"});
    Desktop::xdotool({"mousemove", "--window", window, "62", "131"});
    const QString shown = a.waitFor(QStringLiteral("^overlay shown "), 5000);
    ASSERT_FALSE(shown.isEmpty()) << "no hover button over the text";
    // Clicked at once: the button hides itself 2.5 s after it shows, and a screenshot taken first
    // can take that long on a loaded machine. The picture is taken on a second rest below.
    const QStringList geometry = shown.section(' ', 2, 2).split(',');
    Desktop::xdotool({"mousemove", QString::number(geometry[0].toInt() + 10),
                      QString::number(geometry[1].toInt() + 10), "click", "1"});
    EXPECT_FALSE(a.waitFor(QStringLiteral("^log: hover text via triple-click$")).isEmpty())
        << a.lines().join('\n').toStdString();
    const QString answer = a.waitFor(QStringLiteral("^answered: translated: "));
    EXPECT_TRUE(answer == "answered: translated: a paragraph to read" ||
                answer == "answered: translated: paragraph")
        << a.lines().join('\n').toStdString();
    EXPECT_FALSE(a.saw(QStringLiteral("^log: beep$"))) << "the clicks selected nothing";
    EXPECT_TRUE(Desktop::screenshot(kShots + "/hover-translation.png"));
    // Resting on the text again shows the button again, for its picture.
    Desktop::xdotool({"mousemove", "--window", window, "130", "130"});
    Desktop::xdotool({"mousemove", "--window", window, "132", "131"});
    if (!a.waitFor(QStringLiteral("^overlay shown "), 5000).isEmpty())
        Desktop::screenshot(kShots + "/hover-button.png");
}

TEST_F(AgentOnWine, ARecordedShortcutIsStoredAndKeptAndATakenOneIsRefused) {
    {
        Background& a = agent({"--record", "2", "--window"});
        const QString window = Desktop::waitForWindow(QStringLiteral("Quillara check"));
        ASSERT_FALSE(window.isEmpty());
        Desktop::xdotool({"windowfocus", window});
        Desktop::xdotool({"mousemove", "--window", window, "100", "100", "click", "1"});
        Desktop::xdotool({"key", "alt+q"});
        EXPECT_FALSE(a.waitFor(QStringLiteral("^recorded: Ctrl\\+J,Alt\\+Q,Ctrl\\+Shift\\+K$")).isEmpty())
            << a.lines().join('\n').toStdString();
        a.process()->kill();
        a.process()->waitForFinished(5000);
    }
    const auto query = d.run(QStringLiteral("reg"), {"query", "HKCU\\Software\\Quillara"}, {}, 30000);
    EXPECT_TRUE(query.out.contains(QRegularExpression("hotkey2Vk\\s+REG_DWORD\\s+0x51")))
        << query.out.toStdString();
    EXPECT_TRUE(query.out.contains(QRegularExpression("hotkey2Mods\\s+REG_DWORD\\s+0x1")))
        << query.out.toStdString();
    {
        Background& a = agent();
        EXPECT_TRUE(a.saw(QStringLiteral("^hotkeys: Ctrl\\+J,Alt\\+Q,Ctrl\\+Shift\\+K$")))
            << a.lines().join('\n').toStdString();
        a.process()->kill();
        a.process()->waitForFinished(5000);
    }
    d.run(QStringLiteral("reg"), {"delete", "HKCU\\Software\\Quillara", "/f"}, {}, 30000);
    // Ctrl+J held by another Wine process: shortcut 1 is refused with the log line.
    Background& holder = d.start(kCheck, {"hold-hotkey", "2", "0x4A", "30"});
    ASSERT_FALSE(holder.waitFor(QStringLiteral("^held$")).isEmpty());
    Background& a = agent();
    EXPECT_TRUE(a.saw(QStringLiteral("^log: hotkey 1 taken \\d+$"))) << a.lines().join('\n').toStdString();
}

}  // namespace
