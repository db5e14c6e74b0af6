// The desktop agent on X11 end to end: Xvfb, the real `quillara` on the synthetic model, our test
// application and X clients we did not write (xclip as the owner of the user's clipboard, zenity's
// GTK entry), driven through XTest as a user would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <unistd.h>
#include <csignal>

#include <cstdio>

#include "app/historystore.h"
#include "desktop/platform/x11/tests/x11session.h"
#include "tools/testing/speechdaemon.h"

using quillara::testing::SpeechDaemon;
using quillara::x11test::expectedTranslation;
using quillara::x11test::Geometry;
using quillara::x11test::waitUntil;
using quillara::x11test::X11Session;

namespace {

const QString kSentence = QString::fromUtf8("今日は何してるの");

// Pixels of the final bubble text (29, 29, 31) and of the grey "translating" text (134, 134, 139).
struct InkCount {
    int dark = 0, grey = 0;
};
InkCount ink(const std::vector<uint32_t>& px) {
    InkCount c;
    for (uint32_t p : px) {
        const int r = static_cast<int>(p >> 16 & 255), g = static_cast<int>(p >> 8 & 255),
                  b = static_cast<int>(p & 255);
        if (r < 70 && g < 70 && b < 80 && std::abs(r - g) < 12) ++c.dark;
        if (r > 120 && r < 150 && g > 120 && g < 150 && b > 125 && b < 155) ++c.grey;
    }
    return c;
}

class X11Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        session = std::make_unique<X11Session>();
        ASSERT_TRUE(session->ok()) << "Xvfb did not start";
    }
    void TearDown() override { session.reset(); }

    // The test application, then the program (so that the program is not the foreground window).
    void startBoth(const QString& line = {}, const QString& multi = {}) {
        ASSERT_TRUE(session->startTestApp(kSentence, line, multi));
        ASSERT_TRUE(session->startQuillara()) << session->log().toStdString();
        // The main window takes the focus when it appears (once the window manager has handled it);
        // then the user goes back to the test application.
        waitUntil([&] { return session->activeWindowName() == "Quillara"; }, 5000);
        focusTestApp();
    }

    void focusTestApp() {
        const Geometry multiBox = session->widget("multi");
        // One click, as a user does; another only when the window manager has not reacted in a second.
        bool active = false;
        for (int attempt = 0; attempt < 5 && !active; ++attempt) {
            session->click(multiBox.x + 20, multiBox.y + 20);
            active =
                waitUntil([&] { return session->activeWindowName() == "Quillara test application"; }, 1000);
        }
        ASSERT_TRUE(active);
        ASSERT_TRUE(waitUntil([&] { return session->state()["active"] == "1"; }, 5000));
    }

    // Clicks into one of the test application's fields and waits until it has the keyboard focus.
    void clickInto(const QString& name, int dx = 10, int dy = -1) {
        const Geometry g = session->widget(name);
        session->click(g.x + dx, dy < 0 ? g.y + g.height / 2 : g.y + dy);
        ASSERT_TRUE(waitUntil([&] { return session->state()["focus"] == name; }, 5000)) << name.toStdString();
    }

    // Ctrl+A in the focused field until the sentence is selected; true when it is. The user presses
    // again when the first press went nowhere: a press right after the click that focused the
    // field is sometimes lost on its way to Qt.
    bool selectAll() {
        bool selected = false;
        for (int attempt = 0; attempt < 3 && !selected; ++attempt) {
            session->chord({"Control_L", "a"});
            selected = waitUntil([&] { return session->field("selected") == kSentence; }, 1500);
        }
        return selected;
    }

    bool bubbleShowsFinalText(Geometry* where = nullptr) {
        const bool shown = waitUntil(
            [&] {
                const Geometry g = session->overlay("ResultBubble");
                if (!g.viewable) return false;
                if (where) *where = g;
                return ink(session->pixels(g)).dark > 20;
            },
            15000);
        if (!shown) {
            const Geometry g = session->overlay("ResultBubble");
            const InkCount c = ink(session->pixels(g));
            ADD_FAILURE() << "bubble " << g.x << "," << g.y << " " << g.width << "x" << g.height
                          << " viewable " << g.viewable << " dark " << c.dark << " grey " << c.grey;
            session->savePng({0, 0, quillara::x11test::kScreenWidth, quillara::x11test::kScreenHeight, true},
                             QDir::temp().filePath("quillara-bubble-failure.png"));
        }
        return shown;
    }

    std::unique_ptr<X11Session> session;
};

