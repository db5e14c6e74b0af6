// Capture and replacement on the scripted desktop: what the user sees and what the clipboard holds
// after shortcut 2 (translate the selection) and shortcut 1 (replace the typed text), including the
// user's whole clipboard surviving every capture.
#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/core/testing/agentharness.h"

namespace quillara::desktop {
namespace {

using testing::AgentHarness;
using testing::FakePlatform;
using testing::TranslatorAnswer;

// Runs the agent against a scripted desktop with a simulated clock and checks what each shortcut
// leaves behind. A test sets the application's selection or field text, fires a shortcut, then
// advances time so that the copy, the request and the clipboard restore happen in turn. Results
// are read from the platform's ordered log, the clipboard, the field and the agent's busy state.
// The clipboard holds "mine" before the agent starts, so most tests end by finding "mine" there
// again. Tests that need a different start state build their own harness and must fill it before
// starting it.
struct CaptureFixture : ::testing::Test {
    AgentHarness h;
    void SetUp() override {
        h.platform.userCopies(u"mine");
        h.start();
        h.call("setLang", channels::Map{{"lang", channels::Value("en")}});
    }
};

TEST_F(CaptureFixture, Shortcut2ShowsTheTranslationAndRestoresTheClipboard) {
    h.platform.app.selection = u"Hello there";
    h.platform.placePointer({300, 400});
    // The mark is taken before the shortcut, so the comparison below starts at the "fire" line and
    // leaves out what start-up logged.
    const size_t at = h.mark();
    h.platform.userHotkey(2);
    h.platform.advance(1000);
    // The exact order matters: the user's clipboard is back before the request goes out, so a slow
    // translator cannot delay it. The bubble opens with a placeholder and is shown again with the
    // answer in the same place, offset from the pointer by 8 and 12: 300+8=308, 400+12=412.
    EXPECT_EQ(h.since(at),
              (std::vector<std::string>{
                  "log fire 2 busy=0",
                  "keys Ctrl+C",
                  "clipboard text \"mine\", marker",
                  "show ResultBubble \"Translating\xE2\x80\xA6\" at 308,412 size 360x42",
                  R"(translate translate {"origin":"shortcut2","stream":1,"text":"Hello there"})",
                  "show ResultBubble \"tr:Hello there\" at 308,412 size 360x42",
              }));
    EXPECT_FALSE(h.agent->busy());
    // Clicking anywhere outside the program hides the bubble.
    h.platform.userDown({50, 50});
    EXPECT_FALSE(h.agent->resultBubble().visible());
}

// The modifiers are never released here, so the copy has to come from the upper limit on waiting:
// 75 ticks of 20 ms, or 1500 ms, well inside the 3000 ms that pass.
TEST_F(CaptureFixture, ModifiersHeldThreeSecondsCopyAfter75Ticks) {
    h.platform.app.selection = u"word";
    h.platform.keysHeld = {0x11, 0x12};
    const long start = h.platform.now();
    h.platform.userHotkey(2);
    h.platform.advance(3000);
    EXPECT_EQ(h.timeOf("keys Ctrl+C") - start, 75 * 20);
}

TEST_F(CaptureFixture, ReleasingTheModifierCopiesAtTheNextTick) {
    h.platform.app.selection = u"word";
    h.platform.keysHeld = {0x11};
    const long start = h.platform.now();
    h.platform.userHotkey(2);
    h.platform.advance(100);
    h.platform.keysHeld.clear();
    h.platform.advance(100);
    // Ticks fall every 20 ms. The one at 100 ms still sees Ctrl held, the key is released after
    // it, and the tick at 120 ms is the first to find no modifier and send the copy.
    EXPECT_EQ(h.timeOf("keys Ctrl+C") - start, 120);
}

TEST_F(CaptureFixture, NothingUsableSelectedBeepsAndRestores) {
    // Three ways to end up without text: an empty selection, one made only of blanks (the
    // ideographic space U+3000 counts as a blank), and an application that does not react to the
    // copy keys.
    const struct {
        std::u16string selection;
        bool answersCopy;
    } cases[] = {{u"", true}, {u" \t\r\n\u3000 ", true}, {u"text", false}};
    for (const auto& c : cases) {
        h.platform.app.selection = c.selection;
        h.platform.app.answersCopy = c.answersCopy;
        const size_t at = h.mark();
        const long start = h.platform.now();
        h.platform.userHotkey(2);
        h.platform.advance(1000);
        const auto lines = h.since(at);
        EXPECT_TRUE(h.has("beep", at));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "beep"), 1);
        // Without copied text the capture gives up after 25 ticks of 20 ms, or 500 ms. The blank
        // selection is left out of this timing check because its copy does deliver text, which is
        // then rejected.
        if (c.selection.empty() || !c.answersCopy) {
            EXPECT_EQ(h.timeOf("beep", at) - start, 25 * 20);
        }
        EXPECT_FALSE(h.agent->resultBubble().visible());
        EXPECT_EQ(h.platform.clipboardTextNow(), u"mine");
        EXPECT_FALSE(h.agent->busy());
    }
}

