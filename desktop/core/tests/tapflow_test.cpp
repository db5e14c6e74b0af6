// The tap flow on the scripted desktop: the selection button after a drag or a double-click, the
// hover button over text (read through accessibility or selected by a triple-click), the typing
// button after a pause, the buttons' press/hover/click behaviour and the language of their texts.
#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/core/hooks.h"
#include "desktop/core/testing/agentharness.h"
#include "desktop/core/text.h"

namespace quillara::desktop {
namespace {

using testing::AgentHarness;
using testing::FakeElement;
using testing::FakePlatform;

// Scripts mouse, keyboard and clock on a fake platform and checks which overlays the agent shows,
// where, and when they go. Input reaches the agent through the platform, translations come from
// scripted answers with a delay, and effects are read back from the transcript. Time moves only
// through advance(), so limits can be tested to the millisecond. Settings the agent reads at its
// start, such as a failing hook, go in before start(). Loops that need a clean agent build their
// own harness or stop and restart the shared one.
struct TapFixture : ::testing::Test {
    AgentHarness h;
    void start(int dpi = 96) {
        // The DPI is set before the agent starts, and the language is set to English after it,
        // because the expected labels and the widths measured from them depend on both.
        h.platform.monitors[0].dpi = dpi;
        h.start();
        h.call("setLang", channels::Map{{"lang", channels::Value("en")}});
    }
    void click(Point p) {
        h.platform.userDown(p);
        h.platform.userUp(p);
    }
    void drag(Point from, Point to) {
        h.platform.userDown(from);
        h.platform.userMove(to);
        h.platform.userUp(to);
    }
    // Moves the pointer and lets 60 ms pass, which is long enough for the agent to treat it as
    // resting.
    void rest(Point p) {
        h.platform.userMove(p);
        h.platform.advance(60);
    }
    void type(const std::string& keys) {
        // Turns lower-case letters into virtual key codes, which match the capitals: 'h' is 0x68 -
        // 0x61 + 0x41 = 0x48. Other characters go through unchanged.
        for (char c : keys) h.platform.userKey(c >= 'a' && c <= 'z' ? c - 'a' + 0x41 : c);
    }
};

TEST_F(TapFixture, DragLengthAgainstTheScaledThreshold) {
    // The drag must be longer than the threshold, not equal to it: 12 px at 96 DPI, doubled to 24
    // px at 192 DPI.
    const struct {
        int dpi;
        int length;
        bool shown;
    } cases[] = {{96, 12, false}, {96, 13, true}, {192, 24, false}, {192, 25, true}};
    for (const auto& c : cases) {
        AgentHarness fresh;
        fresh.platform.monitors[0].dpi = c.dpi;
        fresh.start();
        fresh.platform.userDown({400, 300});
        fresh.platform.advance(100);
        fresh.platform.userUp({400 + c.length, 300});
        EXPECT_EQ(fresh.agent->selectionButton().visible(), c.shown)
            << c.dpi << " dpi, " << c.length << " px";
    }
}

TEST_F(TapFixture, SelectionButtonAfterDragGoesAwayAfter2500ms) {
    start();
    // The button opens 8 px right of and 12 px below the release point, so 600,300 gives 608,312.
    // Its width is 28 px plus 9 letters of 7 px, which is 91.
    drag({400, 300}, {600, 300});
    const size_t at = h.mark();
    EXPECT_EQ(h.platform.transcript.back().line(),
              "show SelectionButton \"Translate\" at 608,312 size 91x28");
    // No time passes between the drag and this line, so 2499 ms is the last moment the button may
    // still be up and the next millisecond must hide it.
    h.platform.advance(2499);
    EXPECT_TRUE(h.agent->selectionButton().visible());
    h.platform.advance(1);
    EXPECT_EQ(h.since(at), std::vector<std::string>{"hide SelectionButton"});
}

TEST_F(TapFixture, ClickCounting) {
    start();
    // Exactly two clicks select a word and bring the button. With a third click 100 ms later the
    // button must be gone again.
    const struct {
        int clicks;
        bool shown;
    } cases[] = {{1, false}, {2, true}, {3, false}};
    for (const auto& c : cases) {
        h.platform.advance(1000);  // far from the last click
        for (int i = 0; i < c.clicks; ++i) {
            click({700 + (i == 2 ? 1 : 0), 500});  // within the double-click rectangle
            h.platform.advance(100);
        }
        EXPECT_EQ(h.agent->selectionButton().visible(), c.shown) << c.clicks;
        // Takes away the button left by the two-click case, so the next case does not begin with
        // it on screen.
        h.agent->selectionButton().hide();
    }
    // Two clicks too slow or too far apart are two single clicks.
    h.platform.advance(1000);
    click({700, 500});
    // One millisecond beyond the 500 ms double-click time, so the second click starts a new count.
    h.platform.advance(501);
    click({700, 500});
    EXPECT_FALSE(h.agent->selectionButton().visible());
    h.platform.advance(1000);
    click({700, 500});
    // No time passes between these two clicks, so only the distance of 3 px keeps them apart; the
    // 1 px shift in the loop above still counted as the same place.
    click({703, 500});
    EXPECT_FALSE(h.agent->selectionButton().visible());
}

TEST_F(TapFixture, SelectionButtonClickTranslatesTheSelectionAtItsAnchor) {
    start();
    // Puts the user's own text on the clipboard first. Fetching the selection goes through the
    // clipboard, and the check further down shows that this text is back afterwards.
    h.platform.userCopies(u"mine");
    h.platform.app.selection = u"selected words";
    drag({400, 300}, {600, 300});
    const auto* button = h.platform.overlay("SelectionButton");
    const Point inside{button->position.x + 5, button->position.y + 5};
    click(inside);
    h.platform.advance(100);
    EXPECT_FALSE(h.agent->selectionButton().visible());
    // The bubble is placed from the button's anchor 600,300 and not from the click at 613,317, so
    // it opens exactly where the button was.
    EXPECT_TRUE(h.has("show ResultBubble \"tr:selected words\" at 608,312 size 360x42"));
    EXPECT_EQ(h.platform.clipboardTextNow(), u"mine");
    // Clicking the bubble itself changes nothing.
    const auto* bubble = h.platform.overlay("ResultBubble");
    click({bubble->position.x + 10, bubble->position.y + 10});
    EXPECT_TRUE(h.agent->resultBubble().visible());
}

// Answers may come back in any order (a cached text answers at once): the bubble keeps showing the
// translation of the text asked for last.
TEST_F(TapFixture, LateAnswerToAnEarlierRequestDoesNotReplaceTheBubble) {
    start();
    // The first answer takes 500 ms and the second, asked for 100 ms later, takes 100 ms, so the
    // newer one arrives first. The 1000 ms wait below is long enough for both.
    h.answers[u"first"] = {testing::TranslatorAnswer::Text, u"slow answer", "", 500};
    h.answers[u"second"] = {testing::TranslatorAnswer::Text, u"quick answer", "", 100};
    h.platform.app.selection = u"first";
    h.platform.placePointer({300, 300});
    h.platform.userHotkey(2);
    h.platform.advance(100);
    h.platform.app.selection = u"second";
    h.platform.placePointer({700, 500});
    h.platform.userHotkey(2);
    h.platform.advance(1000);
    EXPECT_TRUE(h.has("show ResultBubble \"quick answer\" at 708,512 size 360x42"));
    EXPECT_FALSE(h.has("show ResultBubble \"slow answer\" at 308,312 size 360x42"));
    EXPECT_EQ(h.agent->resultBubble().text(), u"quick answer");
    EXPECT_EQ(h.agent->resultBubble().anchor(), (Point{700, 500}));
}

// The bubble grows with the translation as it arrives (grey until the answer), only for the latest
// request; a dismissed bubble or a new shortcut press stops the translation still arriving.
TEST_F(TapFixture, TheBubbleShowsTheTranslationAsItArrivesAndStopsItWhenNotWanted) {
    start();
    h.answers[u"first"] = {testing::TranslatorAnswer::Text, u"Hello there, friend", "", 500};
    h.platform.app.selection = u"first";
    h.platform.placePointer({300, 300});
    h.platform.userHotkey(2);
    h.platform.advance(100);
    ASSERT_TRUE(h.has(R"(translate translate {"origin":"shortcut2","stream":1,"text":"first"})"));
    struct Partial {
        int request;
        const char* text;
        bool shown;
    };
    // A partial text is shown only if it carries the number of the running request, which is 1
    // here as in the stream field above, and is not empty. Otherwise the bubble keeps what it had.
    // Either way it stays pending, because only the final answer ends the wait.
    const Partial partials[] = {
        {1, "Hello", true},
        {1, "Hello there,", true},
        {7, "from another request", false},
        {1, "", false},
    };
    for (const Partial& p : partials) {
        const std::u16string before = h.agent->resultBubble().text();
        h.call("partialTranslation",
               channels::Map{{"request", channels::Value(p.request)}, {"text", channels::Value(p.text)}});
        EXPECT_EQ(h.agent->resultBubble().text(), p.shown ? fromUtf8(p.text) : before) << p.text;
        EXPECT_TRUE(h.agent->resultBubble().pending()) << p.text;
    }
    h.platform.advance(500);
    EXPECT_EQ(h.agent->resultBubble().text(), u"Hello there, friend");
    EXPECT_FALSE(h.agent->resultBubble().pending());
    // Once answered, a late partial text changes nothing, and dismissing stops nothing.
    h.call("partialTranslation",
           channels::Map{{"request", channels::Value(1)}, {"text", channels::Value("Hel")}});
    EXPECT_EQ(h.agent->resultBubble().text(), u"Hello there, friend");
    size_t at = h.mark();
    // This press outside the bubble comes after the answer, so there is no translation left to
    // cancel.
    h.platform.userDown({50, 50});
    EXPECT_FALSE(h.has("translate cancel null", at));

    // Dismissed while arriving: stopped, and its answer is not shown.
    h.platform.userUp({50, 50});
    h.platform.advance(1000);
    h.platform.userHotkey(2);
    h.platform.advance(100);
    at = h.mark();
    // The same press 100 ms into a 500 ms translation must both hide the bubble and send the
    // cancel.
    h.platform.userDown({50, 50});
    EXPECT_TRUE(h.has("translate cancel null", at));
    EXPECT_FALSE(h.agent->resultBubble().visible());
    h.platform.userUp({50, 50});
    // Runs past the moment the answer was due, to show that a late answer does not bring the
    // dismissed bubble back.
    h.platform.advance(1000);
    EXPECT_FALSE(h.agent->resultBubble().visible());

    // A new press while the bubble's translation arrives stops it before the new one is asked.
    h.platform.userHotkey(2);
    h.platform.advance(100);
    at = h.mark();
    h.platform.userHotkey(2);
    h.platform.advance(100);
    const auto lines = h.since(at);
    const auto cancel = std::find(lines.begin(), lines.end(), "translate cancel null");
    // The stream number counts the presses in this test: 1 was answered, 2 was dismissed, 3 is the
    // one stopped here, and 4 is the press that replaces it.
    const auto next = std::find(lines.begin(), lines.end(),
                                R"(translate translate {"origin":"shortcut2","stream":4,"text":"first"})");
    EXPECT_NE(cancel, lines.end());
    EXPECT_LT(cancel, next);
}

TEST_F(TapFixture, ButtonPressMoveOutReleaseRunsNothingAndHoverLightens) {
    start();
    drag({400, 300}, {600, 300});
    const auto* button = h.platform.overlay("SelectionButton");
    const Point inside{button->position.x + 5, button->position.y + 5};
    const size_t at = h.mark();
    h.platform.userMove(inside);
    EXPECT_TRUE(h.agent->selectionButton().hovered());
    EXPECT_EQ(h.platform.transcript.back().fill, "#335296");
    h.platform.userDown(inside);
    // Leaving the button while it is held drops the pressed state and restores the normal colour,
    // so the release outside has nothing to run.
    h.platform.userMove({50, 50});
    EXPECT_FALSE(h.agent->selectionButton().pressed());
    EXPECT_EQ(h.platform.transcript.back().fill, "#27407a");
    h.platform.userUp({50, 50});
    h.platform.advance(100);
    // Fetching the selection would send Ctrl+C to the application and leave a "keys" line, so the
    // absence of such a line shows that the click did not run.
    for (const auto& line : h.since(at)) EXPECT_EQ(line.find("keys"), std::string::npos) << line;
}

TEST_F(TapFixture, HoverButtonRestsAndMoves) {
    h.platform.textCursor = true;
    start();
    rest({500, 500});
    EXPECT_EQ(h.platform.transcript.back().line(), "show HoverButton \"Translate\" at 508,512 size 91x28");
    const size_t at = h.mark();
    rest({550, 500});  // 50 px: the button stays where it is
    EXPECT_TRUE(h.since(at).empty());
    // The distance is measured from the anchor at x 500, not from the last resting place. The
    // pointer moved only 20 px from 550, yet 570 is far enough from 500 to move the button.
    rest({570, 500});  // 70 px from its anchor: hidden, shown again at the new resting place
    EXPECT_EQ(h.since(at), (std::vector<std::string>{
                               "hide HoverButton", "show HoverButton \"Translate\" at 578,512 size 91x28"}));
}

// The conditions are changed one after another on the same agent, and each check must fail for one
// reason only. That is why the cursor is set right before the field test, the focus is cleared
// before the window test, and the window is set back before the button test. Each rest is at a new
// place, so the agent looks again.
TEST_F(TapFixture, HoverNeedsTheTextCursorAndAnotherField) {
    start();
    rest({500, 500});
    EXPECT_FALSE(h.agent->hoverButton().visible()) << "arrow cursor";
    h.platform.textCursor = true;
    auto field = std::make_shared<FakeElement>();
    field->id = "edit";
    h.platform.elementAtPointer = field;
    h.platform.focused = field;
    rest({520, 500});
    EXPECT_FALSE(h.agent->hoverButton().visible()) << "the focused field";
    h.platform.underPointer = FakePlatform::Window::Main;
    h.platform.focused.reset();
    rest({540, 500});
    EXPECT_FALSE(h.agent->hoverButton().visible()) << "our own window";
    h.platform.underPointer = FakePlatform::Window::App;
    // 0x01 is the virtual key code of the left mouse button.
    h.platform.keysHeld.insert(0x01);
    rest({560, 500});
    EXPECT_FALSE(h.agent->hoverButton().visible()) << "left button down";
}

TEST_F(TapFixture, HoverTextThroughAccessibility) {
    auto paragraph = std::make_shared<FakeElement>();
    paragraph->textPattern = true;
    paragraph->paragraph = u"  A paragraph of a web page.\n";
    // The link has no text of its own, so the reader has to climb to its parent to find the
    // paragraph.
    auto link = std::make_shared<FakeElement>();
    link->parent = paragraph;
    auto label = std::make_shared<FakeElement>();
    label->controlType = 50020;
    label->name = u"Static label";
    auto valueField = std::make_shared<FakeElement>();
    valueField->value = u"field value";
    auto empty = std::make_shared<FakeElement>();
    // The logged length is that of the trimmed text: the paragraph loses two leading spaces and
    // its line end, which leaves 26 units.
    const struct {
        const char* name;
        std::shared_ptr<FakeElement> element;
        std::string expected;  // the log line
        std::string bubble;    // the translated text shown, or "" for the triple-click path
    } cases[] = {
        {"text pattern on a parent", link, "log hover text via uia len=26", "tr:A paragraph of a web page."},
        {"static label", label, "log hover text via uia len=12", "tr:Static label"},
        {"value", valueField, "log hover text via uia len=11", "tr:field value"},
        {"nothing readable", empty, "log hover text via triple-click", ""},
    };
    for (const auto& c : cases) {
        AgentHarness fresh;
        fresh.platform.textCursor = true;
        fresh.platform.elementAtPointer = c.element;
        // Set for all cases, so that a wrong turn to the triple-click would show up as
        // "tr:selected paragraph" in the bubble.
        fresh.platform.app.tripleClickSelects = u"selected paragraph";
        fresh.start();
        fresh.platform.userMove({500, 500});
        fresh.platform.advance(60);
        const auto* button = fresh.platform.overlay("HoverButton");
        ASSERT_TRUE(button && button->visible) << c.name;
        const size_t at = fresh.mark();
        const Point inside{button->position.x + 3, button->position.y + 3};
        fresh.platform.userDown(inside);
        fresh.platform.userUp(inside);
        fresh.platform.advance(500);
        const auto lines = fresh.since(at);
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.expected), lines.end()) << c.name;
        if (!c.bubble.empty()) {
            EXPECT_EQ(fresh.platform.transcript.back().texts, std::vector<std::string>{c.bubble}) << c.name;
            // 508,512 is the resting point 500,500 plus the usual offset, so the click on the
            // button does not move the bubble.
            EXPECT_EQ(fresh.platform.transcript.back().position, (Point{508, 512})) << c.name;
        } else {
            // The triple-click goes to the place where the pointer rested, not to the button that
            // was clicked, and the text it selects is then copied with Ctrl+C.
            EXPECT_NE(std::find(lines.begin(), lines.end(), "mouse triple-click at 500,500"), lines.end());
            EXPECT_NE(std::find(lines.begin(), lines.end(), "keys Ctrl+C"), lines.end());
            EXPECT_EQ(fresh.platform.transcript.back().texts,
                      std::vector<std::string>{"tr:selected paragraph"});
        }
    }
}