TEST_F(X11Desktop, Shortcut2OverASelectedSentenceShowsItsTranslationInTheBubbleAtThePointer) {
    startBoth({}, kSentence);
    ASSERT_TRUE(session->ownClipboard("the user's text"));
    const Geometry multi = session->widget("multi");
    clickInto("multi", 30, 12);
    const bool selected = selectAll();
    ASSERT_TRUE(selected) << "multi: " << session->field("multi").toStdString()
                          << " focus: " << session->state()["focus"].toStdString()
                          << " active: " << session->state()["active"].toStdString()
                          << " wm: " << session->activeWindowName().toStdString();
    session->move(multi.x + 60, multi.y + 40);
    session->chord({"Control_L", "k"});
    ASSERT_TRUE(session->waitLog("fire 2 busy=0", 5000));
    // "Translating…" first (grey), then the translation (dark), below and right of the pointer.
    ASSERT_TRUE(waitUntil([&] { return session->viewable("ResultBubble"); }, 5000))
        << session->log().toStdString();
    Geometry bubble;
    ASSERT_TRUE(bubbleShowsFinalText(&bubble)) << session->log().toStdString();
    EXPECT_EQ(bubble.x, multi.x + 60 + 8);
    EXPECT_EQ(bubble.y, multi.y + 40 + 12);
    EXPECT_EQ(bubble.width, 360);
    // The user's clipboard is back.
    EXPECT_TRUE(waitUntil([&] { return session->readClipboard() == QByteArray("the user's text"); }, 3000));
    // A click elsewhere hides the bubble.
    session->click(300, 1000);  // the desktop below the windows
    EXPECT_TRUE(waitUntil([&] { return !session->viewable("ResultBubble"); }, 3000));
}

TEST_F(X11Desktop, Shortcut2CaptureLandsInTheHistory) {
    const QString expected = expectedTranslation(kSentence);
    ASSERT_FALSE(expected.isEmpty());
    startBoth({}, kSentence);
    const Geometry multi = session->widget("multi");
    clickInto("multi", 30, 12);
    const bool selected = selectAll();
    ASSERT_TRUE(selected);
    session->move(multi.x + 60, multi.y + 40);
    session->chord({"Control_L", "k"});
    ASSERT_TRUE(bubbleShowsFinalText()) << session->log().toStdString();
    // The program's own history file (read with a second connection while the program runs).
    quillara::HistoryStore store;
    ASSERT_TRUE(store.open(QDir(session->dataDir()).filePath("history.db").toStdString()));
    std::vector<quillara::HistoryEntry> rows;
    ASSERT_TRUE(waitUntil([&] { return !(rows = store.list(0)).empty(); }, 3000));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(rows[0].sourceText), kSentence);
    EXPECT_EQ(QString::fromStdU16String(rows[0].translation), expected);
    EXPECT_EQ(rows[0].sourceLang, u"ja");
    EXPECT_EQ(rows[0].targetLang, u"ko");
    EXPECT_EQ(rows[0].origin, quillara::HistoryOrigin::shortcut2);
}

// The user selects the whole of the multi-line field and presses shortcut 2 with the pointer at
// (dx, dy) inside the field; true when the bubble then shows its final text.
bool translateTheMultiField(X11Session& s, const QString& text, int dx, int dy) {
    const Geometry multi = s.widget("multi");
    bool selected = false;
    for (int attempt = 0; attempt < 3 && !selected; ++attempt) {
        s.chord({"Control_L", "a"});
        selected = waitUntil([&] { return s.field("selected") == text; }, 1500);
    }
    if (!selected) return false;
    s.move(multi.x + dx, multi.y + dy);
    s.chord({"Control_L", "k"});
    return waitUntil(
        [&] {
            const Geometry g = s.overlay("ResultBubble");
            return g.viewable && ink(s.pixels(g)).dark > 20;
        },
        15000);
}

// A point on the bubble's copy control (its top right corner).
std::pair<int, int> copyControl(const Geometry& bubble, double scale = 1.0) {
    return {bubble.x + bubble.width - static_cast<int>(10 * scale), bubble.y + static_cast<int>(18 * scale)};
}

TEST_F(X11Desktop, TheBubblesCopyControlCopiesTheTranslationAndEscClosesIt) {
    const QString expected = expectedTranslation(kSentence);
    ASSERT_FALSE(expected.isEmpty());
    startBoth({}, kSentence);
    ASSERT_TRUE(session->ownClipboard("the user's text"));
    clickInto("multi", 30, 12);
    ASSERT_TRUE(translateTheMultiField(*session, kSentence, 60, 40)) << session->log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->readClipboard() == QByteArray("the user's text"); }, 3000));
    const Geometry bubble = session->overlay("ResultBubble");
    const auto before = session->pixels(bubble);
    // A click on the text copies nothing; one on the control copies the whole translation, marked
    // for clipboard managers to leave alone, and the control turns into a check mark.
    session->click(bubble.x + 60, bubble.y + 20);
    QThread::msleep(300);
    EXPECT_EQ(session->readClipboard(), QByteArray("the user's text"));
    const auto [cx, cy] = copyControl(bubble);
    session->click(cx, cy);
    EXPECT_TRUE(waitUntil([&] { return session->readClipboard() == expected.toUtf8(); }, 3000))
        << session->log().toStdString();
    const auto targets = session->readClipboard("TARGETS");
    ASSERT_TRUE(targets);
    EXPECT_TRUE(targets->contains("x-kde-passwordManagerHint"));
    EXPECT_TRUE(session->log().contains("copy: bubble len=" + QString::number(expected.size())));
    EXPECT_TRUE(waitUntil([&] { return session->pixels(bubble) != before; }, 2000));
    EXPECT_TRUE(session->viewable("ResultBubble"));
    // Esc closes it; the key still reaches the application.
    session->chord({"Escape"});
    EXPECT_TRUE(waitUntil([&] { return !session->viewable("ResultBubble"); }, 3000));
}

