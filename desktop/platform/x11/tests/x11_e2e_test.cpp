// The desktop agent on X11 end to end: Xvfb, the real `quillara` on the synthetic model, our test
// application and X clients we did not write (xclip as the owner of the user's clipboard, zenity's
// GTK entry), driven through XTest as a user would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <X11/Xlib.h>

#include "x11session.h"

using quillara::x11test::Geometry;
using quillara::x11test::waitUntil;
using quillara::x11test::X11Session;

namespace {

const QString kSentence = QString::fromUtf8("今日は何してるの");

// What the engine makes of `text` for a Korean user with a Japanese partner (the same model and
// pipeline through the command line), so the tests know the translation to look for.
QString expectedTranslation(const QString& text) {
    QProcess p;
    p.start(QStringLiteral(QUILLARA_CLI),
            {"translate", "--model", QStringLiteral(QUILLARA_TEST_MODEL), "--me", "ko", "--partner", "ja", text});
    if (!p.waitForFinished(120000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Pixels of the final bubble text (29, 29, 31) and of the grey "translating" text (134, 134, 139).
struct InkCount {
    int dark = 0, grey = 0;
};
InkCount ink(const std::vector<uint32_t>& px) {
    InkCount c;
    for (uint32_t p : px) {
        const int r = static_cast<int>(p >> 16 & 255), g = static_cast<int>(p >> 8 & 255), b = static_cast<int>(p & 255);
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
            active = waitUntil([&] { return session->activeWindowName() == "Quillara test application"; }, 1000);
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
            ADD_FAILURE() << "bubble " << g.x << "," << g.y << " " << g.width << "x" << g.height << " viewable "
                          << g.viewable << " dark " << c.dark << " grey " << c.grey;
            session->savePng({0, 0, 1280, 800, true}, QDir::temp().filePath("quillara-bubble-failure.png"));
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
    // The user selects the sentence (and presses again when the first press went nowhere: a press
    // right after the click that focused the field is sometimes lost on its way to Qt).
    bool selected = false;
    for (int attempt = 0; attempt < 3 && !selected; ++attempt) {
        session->chord({"Control_L", "a"});
        selected = waitUntil([&] { return session->field("selected") == kSentence; }, 1500);
    }
    ASSERT_TRUE(selected)
        << "multi: " << session->field("multi").toStdString() << " focus: " << session->state()["focus"].toStdString()
        << " active: " << session->state()["active"].toStdString() << " wm: " << session->activeWindowName().toStdString();
    session->move(multi.x + 60, multi.y + 40);
    session->chord({"Control_L", "k"});
    ASSERT_TRUE(session->waitLog("fire 2 busy=0", 5000));
    // "Translating…" first (grey), then the translation (dark), below and right of the pointer.
    ASSERT_TRUE(waitUntil([&] { return session->viewable("ResultBubble"); }, 5000)) << session->log().toStdString();
    Geometry bubble;
    ASSERT_TRUE(bubbleShowsFinalText(&bubble)) << session->log().toStdString();
    EXPECT_EQ(bubble.x, multi.x + 60 + 8);
    EXPECT_EQ(bubble.y, multi.y + 40 + 12);
    EXPECT_EQ(bubble.width, 360);
    // The user's clipboard is back.
    EXPECT_TRUE(waitUntil([&] { return session->readClipboard() == QByteArray("the user's text"); }, 3000));
    // A click elsewhere hides the bubble.
    session->click(1200, 700);
    EXPECT_TRUE(waitUntil([&] { return !session->viewable("ResultBubble"); }, 3000));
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
        << "line holds: " << session->field("line").toStdString() << "\n" << session->log().toStdString();
    EXPECT_TRUE(session->log().contains("replace: paste len=" + QString::number(expected.size())));
    // 400 ms after the paste the picture is on the clipboard again, byte for byte.
    EXPECT_TRUE(waitUntil([&] { return session->readClipboard("image/png") == picture; }, 3000));
    const auto targets = session->readClipboard("TARGETS");
    ASSERT_TRUE(targets);
    EXPECT_TRUE(targets->contains("image/png"));
    EXPECT_FALSE(targets->contains("UTF8_STRING")) << "the translation must not stay behind";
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
    ASSERT_TRUE(waitUntil([&] { return session->viewable("SelectionButton"); }, 5000)) << session->log().toStdString();
    const Geometry button = session->overlay("SelectionButton");
    EXPECT_EQ(button.x, std::min(releaseX + 8, 1280 - 4 - button.width));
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
    ASSERT_TRUE(waitUntil([&] { return session->viewable("TypingButton"); }, 5000)) << session->log().toStdString();
    EXPECT_TRUE(session->log().contains("typeButton at "));
    // A key while it shows hides it.
    session->type("x");
    EXPECT_TRUE(waitUntil([&] { return !session->viewable("TypingButton"); }, 3000));
}

TEST_F(X11Desktop, ACombinationAnotherClientHoldsIsReportedTaken) {
    ASSERT_TRUE(session->grabKey("k", ControlMask));
    ASSERT_TRUE(session->startTestApp(kSentence, {}, {}));
    ASSERT_TRUE(session->startQuillara());
    EXPECT_TRUE(session->waitLog("hotkey 2 taken 10", 5000)) << session->log().toStdString();
    EXPECT_FALSE(session->log().contains("hotkey 1 taken"));
}

TEST_F(X11Desktop, Shortcut1InAGtkEntryOfAnotherToolkit) {
    const QString expected = expectedTranslation(kSentence);
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_TRUE(session->startTestApp(kSentence, {}, {}));
    ASSERT_TRUE(session->startQuillara());
    QProcess* zenity = session->start("zenity", {"--entry", "--title=Other", "--text=Say", "--entry-text=" + kSentence},
                                      "zenity");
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