TEST_F(TapFixture, LongParagraphsGoToTheTripleClick) {
    // The limit of 2000 units applies after trimming: 2002 units with two trailing spaces pass,
    // while 2001 letters are refused rather than cut. Text made only of white space, the
    // ideographic space U+3000 included, counts as no text.
    EXPECT_EQ(cleanText(std::u16string(2000, u'x') + u"  "), std::u16string(2000, u'x'));
    EXPECT_EQ(cleanText(std::u16string(2001, u'x')), std::nullopt);
    EXPECT_EQ(cleanText(u" \u3000\t\r\n"), std::nullopt);
    auto element = std::make_shared<FakeElement>();
    element->value = std::u16string(2001, u'x');
    h.platform.elementAtPointer = element;
    start();
    EXPECT_EQ(h.agent->uiaTextAt({10, 10}), std::nullopt);
    h.agent->hoverTranslate({10, 10});
    EXPECT_TRUE(h.has("log hover text via triple-click"));
    // Without accessibility every hover text is selected by a triple-click.
    AgentHarness bare;
    bare.platform.accessibilityWorks = false;
    bare.platform.elementAtPointer = element;
    bare.start();
    const auto bareLines = bare.platform.lines();
    EXPECT_NE(std::find(bareLines.begin(), bareLines.end(), "log uia unavailable"), bareLines.end());
    // Short enough to be accepted, so the missing result can only come from accessibility being
    // unavailable and not from the length limit.
    element->value = u"short";
    EXPECT_EQ(bare.agent->uiaTextAt({10, 10}), std::nullopt);
}