TEST_F(X11Desktop, ATranslationTallerThanTheScreenIsCappedAndScrollsWithTheWheel) {
    // Numbers come back as they are: a text of 3,000 units that needs no model.
    QString numbers;
    for (int i = 0; numbers.size() < 3000; ++i) numbers += QString::number(100000 + i * 7919) + ' ';
    numbers.truncate(3000);
    startBoth({}, numbers);
    clickInto("multi", 30, 12);
    ASSERT_TRUE(translateTheMultiField(*session, numbers, 60, 200)) << session->log().toStdString();
    const Geometry bubble = session->overlay("ResultBubble");
    EXPECT_GE(bubble.y, 0);
    EXPECT_LE(bubble.y + bubble.height, quillara::x11test::kScreenHeight);
    EXPECT_GT(bubble.height, quillara::x11test::kScreenHeight / 2);
    // The wheel moves the text; back up, it is as before.
    // The pointer onto the bubble (the hover button offered over the field before goes).
    session->move(bubble.x + 150, bubble.y + bubble.height / 2);
    ASSERT_TRUE(waitUntil([&] { return !session->viewable("HoverButton"); }, 5000));
    const auto top = session->pixels(bubble);
    for (int i = 0; i < 3; ++i) session->button(5, true), session->button(5, false);
    EXPECT_TRUE(waitUntil([&] { return session->pixels(bubble) != top; }, 3000))
        << "the wheel scrolls the text";
    for (int i = 0; i < 10; ++i) session->button(4, true), session->button(4, false);
    EXPECT_TRUE(waitUntil([&] { return session->pixels(bubble) == top; }, 3000)) << "back at the top";
    // Copy gives the whole text, not the part in view.
    const auto [cx, cy] = copyControl(bubble);
    session->click(cx, cy);
    EXPECT_TRUE(waitUntil([&] { return session->readClipboard() == numbers.toUtf8(); }, 3000))
        << session->log().toStdString();
}