// Blanks decide only whether a text is usable. A text with words in it is sent untrimmed, with its
// leading spaces and its line break, which the logged request shows as an escape.
TEST_F(CaptureFixture, BlanksAroundWordsAreKept) {
    h.platform.app.selection = u"  two words\n";
    h.platform.userHotkey(2);
    h.platform.advance(100);
    EXPECT_TRUE(h.has(R"(translate translate {"origin":"shortcut2","stream":1,"text":"  two words\n"})"));
}

// A text the capture read from a password manager's copy, or from a focused password field, goes
// out marked private so the application logic translates it without keeping it in the history.
TEST_F(CaptureFixture, PrivateTextsAreMarkedOnTheRequest) {
    const struct {
        const char* name;
        bool passwordManager;
        bool passwordField;
        const char* expected;
    } cases[] = {
        {"ordinary copy", false, false,
         R"(translate translate {"origin":"shortcut2","stream":1,"text":"s3cret"})"},
        {"password manager", true, false,
         R"(translate translate {"origin":"shortcut2","private":true,"stream":1,"text":"s3cret"})"},
        {"password field", false, true,
         R"(translate translate {"origin":"shortcut2","private":true,"stream":1,"text":"s3cret"})"},
    };
    for (const auto& c : cases) {
        // Each case has its own harness, so neither the focused password field nor the password
        // manager flag carries over into the next one.
        AgentHarness fresh;
        fresh.platform.userCopies(u"mine");
        // The focused element is in place before the agent starts, so the agent meets a password
        // field that already had the focus.
        if (c.passwordField) {
            fresh.platform.focused = std::make_shared<testing::FakeElement>();
            fresh.platform.focused->password = true;
        }
        fresh.start();
        fresh.platform.app.selection = u"s3cret";
        fresh.platform.app.copiesAsPasswordManager = c.passwordManager;
        fresh.platform.userHotkey(2);
        fresh.platform.advance(200);
        EXPECT_TRUE(fresh.has(c.expected)) << c.name;
        // The user's own clipboard comes back without the password manager's text.
        EXPECT_EQ(fresh.platform.clipboardTextNow(), u"mine") << c.name;
    }
}

// Another program holds the clipboard open through all ten tries to save it: a copy now could not be
// undone, so nothing is sent, the user hears the beep, and the clipboard and the field stay as they
// were. Once the clipboard is free again the shortcut works.
TEST_F(CaptureFixture, ClipboardBusyWhenSavingSendsNothing) {
    const struct {
        int hotkey;
        const char* flow;
    } cases[] = {{2, "translate the selection"}, {1, "replace the typed text"}};
    for (const auto& c : cases) {
        h.platform.app.text = u"typed words";
        // Shortcut 2 needs a selection, while shortcut 1 starts from an empty one and still ends
        // up replacing the whole field, as "tr:typed words" shows further down.
        h.platform.app.selection = c.hotkey == 2 ? u"typed" : u"";
        // This is the number of attempts to open the clipboard that fail. Ten uses up every try to
        // save it.
        h.platform.clipboardLockedTries = 10;
        const size_t at = h.mark();
        h.platform.userHotkey(c.hotkey);
        h.platform.advance(1000);
        // Comparing the whole list also proves what is absent: no copy keys, no clipboard write
        // and no request.
        EXPECT_EQ(h.since(at), (std::vector<std::string>{"log fire " + std::to_string(c.hotkey) + " busy=0",
                                                         "log clipboard busy", "beep"}))
            << c.flow;
        EXPECT_EQ(h.platform.clipboardTextNow(), u"mine") << c.flow;
        EXPECT_EQ(h.platform.app.text, u"typed words") << c.flow;
        EXPECT_FALSE(h.agent->busy()) << c.flow;
        EXPECT_FALSE(h.agent->resultBubble().visible()) << c.flow;

        // The second round runs on the same agent, so it also shows that the failed attempt left
        // nothing behind that blocks the next one.
        h.platform.clipboardLockedTries = 9;  // the last of the ten tries opens it
        h.platform.userHotkey(c.hotkey);
        h.platform.advance(1000);
        EXPECT_EQ(h.platform.clipboardTextNow(), u"mine") << c.flow;
        if (c.hotkey == 2)
            EXPECT_EQ(h.agent->resultBubble().text(), u"tr:typed") << c.flow;
        else
            EXPECT_EQ(h.platform.app.text, u"tr:typed words") << c.flow;
        // A click outside the program hides the bubble left by shortcut 2. Without it the next
        // case would find the bubble still visible and fail its check.
        h.platform.userDown({5, 5});
        h.platform.userUp({5, 5});
    }
}

