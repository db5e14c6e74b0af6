// The result bubble on the scripted desktop: closing it (Esc, a click elsewhere) for good, its copy
// control, a translation taller than the work area, and the typing button leaving when another
// window comes to the front or going below the caret at the top of the application's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "desktop/core/testing/agentharness.h"

namespace quillara::desktop {
namespace {

using testing::AgentHarness;
using testing::FakePlatform;
using testing::TranslatorAnswer;

constexpr int32_t kEsc = 0x1B;

struct BubbleFixture : ::testing::Test {
    AgentHarness h;
    void start() {
        h.platform.userCopies(u"mine");
        h.start();
        h.call("setLang", channels::Map{{"lang", channels::Value("en")}});
    }
    void click(Point p) {
        h.platform.userDown(p);
        h.platform.userUp(p);
    }
    // Shortcut 2 over `selection` with the pointer at `at`.
    void translate(const std::u16string& selection, Point at = {300, 400}) {
        h.platform.app.selection = selection;
        h.platform.placePointer(at);
        h.platform.userHotkey(2);
    }
    // A point on the bubble's copy control (top right corner).
    Point copyControl() const {
        const auto* b = h.platform.overlay("ResultBubble");
        return {b->position.x + b->size.width - 10, b->position.y + 16};
    }
    bool has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// However the user closes a bubble that still waits for its answer, the late answer shows nothing
// (the application logic still gets and finishes the request).
TEST_F(BubbleFixture, ADismissedRequestShowsNothingWhenItsAnswerArrives) {
    const struct {
        const char* how;
        std::function<void(BubbleFixture&)> dismiss;
    } cases[] = {
        {"a click elsewhere",
         [](BubbleFixture& f) {
             f.click({50, 50});
         }},
        {"Esc", [](BubbleFixture& f) { f.h.platform.userKey(kEsc); }},
    };
    start();
    h.answers[u"slow"] = {TranslatorAnswer::Text, u"late answer", "", 800};
    for (const auto& c : cases) {
        translate(u"slow");
        h.platform.advance(100);
        ASSERT_EQ(h.agent->resultBubble().text(), u"Translating\u2026") << c.how;
        c.dismiss(*this);
        EXPECT_FALSE(h.agent->resultBubble().visible()) << c.how;
        const size_t at = h.mark();
        h.platform.advance(2000);
        EXPECT_EQ(h.since(at), std::vector<std::string>{}) << c.how;
        EXPECT_FALSE(h.agent->resultBubble().visible()) << c.how;
    }
    // A request made after the dismissal still shows its answer.
    translate(u"slow");
    h.platform.advance(1000);
    EXPECT_EQ(h.agent->resultBubble().text(), u"late answer");
}

TEST_F(BubbleFixture, EscClosesTheBubbleAndOnlyThePlainKeyDoes) {
    start();
    translate(u"Hello");
    h.platform.advance(100);
    ASSERT_TRUE(h.agent->resultBubble().visible());
    h.platform.keysHeld = {0x11};  // Ctrl+Esc is another command
    h.platform.userKey(kEsc);
    h.platform.keysHeld.clear();
    EXPECT_TRUE(h.agent->resultBubble().visible());
    h.platform.userKey(0x41);  // typing goes on under the bubble
    EXPECT_TRUE(h.agent->resultBubble().visible());
    const size_t at = h.mark();
    h.platform.userKey(kEsc);
    EXPECT_EQ(h.since(at), std::vector<std::string>{"hide ResultBubble"});
    // With the main window in front too.
    translate(u"Hello");
    h.platform.advance(100);
    h.platform.foreground = FakePlatform::Window::Main;
    h.platform.userKey(kEsc);
    EXPECT_FALSE(h.agent->resultBubble().visible());
}

TEST_F(BubbleFixture, TheCopyControlCopiesTheTranslationWithTheHistoryMarker) {
    start();
    translate(u"Hello");
    h.platform.advance(100);
    ASSERT_TRUE(h.agent->resultBubble().copyable());
    // A click on the text is not a copy.
    const auto* bubble = h.platform.overlay("ResultBubble");
    click({bubble->position.x + 60, bubble->position.y + 20});
    EXPECT_EQ(h.platform.clipboardTextNow(), u"mine");
    // The pointer on the control lights it up; off it, the light goes.
    size_t at = h.mark();
    const std::vector<uint8_t> unlit = bubble->bitmap.pixels;
    h.platform.userMove(copyControl());
    EXPECT_NE(bubble->bitmap.pixels, unlit);
    h.platform.userMove({bubble->position.x + 60, bubble->position.y + 20});
    EXPECT_EQ(bubble->bitmap.pixels, unlit);
    EXPECT_EQ(h.since(at), (std::vector<std::string>{
                               "redraw ResultBubble \"tr:Hello\" at 308,412 size 360x42 fill #ffffff",
                               "redraw ResultBubble \"tr:Hello\" at 308,412 size 360x42 fill #ffffff"}));
    at = h.mark();
    click(copyControl());
    const auto lines = h.since(at);
    EXPECT_TRUE(has(lines, "clipboard text \"tr:Hello\", marker")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(has(lines, "log copy: bubble len=8"));
    EXPECT_EQ(h.platform.clipboardTextNow(), u"tr:Hello");
    EXPECT_TRUE(h.agent->resultBubble().visible()) << "copying keeps the bubble";
    EXPECT_EQ(h.platform.transcript.back().kind, "redraw") << "the control shows the copy was made";
    // Pressing on the control, moving off and letting go copies nothing.
    h.platform.userCopies(u"mine again");
    h.platform.userDown(copyControl());
    h.platform.userUp({bubble->position.x + 60, bubble->position.y + 20});
    EXPECT_EQ(h.platform.clipboardTextNow(), u"mine again");
}

// Only a translation can be copied: not the "translating" notice nor the failure text; and a copy
// that cannot get the clipboard says so instead of claiming it worked.
TEST_F(BubbleFixture, WhatTheCopyControlRefuses) {
    start();
    h.answers[u"slow"] = {TranslatorAnswer::Text, u"done", "", 500};
    h.answers[u"broken"] = {TranslatorAnswer::Error, u"", "engine", 0};
    translate(u"slow");
    h.platform.advance(100);
    EXPECT_FALSE(h.agent->resultBubble().copyable());
    click(copyControl());
    EXPECT_EQ(h.platform.clipboardTextNow(), u"mine");
    h.platform.advance(1000);
    EXPECT_TRUE(h.agent->resultBubble().copyable());
    h.platform.clipboardLockedTries = 10;
    size_t at = h.mark();
    click(copyControl());
    EXPECT_EQ(h.since(at),
              (std::vector<std::string>{"redraw ResultBubble \"done\" at 308,412 size 360x42 fill #ffffff",
                                        "log copy: clipboard busy", "beep"}))
        << "the pointer on the control lights it, the click fails aloud";
    EXPECT_EQ(h.platform.clipboardTextNow(), u"mine");
    h.platform.clipboardLockedTries = 0;
    translate(u"broken");
    h.platform.advance(100);
    ASSERT_EQ(h.agent->resultBubble().text(), u"Couldn't translate");
    EXPECT_FALSE(h.agent->resultBubble().copyable());
    at = h.mark();
    click(copyControl());
    EXPECT_EQ(h.platform.clipboardTextNow(), u"mine");
}

// A 3,000-unit answer: 39 units of 8 px to a line of the 316 px wrap, 77 lines of 18 px = 1,386 px of
// text. The bubble stops [4] inside the 1,040 px work area; the wheel scrolls the rest into view
// three lines a notch, and the copy control gives the whole text.
TEST_F(BubbleFixture, ATranslationTallerThanTheWorkAreaIsCappedAndScrolls) {
    start();
    std::u16string longText;
    while (longText.size() < 3000) longText += u"word ";
    longText.resize(3000);
    h.answers[u"long"] = {TranslatorAnswer::Text, longText, "", 0};
    translate(u"long", {300, 600});
    h.platform.advance(100);
    OverlayWindow& bubble = h.agent->resultBubble();
    ASSERT_EQ(bubble.text(), longText);
    EXPECT_EQ(bubble.size(), (Size{360, 1040 - 8}));
    EXPECT_EQ(bubble.position(), (Point{308, 4}));
    EXPECT_GT(bubble.contentHeight(), bubble.size().height);
    EXPECT_EQ(bubble.scrollOffset(), 0);
    const Point inside{400, 500};
    h.platform.userWheel(inside, 2);
    EXPECT_EQ(bubble.scrollOffset(), 2 * 3 * 18);
    EXPECT_EQ(h.platform.transcript.back().kind, "redraw");
    h.platform.userWheel(inside, 1000);
    const int32_t bottom = bubble.contentHeight() - (bubble.size().height - 24);
    EXPECT_EQ(bubble.scrollOffset(), bottom) << "stops at the end of the text";
    h.platform.userWheel(inside, -1);
    EXPECT_EQ(bubble.scrollOffset(), bottom - 54);
    h.platform.userWheel(inside, -1000);
    EXPECT_EQ(bubble.scrollOffset(), 0);
    click(copyControl());
    EXPECT_EQ(h.platform.clipboardTextNow(), longText);

    // A short bubble does not scroll; a new translation starts at the top.
    h.platform.userWheel(inside, 3);
    translate(u"short");
    h.platform.advance(100);
    EXPECT_EQ(bubble.size(), (Size{360, 42}));
    h.platform.userWheel(copyControl(), 3);
    EXPECT_EQ(bubble.scrollOffset(), 0);
}

struct TypingFixture : BubbleFixture {
    void type(const std::string& letters) {
        for (char c : letters) h.platform.userKey(c - 'a' + 0x41);
    }
};

TEST_F(TypingFixture, TheTypingButtonGoesWhenAnotherWindowComesToTheFront) {
    const struct {
        const char* name;
        FakePlatform::Window next;
    } cases[] = {{"another application", FakePlatform::Window::Other},
                 {"no window", FakePlatform::Window::None}};
    start();
    for (const auto& c : cases) {
        h.platform.foreground = FakePlatform::Window::App;
        type("hello");
        h.platform.advance(1500);
        ASSERT_TRUE(h.agent->typingButton().visible()) << c.name;
        h.platform.advance(5000);
        EXPECT_TRUE(h.agent->typingButton().visible()) << c.name << ": stays while the window is in front";
        h.platform.foreground = c.next;
        const size_t at = h.mark();
        h.platform.advance(250);
        EXPECT_EQ(h.since(at), (std::vector<std::string>{"hide TypingButton",
                                                         "log typeButton hidden: foreground changed"}))
            << c.name;
        EXPECT_FALSE(h.agent->typing()) << c.name;
        EXPECT_FALSE(h.platform.timerRunning(kTimerForegroundWatch)) << c.name;
    }
}

// The caret 20 px below the top of the application's client area leaves no room for the 28 px
// button and its 6 px gap: the button goes 12 px below the caret. Further down, or when the window
// cannot be read, it stays above.
TEST_F(TypingFixture, TheTypingButtonGoesBelowTheCaretWithoutRoomAboveInTheWindow) {
    const struct {
        const char* name;
        std::optional<Rect> client;
        std::optional<Rect> caret;  // none: the button goes by the pointer, at 300,200
        std::string log;
        Point position;
    } cases[] = {
        {"caret on the first line",
         Rect{100, 180, 900, 700},
         Rect{300, 200, 302, 218},
         "log typeButton at 300,218 below",
         {308, 230}},
        {"room above",
         Rect{100, 150, 900, 700},
         Rect{300, 200, 302, 218},
         "log typeButton at 300,200",
         {308, 166}},
        {"window unknown", std::nullopt, Rect{300, 200, 302, 218}, "log typeButton at 300,200", {308, 166}},
        {"pointer at the window's top",
         Rect{100, 180, 900, 700},
         std::nullopt,
         "log typeButton at mouse below",
         {308, 212}},
        {"pointer lower down", Rect{100, 150, 900, 700}, std::nullopt, "log typeButton at mouse", {308, 166}},
    };
    start();
    h.platform.placePointer({300, 200});
    for (const auto& c : cases) {
        h.platform.appClient = c.client;
        h.platform.caret = c.caret;
        type("x");
        h.platform.advance(1500);
        EXPECT_EQ(h.platform.lines()[h.platform.lines().size() - 2], c.log) << c.name;
        EXPECT_EQ(h.agent->typingButton().position(), c.position) << c.name;
    }
    // The field's top edge counts the same way: the button goes below the field.
    auto field = std::make_shared<testing::FakeElement>();
    field->bounds = Rect{100, 190, 700, 230};
    h.platform.focused = field;
    h.platform.appClient = Rect{100, 180, 900, 700};
    type("y");
    h.platform.advance(1500);
    EXPECT_TRUE(h.has("log typeButton at 553,230 below"));
    EXPECT_EQ(h.agent->typingButton().position(), (Point{561, 242}));
}

}  // namespace
}  // namespace quillara::desktop