TEST_F(TapFixture, ParagraphLongerThan2000UnitsIsNotCutShort) {
    auto paragraph = std::make_shared<FakeElement>();
    paragraph->textPattern = true;
    h.platform.elementAtPointer = paragraph;
    start();
    // Cutting at 2001 units before trimming would pass wrong texts. A space and 2000 letters trim
    // to 2000 although one more letter follows, and 1990 letters with 11 spaces trim to 1990
    // although a "z" comes later. In the last row the raw text has 2047 units, but only white
    // space is lost, so it is taken.
    const struct {
        std::u16string text;
        std::optional<size_t> taken;  // length of the text read through accessibility
    } cases[] = {
        {std::u16string(2000, u'x') + u"\r\n", 2000},  // a full paragraph with its line end
        {u"\r\n" + std::u16string(1999, u'x'), 1999},
        {std::u16string(2001, u'x'), std::nullopt},  // goes to the triple-click
        // Longer than 2000 after trimming, but the first 2001 units trim to 2000 or fewer: the part
        // read is not the whole paragraph, so it is not taken.
        {u" " + std::u16string(2001, u'x') + u" ", std::nullopt},
        {std::u16string(2000, u'x') + u" yyy", std::nullopt},
        {std::u16string(1990, u'x') + std::u16string(100, u' ') + u"z", std::nullopt},
        {std::u16string(100000, u'x'), std::nullopt},
        {std::u16string(40, u'\n') + std::u16string(2000, u'x') + std::u16string(7, u' '), 2000},
    };
    for (const auto& c : cases) {
        // The same element gets a new text for each case while the agent keeps running, so the
        // text has to be read anew on each call.
        paragraph->paragraph = c.text;
        const auto text = h.agent->uiaTextAt({10, 10});
        EXPECT_EQ(text ? std::optional<size_t>(text->size()) : std::nullopt, c.taken) << c.text.size();
    }
}