TEST_F(CaptureFixture, ReplaceFlows) {
    // Only a non-empty answer that differs from the typed text is pasted. The same text, an error
    // and an empty answer all leave the field alone, restore the clipboard and then beep. An empty
    // field ends earlier, without a request. The logged lengths count characters: "annyeong" gives
    // len=8 and "hello" gives len=5.
    const struct {
        const char* name;
        std::u16string typed;
        TranslatorAnswer answer;
        std::vector<std::string> expected;  // lines after the copy
        std::u16string fieldAfter;
    } cases[] = {
        {"translation",
         u"annyeong",
         {TranslatorAnswer::Text, u"hello", "", 0},
         {"log replace: copied len=8", R"(translate translate {"origin":"shortcut1","text":"annyeong"})",
          "log replace: paste len=5", "clipboard text \"hello\", marker", "keys Ctrl+V", "app text \"hello\"",
          "clipboard text \"mine\", marker"},
         u"hello"},
        {"same text",
         u"hello",
         {TranslatorAnswer::Text, u"hello", "", 0},
         {"log replace: copied len=5", R"(translate translate {"origin":"shortcut1","text":"hello"})",
          "log replace: same text", "clipboard text \"mine\", marker", "beep"},
         u"hello"},
        {"engine error",
         u"annyeong",
         {TranslatorAnswer::Error, u"", "no_model", 0},
         {"log replace: copied len=8", R"(translate translate {"origin":"shortcut1","text":"annyeong"})",
          "log translate error no_model", "log replace: no translation", "clipboard text \"mine\", marker",
          "beep"},
         u"annyeong"},
        {"empty answer",
         u"annyeong",
         {TranslatorAnswer::Text, u"", "", 0},
         {"log replace: copied len=8", R"(translate translate {"origin":"shortcut1","text":"annyeong"})",
          "log replace: no translation", "clipboard text \"mine\", marker", "beep"},
         u"annyeong"},
        {"empty field",
         u"",
         {TranslatorAnswer::Text, u"x", "", 0},
         {"log replace: nothing copied", "clipboard text \"mine\", marker", "beep"},
         u""},
    };
    for (const auto& c : cases) {
        h.answers.clear();
        h.answers[c.typed] = c.answer;
        h.platform.app.text = c.typed;
        h.platform.app.selection.clear();
        h.platform.userHotkey(1);
        // The mark comes after the shortcut here because, with no modifier held, the "fire" line
        // and the copy are already logged when the call returns. The expected lists therefore
        // begin with the outcome of the copy.
        const size_t at = h.mark();
        h.platform.advance(1000);
        auto lines = h.since(at);
        ASSERT_GE(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines, c.expected) << c.name;
        EXPECT_EQ(h.platform.app.text, c.fieldAfter) << c.name;
        EXPECT_EQ(h.platform.clipboardTextNow(), u"mine") << c.name;
        EXPECT_FALSE(h.agent->busy()) << c.name;
    }
}

TEST_F(CaptureFixture, TranslationHeldOnClipboardFor400ms) {
    h.platform.app.text = u"annyeong";
    h.answers[u"annyeong"] = {TranslatorAnswer::Text, u"hello", "", 0};
    h.platform.userHotkey(1);
    // 60 ms is enough for the copy, the immediate answer and the paste, but ends well before the
    // clipboard is restored.
    h.platform.advance(60);
    const long pasted = h.timeOf("keys Ctrl+V");
    ASSERT_GE(pasted, 0);
    EXPECT_EQ(h.platform.clipboardTextNow(), u"hello");
    EXPECT_TRUE(h.agent->busy());
    h.platform.advance(1000);
    // The target application reads the clipboard after receiving the paste keys, so restoring too
    // early could paste the user's old text. The search runs from the start of the log, so a
    // restore between copy and paste would give a negative difference and fail too.
    EXPECT_EQ(h.timeOf("clipboard text \"mine\", marker", 0) - pasted, 400);
}

