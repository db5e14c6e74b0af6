// The Wayland backend's parts against a real compositor (headless sway): what data control reads
// and puts back, what our virtual keyboard types into another application, what the layer-surface
// bubble shows on the screen.
#include <gtest/gtest.h>

#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <array>

#include "desktop/platform/wayland/tests/waylandfixture.h"
#include "desktop/platform/wayland/tests/waylandsession.h"
#include "desktop/platform/wayland/waylandbubble.h"
#include "desktop/platform/wayland/waylandconnection.h"
#include "desktop/platform/wayland/waylanddatacontrol.h"
#include "desktop/platform/wayland/waylandkeyboard.h"

namespace quillara::desktop::wayland {
namespace {

using waylandtest::RunResult;
using waylandtest::waitUntil;
using waylandtest::WaylandSession;

// Connects the tests to other clients while this process may itself own a selection.
// WaylandSession::run blocks without pumping the connection, so a wl-paste that reads something
// offered from here would wait in vain until its timeout; such reads go through runPumping.
class WaylandTest : public waylandtest::WaylandSessionTest {
protected:
    // Runs a client while this process keeps answering the compositor (it may be asking us for
    // the selection we offer); the client's output when it finished in time.
    RunResult runPumping(const QString& program, const QStringList& args, const QByteArray& input = {}) {
        QProcess process;
        process.setProcessEnvironment(m_session->env());
        process.start(program, args);
        RunResult result;
        if (!process.waitForStarted(5000)) return result;
        if (!input.isEmpty()) process.write(input);
        // Closed even when there is no input, so that a client reading its standard input sees the
        // end.
        process.closeWriteChannel();
        QElapsedTimer timer;
        timer.start();
        // Alternates short waits for the client with pumping, so a request for our selection is
        // answered within a few milliseconds. After 10 seconds the client is killed and the result
        // goes back as constructed, without any output.
        while (!process.waitForFinished(5)) {
            m_connection->pump(5);
            if (timer.elapsed() > 10000) {
                process.kill();
                process.waitForFinished(3000);
                return result;
            }
        }
        result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput();
        return result;
    }

    // Lets the compositor's events arrive for a while (a change another client made).
    void settle(int ms = 200) {
        // What another client changed becomes visible in this process only when its events are
        // pumped, so the tests call this after a wl-copy and before they read a selection or a
        // sequence number.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) m_connection->pump(10);
    }
};

TEST_F(WaylandTest, CompositorOffersWhatTheBackendSpeaks) {
    // sway 1.7: the wlroots data control at version 2 (primary selection), layer shell 4,
    // virtual keyboard 1; no ext data control yet.
    EXPECT_EQ(m_connection->capabilities(), "data control wlr v2, layer shell v4, virtual keyboard v1");
}

TEST_F(WaylandTest, PrimarySelectionIsReadWithoutTouchingTheClipboard) {
    ASSERT_EQ(m_session->run("wl-copy", {"what the user copied"}).exitCode, 0);
    const QByteArray sentence =
        QString::fromUtf8("역은 공원 근처에 있습니다. The station is near the park.").toUtf8();
    ASSERT_EQ(m_session->run("wl-copy", {"--primary", QString::fromUtf8(sentence)}).exitCode, 0);
    WaylandDataControl selections(*m_connection);
    ASSERT_TRUE(selections.valid());
    ASSERT_TRUE(selections.carriesPrimary());
    // A baseline: the number changes when the clipboard gets a new owner, so an equal number later
    // means that nobody set it in between.
    const uint32_t clipboardBefore = selections.sequence(Selection::clipboard);

    const auto text = selections.text(Selection::primary);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, sentence.toStdString());
    // Without this wait the comparison could pass merely because the event of a change had not
    // been read yet.
    settle();
    EXPECT_EQ(selections.sequence(Selection::clipboard), clipboardBefore);
    EXPECT_EQ(runPumping("wl-paste", {"--no-newline"}).out, QByteArray("what the user copied"));