TEST_F(TapFixture, TypingPauseShowsTheTypingButtonAtTheFieldsCorner) {
    auto field = std::make_shared<FakeElement>();
    field->bounds = Rect{100, 600, 700, 640};
    h.platform.focused = field;
    start();
    const long begin = h.platform.now();
    type("hello");
    EXPECT_EQ(h.platform.lines().back(), "log typing started");
    // One millisecond short of the 1.5 s pause, counted from the last key.
    h.platform.advance(1499);
    EXPECT_FALSE(h.agent->typingButton().visible());
    h.platform.advance(1);
    // The button: "Translate" (9 x 7) + hint "Ctrl+J" (6 x 6) + 28 + 8 = 135 wide, right end at
    // the field's right edge less 12, above the field's top edge.
    EXPECT_EQ(h.platform.transcript.back().line(),
              "show TypingButton \"Translate\" \"Ctrl+J\" at 561,566 size 135x28");
    // The anchor is the field's right edge less 12 and the button's width: 700 - 12 - 135 = 553,
    // at the field's top edge 600. The button itself opens 8 px further right, at 561, and its top
    // is 600 - 28 - 6 = 566.
    EXPECT_TRUE(h.has("log typeButton at 553,600"));
    EXPECT_EQ(static_cast<long>(h.platform.transcript.back().time) - begin, 1500);
    // A key hides it; it comes back 1.5 s after the last key.
    type("a");
    EXPECT_FALSE(h.agent->typingButton().visible());
    h.platform.advance(1500);
    EXPECT_TRUE(h.agent->typingButton().visible());
    // The typing button replaces the field's text.
    h.platform.userCopies(u"mine");
    const auto* button = h.platform.overlay("TypingButton");
    const Point inside{button->position.x + 3, button->position.y + 3};
    h.platform.userDown(inside);
    h.platform.userUp(inside);
    h.platform.advance(1000);
    // The keys typed so far, "hello" and then "a", make up the field's text, and the translation
    // replaces all of it. The clipboard again holds what the user had copied.
    EXPECT_EQ(h.platform.app.text, u"tr:helloa");
    EXPECT_EQ(h.platform.clipboardTextNow(), u"mine");
    EXPECT_FALSE(h.agent->typing());
}