TEST_F(X11Desktop, Shortcut1ReplacesTheTypedTextAndGivesBackTheUsersPicture) {
    const QString expected = expectedTranslation(kSentence);
    ASSERT_FALSE(expected.isEmpty());
    startBoth(kSentence, {});
    QFile png(QStringLiteral(QUILLARA_SOURCE_DIR "/desktop/platform/x11/tests/picture.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray picture = png.readAll();
    ASSERT_TRUE(session->ownClipboard(picture, "image/png"));
    clickInto("line");
    session->chord({"Control_L", "j"});
    ASSERT_TRUE(waitUntil([&] { return session->field("line") == expected; }, 15000))
        << "line holds: " << session->field("line").toStdString() << "\n"
        << session->log().toStdString();
    EXPECT_TRUE(session->log().contains("replace: paste len=" + QString::number(expected.size())));
    // 400 ms after the paste the picture is on the clipboard again, byte for byte.
    EXPECT_TRUE(waitUntil([&] { return session->readClipboard("image/png") == picture; }, 3000));
    const auto targets = session->readClipboard("TARGETS");
    ASSERT_TRUE(targets);
    EXPECT_TRUE(targets->contains("image/png"));
    EXPECT_FALSE(targets->contains("UTF8_STRING")) << "the translation must not stay behind";
}

// Users press the shortcuts again and again, held for a moment as fingers do, with other typing
// between: every press works, not only the first of the run.
TEST_F(X11Desktop, EachShortcutWorksOnEveryPressAlternatelyWithTypingBetween) {
    startBoth({}, kSentence);
    // Lines that end a replacement, whatever the synthetic model made of the text.
    auto replacementsDone = [&] {
        return session->logCount("replace: ") - session->logCount("replace: copied");
    };
    constexpr int kHoldMs = 120;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        clickInto("multi", 30, 12);
        bool selected = false;
        for (int attempt = 0; attempt < 3 && !selected; ++attempt) {
            session->chord({"Control_L", "a"}, kHoldMs);
            selected = waitUntil([&] { return session->field("selected") == kSentence; }, 1500);
        }
        ASSERT_TRUE(selected);
        session->chord({"Control_L", "k"}, kHoldMs);
        ASSERT_TRUE(waitUntil([&] { return session->logCount("fire 2 busy=0") == round; }, 5000))
            << session->log().toStdString();
        ASSERT_TRUE(bubbleShowsFinalText()) << session->log().toStdString();
        session->click(300, 1000);  // the desktop below the windows: the bubble goes
        ASSERT_TRUE(waitUntil([&] { return !session->viewable("ResultBubble"); }, 3000));

        clickInto("line");
        session->type("see you");
        session->chord({"Control_L", "j"}, kHoldMs);
        ASSERT_TRUE(waitUntil([&] { return session->logCount("fire 1 busy=0") == round; }, 5000))
            << session->log().toStdString();
        ASSERT_TRUE(waitUntil([&] { return replacementsDone() == round; }, 15000))
            << session->log().toStdString();
        // The user reads the result; meanwhile the clipboard goes back (400 ms after the paste).
        QThread::msleep(800);
    }
    // No press was taken for a held key's repeat, none came while a capture was still running.
    EXPECT_EQ(session->logCount("fire 1"), 3);
    EXPECT_EQ(session->logCount("fire 2"), 3);
}

// Listen twice, then the speech service stops answering, then the user quits (closing the window
// quits where there is no notification area): the program ends at once instead of waiting on the
// service for ever.
TEST_F(X11Desktop, QuittingAfterListenEndsWhenTheSpeechServiceStopsAnswering) {
    SpeechDaemon& daemon = SpeechDaemon::get();
    if (!daemon.ok()) GTEST_SKIP() << daemon.why().toStdString();
    const qint64 before = daemon.audioBytes();
    ASSERT_TRUE(session->startQuillara({"SPEECHD_ADDRESS=" + daemon.address(),
                                        "QUILLARA_DEBUG_STATE=input=" + kSentence + ";translate;listen=2"}));
    ASSERT_TRUE(waitUntil([&] { return daemon.audioBytes() > before; }, 20000))
        << session->log().toStdString();
    QThread::msleep(3000);  // the second press
    const auto speechPid = static_cast<pid_t>(daemon.pid());
    ASSERT_GT(speechPid, 0);  // 0 would stop this whole process group
    ASSERT_EQ(::kill(speechPid, SIGSTOP), 0);
    QProcess* program = session->process("quillara");
    ASSERT_NE(program, nullptr);
    QElapsedTimer quitting;
    quitting.start();
    session->closeWindow(session->findWindow("Quillara"));
    const bool ended = program->waitForFinished(10000);
    std::printf("[ timing   ] the program ended %lld ms after the close\n",
                static_cast<long long>(quitting.elapsed()));
    ::kill(speechPid, SIGCONT);
    ASSERT_TRUE(ended) << session->log().toStdString();
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_TRUE(session->log().contains("quit without waiting for the speech service"))
        << session->log().toStdString();
}

TEST_F(X11Desktop, NothingSelectedRingsTheBellAndKeepsTheClipboard) {
    startBoth();
    ASSERT_TRUE(session->ownClipboard("keep me"));
    clickInto("line");  // an empty field, nothing selected
    const int before = session->bells();
    session->chord({"Control_L", "k"});
    ASSERT_TRUE(waitUntil([&] { return session->bells() > before; }, 5000)) << session->log().toStdString();
    EXPECT_FALSE(session->viewable("ResultBubble"));
    EXPECT_EQ(session->readClipboard(), QByteArray("keep me"));
}

TEST_F(X11Desktop, ADragShowsTheSelectionButtonWhoseClickShowsTheBubble) {
    startBoth({}, kSentence + " " + kSentence);
    const Geometry multi = session->widget("multi");
    // A short drag shows nothing.
    session->drag(multi.x + 8, multi.y + 12, multi.x + 12, multi.y + 12);
    // A drag over the text, let go just past the field's right edge (off the text, so no hover
    // button comes up there), shows the button just below and right of the release point, kept 4
    // pixels inside the screen.
    const int releaseX = multi.x + multi.width + 5, releaseY = multi.y + 14;
    session->drag(multi.x + 6, multi.y + 12, releaseX, releaseY);
    ASSERT_TRUE(waitUntil([&] { return session->viewable("SelectionButton"); }, 5000))
        << session->log().toStdString();
    const Geometry button = session->overlay("SelectionButton");
    EXPECT_EQ(button.x, std::min(releaseX + 8, quillara::x11test::kScreenWidth - 4 - button.width));
    EXPECT_EQ(button.y, releaseY + 12);
    EXPECT_EQ(button.height, 28);
    EXPECT_FALSE(session->viewable("HoverButton"));
    session->click(button.x + 12, button.y + 14);
    EXPECT_TRUE(bubbleShowsFinalText()) << session->log().toStdString();
    EXPECT_FALSE(session->viewable("SelectionButton"));
}

TEST_F(X11Desktop, ATypingPauseShowsTheTypingButtonWithTheShortcut1Hint) {
    startBoth();
    clickInto("line");
    session->type("hello there");
    ASSERT_TRUE(session->waitLog("typing started", 5000));
    ASSERT_TRUE(waitUntil([&] { return session->viewable("TypingButton"); }, 5000))
        << session->log().toStdString();
    EXPECT_TRUE(session->log().contains("typeButton at "));
    // The one-line field is the first thing in the window: there is no room above it inside the
    // window, so the button sits below the caret, on the window and not over its frame.
    const Geometry line = session->widget("line");
    const Geometry button = session->overlay("TypingButton");
    EXPECT_TRUE(session->log().contains(" below")) << session->log().toStdString();
    EXPECT_GT(button.y, line.y) << "button at " << button.y << ", field at " << line.y;
    // A key while it shows hides it.
    session->type("x");
    EXPECT_TRUE(waitUntil([&] { return !session->viewable("TypingButton"); }, 3000));
    // Back after the next pause; another window coming to the front takes it away.
    ASSERT_TRUE(waitUntil([&] { return session->viewable("TypingButton"); }, 5000));
    const unsigned long main = session->findWindow("Quillara");
    ASSERT_NE(main, 0u);
    QProcess activate;
    activate.setProcessEnvironment(session->env());
    activate.start("xdotool", {"windowactivate", QString::number(main)});
    ASSERT_TRUE(activate.waitForFinished(5000));
    EXPECT_TRUE(waitUntil([&] { return session->activeWindowName() == "Quillara"; }, 3000));
    EXPECT_TRUE(waitUntil([&] { return !session->viewable("TypingButton"); }, 3000))
        << session->log().toStdString();
    EXPECT_TRUE(session->log().contains("typeButton hidden: foreground changed"));
}

// With accessibility the button goes by the focused field: the one-line field at the top of the
// window leaves no room above it inside the window, so the button sits below the field.
TEST_F(X11Desktop, AtTheTopOfItsWindowTheTypingButtonGoesBelowTheField) {
    ASSERT_TRUE(session->startAccessibilityBus()) << "no accessibility bus";
    startBoth();
    clickInto("line");
    session->type("hello");
    ASSERT_TRUE(waitUntil([&] { return session->viewable("TypingButton"); }, 8000))
        << session->log().toStdString();
    const Geometry line = session->widget("line");
    const Geometry button = session->overlay("TypingButton");
    EXPECT_TRUE(session->log().contains(QRegularExpression("typeButton at -?\\d+,-?\\d+ below")))
        << session->log().toStdString();
    EXPECT_GE(button.y, line.y + line.height)
        << "button at " << button.y << ", field " << line.y << "+" << line.height;
    EXPECT_LE(button.x + button.width, line.x + line.width) << "at the field's right end";
}

TEST_F(X11Desktop, ACombinationAnotherClientHoldsIsReportedTaken) {
    ASSERT_TRUE(session->grabKey("k", ControlMask));
    ASSERT_TRUE(session->startTestApp(kSentence, {}, {}));
    ASSERT_TRUE(session->startQuillara());
    EXPECT_TRUE(session->waitLog("hotkey 2 taken 10", 5000)) << session->log().toStdString();
    EXPECT_FALSE(session->log().contains("hotkey 1 taken"));
}

TEST_F(X11Desktop, RecordingANewShortcut2InThePanelStoresItAndItWorks) {
    ASSERT_TRUE(session->startTestApp(kSentence, {}, kSentence));
    // The program starts with Change pressed on the second shortcut row; the main window has the focus.
    ASSERT_TRUE(session->startQuillara({"QUILLARA_DEBUG_STATE=record=2"}));
    ASSERT_TRUE(waitUntil([&] { return session->activeWindowName() == "Quillara"; }, 5000));
    // While a shortcut is recorded, the program lets go of both shortcuts.
    ASSERT_TRUE(waitUntil([&] { return session->keyGrabbable("k", ControlMask); }, 5000));
    // Ctrl+C is refused (everyday editing needs it) with a bell; Alt+Q is taken.
    // (A key right after the window manager moved the focus may not reach Qt yet: press again.)
    const int bells = session->bells();
    bool rang = false;
    for (int attempt = 0; attempt < 3 && !rang; ++attempt) {
        session->chord({"Control_L", "c"});
        rang = waitUntil([&] { return session->bells() > bells; }, 1500);
    }
    EXPECT_TRUE(rang);
    session->chord({"Alt_L", "q"});
    ASSERT_TRUE(waitUntil(
        [&] {
            const QString stored = session->settings();
            return stored.contains("hotkey2Vk=81") && stored.contains("hotkey2Mods=1");
        },
        5000))
        << session->settings().toStdString() << session->log().toStdString();
    // Alt+Q now does what Ctrl+K did; Ctrl+K is free again.
    focusTestApp();
    clickInto("multi", 30, 12);
    session->chord({"Control_L", "k"});
    session->chord({"Alt_L", "q"});
    ASSERT_TRUE(session->waitLog("fire 2 busy=0", 5000)) << session->log().toStdString();
    EXPECT_EQ(session->logCount("fire 2"), 1);
}

TEST_F(X11Desktop, RecordingACombinationAnotherClientHoldsIsRefused) {
    // Another program owns Alt+W with Num Lock on. (A combination grabbed in every lock state never
    // reaches our window at all: the X server hands it to the other program.)
    ASSERT_TRUE(session->grabKeyExactly("w", Mod1Mask | Mod2Mask));
    ASSERT_TRUE(session->startTestApp(kSentence, {}, {}));
    ASSERT_TRUE(session->startQuillara({"QUILLARA_DEBUG_STATE=record=2"}));
    ASSERT_TRUE(waitUntil([&] { return session->activeWindowName() == "Quillara"; }, 5000));
    // While a shortcut is recorded, the program lets go of both shortcuts.
    ASSERT_TRUE(waitUntil([&] { return session->keyGrabbable("k", ControlMask); }, 5000));
    const int bells = session->bells();
    session->chord({"Alt_L", "w"});
    ASSERT_TRUE(session->waitLog("hotkey 2 taken 10", 5000)) << session->log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return session->bells() > bells; }, 3000));
    EXPECT_FALSE(session->settings().contains("hotkey2Vk"));
    // The old shortcut is back.
    focusTestApp();
    session->chord({"Control_L", "k"});
    EXPECT_TRUE(session->waitLog("fire 2 busy=0", 5000)) << session->log().toStdString();
}