// Quitting in the middle of a replacement gives the user's clipboard back.
TEST_F(CaptureFixture, TearDownDuringAReplacementRestoresTheClipboard) {
    const struct {
        const char* when;
        // The answer takes 500 ms. At 100 ms the flow is still waiting for it; at 560 ms the paste
        // has been sent, but the 400 ms hold that follows it is still running.
        uint32_t after;  // ms after the shortcut
    } cases[] = {{"waiting for the translation", 100}, {"translation on the clipboard", 560}};
    for (const auto& c : cases) {
        AgentHarness fresh;
        fresh.platform.userCopies(u"mine");
        fresh.platform.app.text = u"annyeong";
        fresh.answers[u"annyeong"] = {TranslatorAnswer::Text, u"hello", "", 500};
        fresh.start();
        fresh.platform.userHotkey(1);
        fresh.platform.advance(c.after);
        ASSERT_TRUE(fresh.agent->busy()) << c.when;
        // This makes sure the user's text really is off the clipboard at this moment; otherwise
        // the check after stopping would prove nothing.
        EXPECT_NE(fresh.platform.clipboardTextNow(), u"mine") << c.when;
        fresh.stop();
        // Time runs on past the late answer and the end of the hold, so anything still pending
        // after the stop would show up as a changed clipboard.
        fresh.platform.advance(1000);
        EXPECT_EQ(fresh.platform.clipboardTextNow(), u"mine") << c.when;
    }
}

TEST_F(CaptureFixture, ShortcutWhileBusyIsIgnoredSilently) {
    h.platform.app.text = u"annyeong";
    h.answers[u"annyeong"] = {TranslatorAnswer::Text, u"hello", "", 2000};
    h.platform.userHotkey(1);
    h.platform.advance(500);
    const size_t at = h.mark();
    h.platform.userHotkey(1);
    h.platform.userHotkey(2);
    h.platform.advance(100);
    // Each refused shortcut leaves only its log line, with no beep and no keys. The later check on
    // the field shows that the running replacement was not disturbed.
    EXPECT_EQ(h.since(at), (std::vector<std::string>{"log fire 1 busy=1", "log fire 2 busy=1"}));
    h.platform.advance(3000);
    EXPECT_EQ(h.platform.app.text, u"hello");
}

// The user's clipboard survives a capture whole: a picture, a file list and rich text come back
// byte for byte, with the marker that keeps clipboard history out of it.
TEST_F(CaptureFixture, WholeClipboardSurvivesCapture) {
    const std::string picture(54 + 4 * 16, '\x7f');
    // The explicit lengths keep the zero bytes in the data; a plain string literal would be cut
    // off at the first one.
    const std::string files = std::string("\x14\0\0\0", 4) + "C:\\a.txt" + std::string(2, '\0');
    const std::vector<std::pair<ClipboardFormat, std::string>> before{
        {testing::kFormatDib, picture}, {testing::kFormatFiles, files}, {testing::kFormatHtml, "<b>x</b>"}};
    for (bool replace : {false, true}) {
        // The clipboard is filled again in each pass because the previous one left its marker
        // there.
        h.platform.clipboard = before;
        h.platform.app.text = u"annyeong";
        h.platform.app.selection = u"annyeong";
        h.platform.userHotkey(replace ? 1 : 2);
        h.platform.advance(1000);
        auto after = h.platform.clipboard;
        // Three saved formats plus the marker make four. With the marker removed, the comparison
        // covers the order of the formats as well as their bytes.
        ASSERT_EQ(after.size(), 4u);
        EXPECT_EQ(after.back().first, testing::kFormatMarker);
        after.pop_back();
        EXPECT_EQ(after, before) << (replace ? "replace" : "popup");
    }
}

TEST_F(CaptureFixture, HugeClipboardKeepsItsTextOnly) {
    h.platform.clipboard = {{testing::kFormatText, testing::textBytes(u"mine")},
                            {testing::kFormatDib, "pixels"}};
    // Only the reported size is large, so no such block has to be allocated. The text takes 10
    // bytes, four characters and a terminator at two bytes each, which puts the total 10 bytes
    // over the limit: 67108864+10=67108874.
    h.platform.reportedSize[testing::kFormatDib.id] = DesktopAgent::kMaxSavedClipboardBytes;
    h.platform.app.selection = u"word";
    h.platform.userHotkey(2);
    h.platform.advance(1000);
    EXPECT_TRUE(h.has("log clipboard saved as text only (67108874 bytes)"));
    // The two entries left are the text and the marker; the picture is dropped.
    ASSERT_EQ(h.platform.clipboard.size(), 2u);
    EXPECT_EQ(h.platform.clipboardTextNow(), u"mine");
}

TEST_F(CaptureFixture, EmptyUserClipboardComesBackEmptyWithMarker) {
    h.platform.clipboard.clear();
    h.platform.app.selection = u"word";
    h.platform.userHotkey(2);
    h.platform.advance(1000);
    // An empty clipboard is a state to restore like any other: the copied "word" must be gone,
    // leaving just the marker.
    ASSERT_EQ(h.platform.clipboard.size(), 1u);
    EXPECT_EQ(h.platform.clipboard[0].first, testing::kFormatMarker);
}

}  // namespace
}  // namespace quillara::desktop