TEST_F(TapFixture, TypingThatShowsNothing) {
    // The actions take the fixture and not just the harness because they use its type() and
    // click() helpers.
    const struct {
        const char* name;
        std::function<void(TapFixture&)> act;
    } cases[] = {
        {"Enter before the pause",
         [](TapFixture& f) {
             f.type("hi");
             f.h.platform.userKey(0x0D);
         }},
        {"Ctrl+S alone",
         [](TapFixture& f) {
             f.h.platform.keysHeld = {0x11};
             f.h.platform.userKey(0x53);
             f.h.platform.keysHeld.clear();
         }},
        {"main window in front",
         [](TapFixture& f) {
             f.h.platform.foreground = FakePlatform::Window::Main;
             f.type("hi");
         }},
        {"click after typing",
         [](TapFixture& f) {
             f.type("hi");
             f.click({10, 10});
         }},
    };
    for (const auto& c : cases) {
        // Restarts the agent so that no typing state carries over from the case before. In the
        // first round stop() runs before any start, so it must accept that. The foreground window
        // is set back because one of the cases changes it.
        h.stop();
        h.platform.foreground = FakePlatform::Window::App;
        start();
        c.act(*this);
        // Twice the 1.5 s pause, so a button that was merely late would also be caught.
        h.platform.advance(3000);
        EXPECT_FALSE(h.agent->typingButton().visible()) << c.name;
    }
}