TEST_F(X11Desktop, Shortcut1InAGtkEntryOfAnotherToolkit) {
    const QString expected = expectedTranslation(kSentence);
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_TRUE(session->startTestApp(kSentence, {}, {}));
    ASSERT_TRUE(session->startQuillara());
    QProcess* zenity = session->start(
        "zenity", {"--entry", "--title=Other", "--text=Say", "--entry-text=" + kSentence}, "zenity");
    ASSERT_TRUE(zenity);
    unsigned long window = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            window = session->findWindow("Other");
            return window && session->geometry(window).viewable;
        },
        20000));
    const Geometry g = session->geometry(window);
    // Into the entry (the dialog's middle), then shortcut 1, then Enter prints what the entry holds.
    session->click(g.x + g.width / 2, g.y + g.height / 2);
    session->chord({"Control_L", "j"});
    ASSERT_TRUE(session->waitLog("replace: paste len=", 15000)) << session->log().toStdString();
    session->chord({"Return"});
    ASSERT_TRUE(zenity->waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(zenity->readAllStandardOutput()).trimmed(), expected);
}

TEST_F(X11Desktop, AClipboardOwnerThatNeverAnswersDoesNotStopTheCapture) {
    startBoth({}, kSentence);
    ASSERT_TRUE(session->ownClipboardAndHang());
    clickInto("multi", 30, 12);
    const bool selected = selectAll();
    ASSERT_TRUE(selected);
    QElapsedTimer clock;
    clock.start();
    session->chord({"Control_L", "k"});
    ASSERT_TRUE(waitUntil([&] { return session->viewable("ResultBubble"); }, 5000))
        << session->log().toStdString();
    // For the report: the hung owner's share is one bounded wait (the save), the rest is the copy.
    std::printf("shortcut 2 to bubble with a hung clipboard owner: %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_TRUE(bubbleShowsFinalText());
}

TEST_F(X11Desktop, RestingOnAStaticLabelOffersItsTranslationThroughAccessibility) {
    ASSERT_TRUE(session->startAccessibilityBus()) << "no accessibility bus";
    startBoth();
    EXPECT_FALSE(session->log().contains("uia unavailable"));
    const Geometry label = session->widget("label");
    session->move(label.x + 40, label.y + label.height / 2);
    session->move(label.x + 41, label.y + label.height / 2);
    ASSERT_TRUE(waitUntil([&] { return session->viewable("HoverButton"); }, 5000))
        << session->log().toStdString();
    const Geometry button = session->overlay("HoverButton");
    EXPECT_EQ(button.x, label.x + 41 + 8);
    session->click(button.x + 12, button.y + 14);
    // The label's name comes through accessibility: no triple-click, no clipboard.
    ASSERT_TRUE(session->waitLog("hover text via uia len=" + QString::number(kSentence.size()), 5000))
        << session->log().toStdString();
    EXPECT_TRUE(bubbleShowsFinalText());
    EXPECT_FALSE(session->log().contains("triple-click"));
}

TEST_F(X11Desktop, TheXServerGoingAwayEndsTheProgramWithALogLine) {
    startBoth({}, kSentence);
    QProcess* program = session->process("quillara");
    ASSERT_TRUE(program);
    session->killServer();
    ASSERT_TRUE(program->waitForFinished(10000)) << "the program hangs without its X server";
    EXPECT_TRUE(session->log().contains("x11: connection to the X server lost"))
        << session->log().toStdString();
}

// A session without X11 (Wayland without XWayland's display): the main window alone, no agent.
TEST(X11Absent, WithoutADisplayTheProgramRunsWithoutTheAgent) {
    QTemporaryDir dir;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove("DISPLAY");
    e.remove("WAYLAND_DISPLAY");
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("XDG_STATE_HOME", dir.filePath("state"));
    e.insert("QUILLARA_CONFIG_DIR", dir.filePath("config"));
    e.insert("QUILLARA_INSTANCE",
             "quillara-test-nodisplay-" + QString::number(QCoreApplication::applicationPid()));
    e.insert("QUILLARA_MODEL_FILE", QStringLiteral(QUILLARA_TEST_MODEL));
    e.insert("QUILLARA_DEBUG_SHOT", dir.filePath("shot.png"));  // quits once the window is drawn
    QProcess program;
    program.setProcessEnvironment(e);
    program.start(QStringLiteral(QUILLARA_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    QFile log(dir.filePath("state/Quillara/Quillara.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("desktop agent: no X11 display, global shortcuts off")) << text.toStdString();
    EXPECT_FALSE(text.contains("desktop agent: x11"));
}

// Pictures of the three buttons and the bubble for each UI language at scale 1 and 1.5, for a
// person to look at: set QUILLARA_SCREENSHOTS to a folder (skipped otherwise).
class X11Screenshots : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(X11Screenshots, ButtonsAndBubble) {
    const QString dir = qEnvironmentVariable("QUILLARA_SCREENSHOTS");
    if (dir.isEmpty()) GTEST_SKIP() << "QUILLARA_SCREENSHOTS is not set";
    QDir().mkpath(dir);
    const QString lang = std::get<0>(GetParam());
    const int dpi = std::get<1>(GetParam());
    const QString prefix = QDir(dir).filePath(lang + (dpi == 96 ? "-1x-" : "-1.5x-"));
    X11Session session(dpi, lang, lang == "ja" ? "ko" : "ja");
    ASSERT_TRUE(session.ok());
    // QUILLARA_SCREENSHOTS_COMPOSITED=1: the same with a compositor (per-pixel alpha instead of a shape).
    if (qEnvironmentVariableIsSet("QUILLARA_SCREENSHOTS_COMPOSITED")) {
        ASSERT_TRUE(session.start("xcompmgr", {}, "xcompmgr"));
    }
    const QString sentence = lang == "ja" ? QString::fromUtf8("오늘 뭐 해? 같이 게임하자") : kSentence;
    // The one-line field holds a list of numbers long enough for a bubble taller than the screen
    // (numbers come back as they are).
    QString numbers;
    for (int i = 0; numbers.size() < 3000; ++i) numbers += QString::number(100000 + i * 7919) + ' ';
    ASSERT_TRUE(session.startTestApp(sentence, numbers, sentence));
    ASSERT_TRUE(session.startQuillara());
    waitUntil([&] { return session.activeWindowName() == "Quillara"; }, 5000);
    const Geometry multi = session.widget("multi");
    for (int i = 0; i < 5 && session.activeWindowName() != "Quillara test application"; ++i) {
        session.click(multi.x + 20, multi.y + 20);
        waitUntil([&] { return session.activeWindowName() == "Quillara test application"; }, 1000);
    }
    auto shoot = [&](const QString& overlay, const QString& name) {
        const Geometry g = session.overlay(overlay);
        if (!g.viewable)
            session.savePng({0, 0, quillara::x11test::kScreenWidth, quillara::x11test::kScreenHeight, true},
                            prefix + "failed-" + name + ".png");
        ASSERT_TRUE(g.viewable) << overlay.toStdString();
        const int m = 24;
        EXPECT_TRUE(session.savePng({g.x - m, g.y - m, g.width + 2 * m, g.height + 2 * m, true},
                                    prefix + name + ".png"));
    };
    // The bubble: shortcut 2 over the selected sentence .
    session.click(multi.x + 200, multi.y + 150);
    for (int attempt = 0; attempt < 3 && session.field("selected") != sentence; ++attempt) {
        session.chord({"Control_L", "a"});
        waitUntil([&] { return session.field("selected") == sentence; }, 1500);
    }
    session.move(multi.x + 40, multi.y + 60);
    for (int attempt = 0; attempt < 3 && !session.viewable("ResultBubble"); ++attempt) {
        session.chord({"Control_L", "k"});
        waitUntil([&] { return session.viewable("ResultBubble"); }, 2500);
    }
    ASSERT_TRUE(session.viewable("ResultBubble"))
        << session.log().toStdString() << "selected: " << session.field("selected").toStdString();
    shoot("ResultBubble", "bubble-first");
    ASSERT_TRUE(
        waitUntil([&] { return ink(session.pixels(session.overlay("ResultBubble"))).dark > 20; }, 15000));
    shoot("ResultBubble", "bubble");
    session.savePng({0, 0, quillara::x11test::kScreenWidth, quillara::x11test::kScreenHeight, true},
                    prefix + "screen.png");
    // The copy control turns into a check mark once clicked; Esc closes the bubble.
    const double scale = dpi / 96.0;
    const Geometry bubble = session.overlay("ResultBubble");
    const int copyX = bubble.x + bubble.width - static_cast<int>(10 * scale),
              copyY = bubble.y + static_cast<int>(18 * scale);
    for (int attempt = 0; attempt < 3 && !session.log().contains("copy: bubble len="); ++attempt) {
        session.click(copyX, copyY);
        session.waitLog("copy: bubble len=", 2000);
    }
    ASSERT_TRUE(session.log().contains("copy: bubble len=")) << session.log().toStdString();
    QThread::msleep(200);
    shoot("ResultBubble", "bubble-copied");
    session.chord({"Escape"});
    ASSERT_TRUE(waitUntil([&] { return !session.viewable("ResultBubble"); }, 3000));
    // A translation taller than the screen, at the top and scrolled by the wheel.
    const Geometry numbersField = session.widget("line");
    session.click(numbersField.x + 10, numbersField.y + numbersField.height / 2);
    ASSERT_TRUE(waitUntil([&] { return session.state()["focus"] == "line"; }, 5000));
    auto tallBubble = [&] {
        const Geometry g = session.overlay("ResultBubble");
        return g.viewable && g.height > quillara::x11test::kScreenHeight / 2 &&
               ink(session.pixels(g)).dark > 20;
    };
    // Again when the first Ctrl+A after the click went nowhere (the capture then found nothing).
    for (int attempt = 0; attempt < 3 && !tallBubble(); ++attempt) {
        session.chord({"Control_L", "a"});
        session.move(multi.x + 40, multi.y + 60);
        session.chord({"Control_L", "k"});
        waitUntil(tallBubble, 5000);
    }
    ASSERT_TRUE(tallBubble()) << session.log().toStdString();
    const Geometry full{0, 0, quillara::x11test::kScreenWidth, quillara::x11test::kScreenHeight, true};
    session.move(multi.x + 120, multi.y + 300);
    QThread::msleep(200);
    session.savePng(full, prefix + "bubble-tall.png");
    for (int i = 0; i < 6; ++i) session.button(5, true), session.button(5, false);
    QThread::msleep(300);
    session.savePng(full, prefix + "bubble-tall-scrolled.png");
    session.click(1800, 1050);  // the desktop: hides the bubble
    ASSERT_TRUE(waitUntil([&] { return !session.viewable("ResultBubble"); }, 3000));
    // Selection button: a drag let go past the field's edge.
    session.drag(multi.x + 6, multi.y + 12, multi.x + multi.width + 5, multi.y + 14);
    waitUntil([&] { return session.viewable("SelectionButton"); }, 5000);
    shoot("SelectionButton", "selection");
    // Hover button: resting on the label.
    const Geometry label = session.widget("label");
    session.click(multi.x + multi.width + 5, label.y - 2);  // the window's margin: hides the button
    ASSERT_TRUE(waitUntil([&] { return !session.viewable("SelectionButton"); }, 3000));
    session.move(label.x + 30, label.y + label.height / 2);
    session.move(label.x + 31, label.y + label.height / 2);
    waitUntil([&] { return session.viewable("HoverButton"); }, 5000);
    shoot("HoverButton", "hover");
    // Typing button: a pause in typing.
    const Geometry line = session.widget("line");
    session.click(line.x + 10, line.y + line.height / 2);
    session.type("hello");
    ASSERT_TRUE(waitUntil([&] { return session.viewable("TypingButton"); }, 5000));
    shoot("TypingButton", "typing");
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndScales, X11Screenshots,
                         ::testing::Combine(::testing::Values("ko", "ja", "en"), ::testing::Values(96, 144)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