    // Nothing selected: no text, and still no change to the clipboard.
    ASSERT_EQ(m_session->run("wl-copy", {"--primary", "--clear"}).exitCode, 0);
    settle();
    EXPECT_FALSE(selections.text(Selection::primary));
    EXPECT_EQ(runPumping("wl-paste", {"--no-newline"}).out, QByteArray("what the user copied"));
}

TEST_F(WaylandTest, ClipboardComesBackByteForByte) {
    QFile picture(QUILLARA_SOURCE_PICTURE);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    const QByteArray png = picture.readAll();
    // The contents are of the kind that breaks easily on the way: a CR LF pair, a final line end
    // and multi-byte text in one, and binary data with zero bytes in the other.
    struct Case {
        const char* story;
        QString type;
        QByteArray bytes;
    } cases[] = {
        {"text with a line end and Korean", "text/plain;charset=utf-8",
         QString::fromUtf8("첫 줄\r\nsecond line\n").toUtf8()},
        {"a picture", "image/png", png},
    };
    WaylandDataControl selections(*m_connection);
    ASSERT_TRUE(selections.valid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        ASSERT_EQ(m_session->run("wl-copy", {"--type", c.type}, c.bytes).exitCode, 0);
        settle();
        // The reference for the restored offer. The lists are compared as raw output, so the order
        // of the types has to come back too.
        const QByteArray typesBefore = runPumping("wl-paste", {"--list-types"}).out;
        const auto saved = selections.content(Selection::clipboard);
        ASSERT_TRUE(saved);

        // Takes the clipboard over, as pasting a translation does. The wl-copy of this case is no
        // longer the owner after this, so what is read back below can come only from the saved
        // content.
        ASSERT_TRUE(selections.setText(Selection::clipboard, "번역"));
        EXPECT_EQ(runPumping("wl-paste", {"--no-newline"}).out, QString::fromUtf8("번역").toUtf8());

        ASSERT_TRUE(selections.setContent(Selection::clipboard, *saved));
        EXPECT_EQ(runPumping("wl-paste", {"--list-types"}).out, typesBefore);
        const RunResult back = runPumping("wl-paste", {"--no-newline", "--type", c.type});
        EXPECT_EQ(back.exitCode, 0);
        // Compared as a bool, so a mismatch prints the two sizes and not the bytes of a whole
        // picture.
        EXPECT_TRUE(back.out == c.bytes)
            << back.out.size() << " bytes back, " << c.bytes.size() << " offered";
    }
}

TEST_F(WaylandTest, VirtualKeyboardCopiesAndReplacesAFieldsText) {
    ASSERT_TRUE(m_session->startTestApp("The station is near the park."));
    // Key events go to the surface with the keyboard focus, so nothing may be typed before the
    // field has it.
    ASSERT_TRUE(waitUntil([&] { return m_session->testAppState()["focus"] == "line"; }, 10000));
    WaylandKeyboard keyboard(*m_connection);
    ASSERT_TRUE(keyboard.valid());
    WaylandDataControl selections(*m_connection);
    ASSERT_TRUE(selections.valid());
    ASSERT_EQ(m_session->run("wl-copy", {"the user's clipboard"}).exitCode, 0);
    settle();
    const auto saved = selections.content(Selection::clipboard);
    ASSERT_TRUE(saved);

    // Select all and copy, as shortcut 1 does before it translates.
    const std::array<KeyInput, 8> copy = {{{0x11, false},
                                           {0x41, false},
                                           {0x41, true},
                                           {0x11, true},
                                           {0x11, false},
                                           {0x43, false},
                                           {0x43, true},
                                           {0x11, true}}};
    // Taken before the keys are sent, so that even a very quick copy counts as a change.
    const uint32_t before = selections.sequence(Selection::clipboard);
    // Each chord is four inputs: modifier down, key down, key up, modifier up. The eight are two
    // chords, with the modifier released in between so that none is left held. The returned count
    // must match, or part of a chord was not sent.
    ASSERT_EQ(keyboard.sendKeys(copy), copy.size());
    ASSERT_TRUE(waitUntil(
        [&] {
            // waitUntil only sleeps between its checks, so the condition has to pump; otherwise
            // the sequence number would never move.
            m_connection->pump(10);
            return selections.sequence(Selection::clipboard) != before;
        },
        5000));
    const auto copied = selections.text(Selection::clipboard);
    ASSERT_TRUE(copied);
    EXPECT_EQ(*copied, "The station is near the park.");

    // Paste the translation over the selection, then give the user's clipboard back.
    const std::string translation = "역은 공원 근처에 있습니다.";
    // The translation must be on offer before the paste keys go out, since the application asks
    // for the clipboard when it handles them.
    ASSERT_TRUE(selections.setText(Selection::clipboard, translation));
    const std::array<KeyInput, 8> paste = {{{0x11, false},
                                            {0x41, false},
                                            {0x41, true},
                                            {0x11, true},
                                            {0x11, false},
                                            {0x56, false},
                                            {0x56, true},
                                            {0x11, true}}};
    ASSERT_EQ(keyboard.sendKeys(paste), paste.size());
    EXPECT_TRUE(waitUntil(
        [&] {
            // The application reads the pasted text from this process, so the pumping here also
            // serves the paste itself.
            m_connection->pump(10);
            return m_session->testAppState()["line"] == QString::fromStdString(translation);
        },
        5000))
        << m_session->testAppState()["line"].toStdString();
    // Restored only after the field shows the translation; given back earlier, the old content
    // could be what the application pastes.
    ASSERT_TRUE(selections.setContent(Selection::clipboard, *saved));
    EXPECT_EQ(runPumping("wl-paste", {"--no-newline"}).out, QByteArray("the user's clipboard"));
}

TEST_F(WaylandTest, BubbleIsALayerSurfaceAboveTheWindows) {
    WaylandBubble bubble(*m_connection, "quillara-bubble", nullptr);
    ASSERT_TRUE(bubble.available());
    Bitmap bitmap;
    bitmap.width = 240;
    bitmap.height = 90;
    // Four bytes a pixel in the order blue, green, red, alpha, with no padding between rows: 240 *
    // 90 * 4 = 86400 bytes.
    bitmap.pixels.resize(static_cast<size_t>(bitmap.width * bitmap.height) * 4);
    for (size_t i = 0; i < bitmap.pixels.size(); i += 4) {
        bitmap.pixels[i] = 0xC0;      // blue
        bitmap.pixels[i + 1] = 0x60;  // green
        bitmap.pixels[i + 2] = 0x30;  // red
        bitmap.pixels[i + 3] = 0xFF;
    }
    // The checks take this point as the top-left corner, so the bubble covers x 1000 to 1239 and y
    // 680 to 769. Pixel (1100, 720) lies inside, (990, 720) ten pixels left of it and (1100, 775)
    // six below its last row.
    ASSERT_TRUE(bubble.show({1000, 680}, bitmap));
    EXPECT_TRUE(bubble.shown());
    QImage screen;
    ASSERT_TRUE(waitUntil(
        [&] {
            // A layer surface may show its buffer only after the compositor's configure event has
            // been answered, so the connection is pumped before each screenshot.
            m_connection->pump(20);
            screen = m_session->screenshot();
            return !screen.isNull() && screen.pixelColor(1100, 720) == QColor(0x30, 0x60, 0xC0);
        },
        5000))
        << "pixel " << screen.pixelColor(1100, 720).name().toStdString();
    // The expected colour is the solid background #20242c from the configuration that
    // WaylandSession writes; no window is open in this test to cover it.
    EXPECT_EQ(screen.pixelColor(990, 720), QColor(0x20, 0x24, 0x2c)) << "left of the bubble: the background";
    EXPECT_EQ(screen.pixelColor(1100, 775), QColor(0x20, 0x24, 0x2c)) << "below the bubble: the background";

    // The same pixel must turn back to the background, which shows that the surface is gone from
    // the screen and not just marked hidden.
    bubble.hide();
    EXPECT_TRUE(waitUntil(
        [&] {
            m_connection->pump(20);
            screen = m_session->screenshot();
            return !screen.isNull() && screen.pixelColor(1100, 720) == QColor(0x20, 0x24, 0x2c);
        },
        5000));
}

}  // namespace
}  // namespace quillara::desktop::wayland