TEST_F(TapFixture, TypingButtonWithoutAccessibleFieldUsesTheCaretOrThePointer) {
    start();
    // With no focused element to ask, the caret's top-left corner is used, and only when there is
    // no caret either does the pointer's place serve.
    h.platform.caret = Rect{300, 200, 302, 218};
    type("x");
    h.platform.advance(1500);
    EXPECT_TRUE(h.has("log typeButton at 300,200"));
    h.platform.caret.reset();
    h.platform.placePointer({800, 800});
    type("y");
    h.platform.advance(1500);
    EXPECT_TRUE(h.has("log typeButton at mouse"));
    EXPECT_EQ(h.agent->typingButton().anchor(), (Point{800, 800}));
}

TEST_F(TapFixture, SetLangRelabels) {
    start();
    h.call("setLang", channels::Map{{"lang", channels::Value("ja")}});
    h.platform.app.selection = u"text";
    drag({400, 300}, {600, 300});
    EXPECT_EQ(h.platform.transcript.back().texts, std::vector<std::string>{"翻訳"});
    // The 500 ms delay keeps the translation running at the 100 ms mark, so the bubble still shows
    // its waiting text in the chosen language.
    h.answers[u"text"] = {testing::TranslatorAnswer::Text, u"テキスト", "", 500};
    h.platform.userHotkey(2);
    h.platform.advance(100);
    EXPECT_EQ(h.platform.overlay("ResultBubble")->texts, std::vector<std::string>{"翻訳中…"});
    h.call("setLang", channels::Map{{"lang", channels::Value("ko")}});
    // Buttons that are not on screen take the new label at once, without having to be shown first.
    EXPECT_EQ(h.agent->typingButton().text(), u"번역하기");
    EXPECT_EQ(h.agent->hoverButton().text(), u"번역 보기");
}

