// The program in a Wayland session (headless sway): its agent on the Wayland side, the shortcuts
// through `quillara --shortcut N` as a desktop's key binding runs it, the bubble as a layer
// surface, the user's clipboard as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <array>

#include "app/historystore.h"
#include "desktop/platform/wayland/tests/waylandfixture.h"
#include "desktop/platform/wayland/tests/waylandsession.h"
#include "desktop/platform/wayland/waylandconnection.h"
#include "desktop/platform/wayland/waylandkeyboard.h"

namespace quillara::desktop::wayland {
namespace {

using waylandtest::kOutputHeight;
using waylandtest::kOutputWidth;
using waylandtest::waitUntil;
using waylandtest::WaylandSession;

const QString kSentence = QString::fromUtf8("今日は何してるの");

// What the engine makes of `text` for a Korean user with a Japanese partner (the same model and
// pipeline through the command line), so the tests know the translation to look for.
QString expectedTranslation(const QString& text) {
    QProcess p;
    p.start(QStringLiteral(QUILLARA_CLI), {"translate", "--model", QStringLiteral(QUILLARA_TEST_MODEL),
                                           "--me", "ko", "--partner", "ja", text});
    if (!p.waitForFinished(120000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class WaylandProgram : public waylandtest::WaylandSessionTest {
protected:
    // The user's hands: a keyboard of the test's own on the same seat.
    void chord(int32_t modifier, int32_t key) {
        if (!m_keyboard) m_keyboard = std::make_unique<WaylandKeyboard>(*m_connection);
        const std::array<KeyInput, 4> keys = {
            {{modifier, false}, {key, false}, {key, true}, {modifier, true}}};
        ASSERT_EQ(m_keyboard->sendKeys(keys), keys.size());
    }

    QByteArray clipboard() { return m_session->run("wl-paste", {"--no-newline"}).out; }

    std::unique_ptr<WaylandKeyboard> m_keyboard;
};

TEST_F(WaylandProgram, Shortcut2ByCommandShowsTheSelectionsTranslationInALayerBubble) {
    const QString expected = expectedTranslation(kSentence);
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_TRUE(m_session->startQuillara()) << m_session->log().toStdString();
    EXPECT_TRUE(
        m_session->log().contains("wayland: data control wlr v2, layer shell v4, virtual keyboard v1"))
        << m_session->log().toStdString();
    ASSERT_TRUE(m_session->startTestApp(kSentence));
    ASSERT_TRUE(waitUntil([&] { return m_session->testAppState()["focus"] == "line"; }, 10000));
    ASSERT_EQ(m_session->run("wl-copy", {"what the user copied"}).exitCode, 0);
    // The user selects the sentence; the application offers it as the primary selection.
    chord(0x11, 0x41);
    ASSERT_TRUE(waitUntil(
        [&] {
            return m_session->run("wl-paste", {"--primary", "--no-newline"}).out == kSentence.toUtf8();
        },
        5000));

    ASSERT_EQ(m_session->shortcutCommand(2), 0);
    ASSERT_TRUE(m_session->waitLog("shortcut 2 by command", 5000)) << m_session->log().toStdString();
    // The bubble: a layer surface below its anchor near the output's bottom-right corner (420 and
    // 300 pixels in from it; the pointer's place is not known on Wayland), first "translating" in
    // grey, then the translation in dark text. The test application's own text is outside this box.
    const QRect bubbleBox(kOutputWidth - 420, kOutputHeight - 300, 420, 240);
    QImage screen;
    waylandtest::InkCount seen;
    const bool shown = waitUntil(
        [&] {
            screen = m_session->screenshot();
            if (screen.isNull()) return false;
            seen = waylandtest::inkIn(screen, bubbleBox);
            // Grey text is never darker than its grey: dark pixels are the final text's.
            return seen.dark > 20;
        },
        // The engine may still be warming up from the start; on a loaded machine that takes long.
        60000);
    screen.save(QDir(QUILLARA_BINARY_DIR).filePath("wayland-bubble.png"));
    ASSERT_TRUE(shown) << "dark " << seen.dark << " grey " << seen.grey << "\n"
                       << m_session->log().toStdString();
    // The bubble's translation is the engine's, kept in the history as shortcut 2's.
    HistoryStore store;
    ASSERT_TRUE(store.open(QDir(m_session->dir()).filePath("data/history.db").toStdString()));
    std::vector<HistoryEntry> rows;
    ASSERT_TRUE(waitUntil([&] { return !(rows = store.list(0)).empty(); }, 3000));
    EXPECT_EQ(QString::fromStdU16String(rows[0].sourceText), kSentence);
    EXPECT_EQ(QString::fromStdU16String(rows[0].translation), expected);
    EXPECT_EQ(rows[0].origin, HistoryOrigin::shortcut2);
    // Nothing was copied: the user's clipboard is as it was, and nothing was typed into the field.
    EXPECT_EQ(clipboard(), QByteArray("what the user copied"));
    EXPECT_EQ(m_session->testAppState()["line"], kSentence);
}

TEST_F(WaylandProgram, Shortcut1ByCommandReplacesTheFieldAndGivesTheClipboardBack) {
    const QString expected = expectedTranslation(kSentence);
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_TRUE(m_session->startQuillara()) << m_session->log().toStdString();
    ASSERT_TRUE(m_session->startTestApp(kSentence));
    ASSERT_TRUE(waitUntil([&] { return m_session->testAppState()["focus"] == "line"; }, 10000));
    QFile picture(QUILLARA_SOURCE_PICTURE);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    const QByteArray png = picture.readAll();
    ASSERT_EQ(m_session->run("wl-copy", {"--type", "image/png"}, png).exitCode, 0);

    ASSERT_EQ(m_session->shortcutCommand(1), 0);
    EXPECT_TRUE(waitUntil([&] { return m_session->testAppState()["line"] == expected; }, 20000))
        << m_session->testAppState()["line"].toStdString() << "\n"
        << m_session->log().toStdString();
    // The user's picture comes back byte for byte once the paste is done.
    EXPECT_TRUE(waitUntil(
        [&] {
            return m_session->run("wl-paste", {"--type", "image/png"}).out == png;
        },
        5000))
        << m_session->log().toStdString();
    // Offered as before, with the marker that keeps clipboard histories from taking the content
    // again (as the agent marks every clipboard it writes).
    EXPECT_EQ(m_session->run("wl-paste", {"--list-types"}).out,
              QByteArray("image/png\nx-kde-passwordManagerHint\n"));
}

TEST_F(WaylandProgram, NothingSelectedRingsAndLeavesTheClipboard) {
    ASSERT_TRUE(m_session->startQuillara()) << m_session->log().toStdString();
    ASSERT_EQ(m_session->run("wl-copy", {"what the user copied"}).exitCode, 0);
    ASSERT_EQ(m_session->run("wl-copy", {"--primary", "--clear"}).exitCode, 0);
    ASSERT_EQ(m_session->shortcutCommand(2), 0);
    EXPECT_TRUE(m_session->waitLog("shortcut2: nothing selected", 5000)) << m_session->log().toStdString();
    EXPECT_TRUE(m_session->waitLog("beep", 5000));
    EXPECT_EQ(clipboard(), QByteArray("what the user copied"));
}

}  // namespace
}  // namespace quillara::desktop::wayland