// A button shown before the language changes keeps its texts (and the size measured for them) when
// the pointer moving onto it redraws it; the new label comes with its next show.
TEST_F(TapFixture, RelabelWhileShownAppliesAtTheNextShow) {
    start();
    drag({400, 300}, {600, 300});
    const auto* button = h.platform.overlay("SelectionButton");
    ASSERT_EQ(button->texts, std::vector<std::string>{"Translate"});
    h.call("setLang", channels::Map{{"lang", channels::Value("ko")}});
    h.platform.userMove({button->position.x + 5, button->position.y + 5});
    ASSERT_TRUE(h.agent->selectionButton().hovered());
    EXPECT_EQ(h.platform.transcript.back().kind, "redraw");
    EXPECT_EQ(h.platform.transcript.back().texts, std::vector<std::string>{"Translate"});
    // Still the width measured for the English label, 28 + 9 x 7 = 91, so the text drawn and the
    // window around it keep matching.
    EXPECT_EQ(h.agent->selectionButton().size(), (Size{91, 28}));
    h.platform.userDown({50, 50});
    drag({400, 300}, {600, 300});
    EXPECT_EQ(h.platform.overlay("SelectionButton")->texts, std::vector<std::string>{"번역"});
}

TEST_F(TapFixture, FailedTranslationShowsTheFailureText) {
    h.translator = false;  // the application logic has not installed its handler yet
    start();
    h.platform.app.selection = u"text";
    h.platform.userHotkey(2);
    h.platform.advance(100);
    EXPECT_EQ(h.platform.transcript.back().texts, std::vector<std::string>{"Couldn't translate"});
}

TEST(HookFilters, CoalesceMovesDropInjectedInputAndPassModifiers) {
    // The waiting-move flag is shared state outside any agent, so it is cleared first; a move left
    // over from another test would make the first check fail.
    clearPointerMoved();
    EXPECT_TRUE(hookMouse(HookMouse::Move, {1, 2}, false).post);
    EXPECT_FALSE(hookMouse(HookMouse::Move, {3, 4}, false).post) << "one move notice waits at a time";
    clearPointerMoved();
    EXPECT_TRUE(hookMouse(HookMouse::Move, {5, 6}, false).post);
    clearPointerMoved();
    EXPECT_FALSE(hookMouse(HookMouse::LeftDown, {1, 2}, true).post);
    EXPECT_FALSE(hookKey(0x41, false, true).post);
    // A monitor left of the main one gives negative coordinates, so the sign must survive packing
    // the point into a message parameter. The y value is 70000 - 65536 = 4464.
    const HookPost down = hookMouse(HookMouse::RightDown, {-5, 70000 - 65536}, false);
    EXPECT_EQ(down.message, kMsgMouseDown);
    EXPECT_EQ(down.wParam, kMouseRightDown);
    EXPECT_EQ(unpackPoint(down.lParam), (Point{-5, 70000 - 65536}));
    EXPECT_EQ(hookKey(0x41, true, false).lParam, 1);
    // Shift, Ctrl, Alt, Caps Lock, the Windows keys and the sided variants do not end a shortcut
    // recording by themselves. They reach the recorder as the mask that comes with the next
    // ordinary key, as with 0x4A (J) below.
    for (int32_t modifier : {0x10, 0x11, 0x12, 0x14, 0x5B, 0x5C, 0xA0, 0xA5})
        EXPECT_FALSE(recordHookKey(modifier, kModCtrl).post) << modifier;
    const HookPost key = recordHookKey(0x4A, kModCtrl | kModShift);
    EXPECT_EQ(key.message, kMsgRecordKey);
    EXPECT_EQ(key.lParam, kModCtrl | kModShift);
}

TEST_F(TapFixture, WithoutTheMouseHookNoSelectionButton) {
    // Set before the start, because that is when the hooks are installed and the failure is
    // logged.
    h.platform.hookMouseWorks = false;
    start();
    EXPECT_TRUE(h.has("log hooks failed 5"));
    drag({400, 300}, {600, 300});
    EXPECT_FALSE(h.agent->selectionButton().visible());
    h.platform.app.selection = u"still works";
    h.platform.userHotkey(2);
    h.platform.advance(100);
    EXPECT_TRUE(h.agent->resultBubble().visible()) << "the shortcuts keep working";
}

TEST_F(TapFixture, TearDownWhileATranslationRuns) {
    start();
    h.platform.app.text = u"typed";
    h.answers[u"typed"] = {testing::TranslatorAnswer::Text, u"done", "", 500};
    h.platform.userHotkey(1);
    h.platform.advance(100);
    ASSERT_TRUE(h.agent->busy());
    h.stop();
    // Marked after stop(), so the lines of the shutdown itself do not count. The answer due at 500
    // ms falls inside the wait that follows and must leave neither a transcript line nor a change
    // in the field.
    const size_t at = h.mark();
    h.platform.advance(1000);  // the reply arrives for an agent that is gone
    EXPECT_TRUE(h.since(at).empty());
    EXPECT_EQ(h.platform.app.text, u"typed");
}

TEST_F(TapFixture, OverlayGeometry) {
    // Buttons are 28 px high at 96 DPI and 42 at 144; the bubble is [360] wide and grows with the
    // wrapped text; both keep [4] inside the work area and open above the anchor near the bottom.
    h.platform.monitors = {{{0, 0, 1000, 800}, Rect{0, 0, 1000, 760}, 96},
                           {{1000, 0, 2000, 800}, Rect{1000, 0, 2000, 760}, 144}};
    start();
    OverlayWindow& button = h.agent->selectionButton();
    button.showButton({100, 100}, true, true);
    EXPECT_EQ(button.size(), (Size{91, 28}));
    // The anchor lies on the second monitor, so the scale comes from its 144 DPI: 144 / 96 = 1.5.
    button.showButton({1100, 100}, true, true);
    EXPECT_EQ(button.scale(), 1.5);
    EXPECT_EQ(button.size(), (Size{42 + 95, 42}));  // [28] + 9 x 7 x 1.5 rounded
    // Unshifted, the button would run from 998 to 1089, across into the second monitor. It is held
    // on the anchor's own monitor with its right end at 996.
    button.showButton({990, 100}, true, true);
    EXPECT_EQ(button.position().x + button.size().width, 1000 - 4);
    OverlayWindow& bubble = h.agent->resultBubble();
    bubble.showText(u"short", {100, 100}, false);
    EXPECT_EQ(bubble.size(), (Size{360, 42}));
    bubble.showText(std::u16string(100, u'w'), {100, 100}, false);  // 800 px of text: 3 lines of 18
    EXPECT_EQ(bubble.size(), (Size{360, 24 + 54}));
    // Opening below would put the bubble at 762 to 804, past the work area's limit of 760 - 4 =
    // 756, so it goes above the anchor with a gap of 16 px, at 692.
    bubble.showText(u"short", {100, 750}, false);
    EXPECT_EQ(bubble.position().y, 750 - 42 - 16);
}

}  // namespace
}  // namespace quillara::desktop
