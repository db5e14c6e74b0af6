// Shortcut 3 on the scripted desktop: the frozen monitor and its region window, the ways out that
// take nothing (Esc, a click without a drag, no screen capture, a refused grab), the region taken by
// releasing the drag or by Enter, and what the bubble then shows: the recognised text above its
// translation, "no text found", or the failure text.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "desktop/core/testing/agentharness.h"

namespace quillara::desktop {
namespace {

using testing::AgentHarness;
using testing::utf8;

// Plays a region selection through a fake platform and checks both the agent's state and the
// platform's transcript. Hotkey 3 opens the window, scripted presses and moves shape the region,
// and the taken picture goes to a stub recogniser whose text is then translated into the bubble.
// Tests with one scenario use the fixture's own rig; the loops build a new rig per case so that no
// state carries over. An answer must be set before the region is taken, and bubbleSettles() must
// return before a test reads the pictures or the bubble.
struct RegionRig {
    AgentHarness h;
    // What the recogniser saw and what it answers.
    std::vector<Bitmap> pictures;
    RecognizedText answer{true, u"안녕하세요", ""};

    void start(const char* lang = "en") {
        h.start();
        h.call("setLang", channels::Map{{"lang", channels::Value(lang)}});
        // The stub works in two steps: the outer call records the picture, and the returned
        // closure gives the result. The closure holds its own copy of the answer, so changing the
        // field later does not affect a recognition already handed over.
        h.agent->setTextRecognizer([this](Bitmap picture) {
            pictures.push_back(picture);
            return [result = answer] { return result; };
        });
    }
    // Runs the UI thread until the bubble is shown and no longer pending (the recognition runs on
    // the agent's worker); false after 5 s.
    bool bubbleSettles() {
        // The sleep is real time, because the recognition runs on a real thread that advancing the
        // fake clock would not move forward. settle() comes first in each round so that a result
        // posted by the worker reaches the bubble before it is checked.
        for (int i = 0; i < 5000; ++i) {
            h.platform.settle();
            const auto* b = h.platform.overlay("ResultBubble");
            if (b && b->visible && !h.agent->resultBubble().pending()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Goes through the midpoint so that a test can see the size change on the way. From 2100,210
    // to 2399,269 the integer midpoint is 2249,239.
    void drag(Point from, Point to) {
        h.platform.userRegion(RegionInput::Press, from);
        h.platform.userRegion(RegionInput::Move, {(from.x + to.x) / 2, (from.y + to.y) / 2});
        h.platform.userRegion(RegionInput::Move, to);
        h.platform.userRegion(RegionInput::Release, to);
    }
    bool has(const std::string& line, size_t at = 0) const { return h.has(line, at); }
    int translateCalls() const {
        const auto lines = h.platform.lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            // rfind with position 0 is a prefix test, so "translate cancel null" is not counted.
            return l.rfind("translate translate ", 0) == 0;
        }));
    }
};

struct RegionFixture : ::testing::Test, RegionRig {};

TEST_F(RegionFixture, WaysOutTakeNothingAndShowNothing) {
    const struct {
        const char* how;
        std::function<void(RegionRig&)> act;
    } cases[] = {
        {"Esc",
         [](RegionRig& f) {
             f.h.platform.userRegion(RegionInput::Escape, {300, 300});
         }},
        {"a click without a drag",
         [](RegionRig& f) {
             f.h.platform.userRegion(RegionInput::Press, {300, 300});
             f.h.platform.userRegion(RegionInput::Release, {300, 300});
         }},
        {"a drag of 2 px",
         [](RegionRig& f) {
             // Only 2 px across but 40 px down: one side that is too short is enough to cancel the
             // region.
             f.drag({300, 300}, {302, 340});
         }},
        {"Enter before a drag",
         [](RegionRig& f) {
             // Enter has no region to take here, so the window closes through the Escape that
             // follows, and the log still says cancelled.
             f.h.platform.userRegion(RegionInput::Enter, {300, 300});
             f.h.platform.userRegion(RegionInput::Escape, {300, 300});
         }},
    };
    for (const auto& c : cases) {
        RegionRig f;
        f.start();
        f.h.platform.placePointer({300, 300});
        f.h.platform.userHotkey(3);
        ASSERT_TRUE(f.h.platform.region().shown) << c.how;
        EXPECT_TRUE(f.has("region show 0,0 1920x1080")) << c.how;
        c.act(f);
        EXPECT_FALSE(f.h.platform.region().shown) << c.how;
        EXPECT_TRUE(f.has("log region: cancelled")) << c.how;
        // Lets queued work run before checking that nothing happened; otherwise a recognition or
        // bubble still on its way would be missed.
        f.h.platform.settle();
        EXPECT_TRUE(f.pictures.empty()) << c.how;
        EXPECT_FALSE(f.h.agent->resultBubble().visible()) << c.how;
        EXPECT_EQ(f.translateCalls(), 0) << c.how;
    }
}

TEST_F(RegionFixture, WithoutCaptureOrGrabTheShortcutRingsTheBell) {
    // One capability is switched off per round: 0 is screen capture, 1 is reading the screen, 2 is
    // the grab. The other two stay on, so the bell can be put down to that one.
    for (int knob = 0; knob < 3; ++knob) {
        RegionRig f;
        f.h.platform.hasScreenCapture = knob != 0;
        f.h.platform.screenReadable = knob != 1;
        f.h.platform.regionGrabWorks = knob != 2;
        f.start();
        // Marked after the start, so only a beep caused by the shortcut counts.
        const size_t at = f.h.mark();
        f.h.platform.userHotkey(3);
        EXPECT_TRUE(f.has("beep", at)) << knob;
        EXPECT_FALSE(f.h.platform.region().shown) << knob;
        EXPECT_FALSE(f.h.agent->resultBubble().visible()) << knob;
    }
}

// On a second monitor the window covers that monitor only, and the region's picture is cut from
// the frozen picture at the region's place (the fake screen encodes x and y in its pixels).
TEST_F(RegionFixture, ADraggedRegionIsRecognisedAndTranslatedNextToIt) {
    h.platform.monitors.push_back({{1920, 0, 3200, 1024}, Rect{1920, 0, 3200, 1000}, 96});
    start();
    h.platform.placePointer({2000, 500});
    h.platform.userHotkey(3);
    ASSERT_TRUE(has("region show 1920,0 1280x1024"));
    const size_t at = h.mark();
    // Both end pixels belong to the region: 2399 - 2100 + 1 = 300 wide and 269 - 210 + 1 = 60
    // high. At the midpoint 2249,239 the same sum gives the 150 × 30 expected first.
    drag({2100, 210}, {2399, 269});
    EXPECT_TRUE(has("region update 150 \u00D7 30", at)) << "the size shows while dragging";
    EXPECT_TRUE(has("region update 300 \u00D7 60", at));
    EXPECT_TRUE(has("log region: taken 300x60", at));
    ASSERT_TRUE(bubbleSettles());
    ASSERT_EQ(pictures.size(), 1u);
    const Bitmap& p = pictures[0];
    ASSERT_EQ(p.width, 300);
    ASSERT_EQ(p.height, 60);
    // The cast keeps the low byte: 2100 - 8 x 256 = 52. A picture cut with coordinates relative to
    // the monitor would start at 180 instead.
    EXPECT_EQ(p.pixels[0], static_cast<uint8_t>(2100)) << "blue is x";
    EXPECT_EQ(p.pixels[1], 210) << "green is y";
    EXPECT_EQ(p.pixels[2], 200) << "not dimmed";
    EXPECT_TRUE(has(R"(translate translate {"origin":"shortcut3","stream":2,"text":"안녕하세요"})", at))
        << [&] {
               std::string all;
               for (const auto& l : h.since(at)) all += l + "\n";
               return all;
           }();
    OverlayWindow& bubble = h.agent->resultBubble();
    EXPECT_EQ(bubble.text(), u"tr:안녕하세요");
    EXPECT_EQ(bubble.recognized(), u"안녕하세요");
    // The last row taken is 269, so the anchor lies one pixel below it, at 270.
    EXPECT_EQ(bubble.anchor(), (Point{2100, 270}));  // the region's bottom-left corner
    EXPECT_TRUE(bubble.copyable());
    const auto* shown = h.platform.overlay("ResultBubble");
    EXPECT_EQ(shown->texts, (std::vector<std::string>{"안녕하세요", "tr:안녕하세요"}))
        << "recognised text first";

    // Either text onto the clipboard.
    h.agent->copyBubbleText(true);
    EXPECT_EQ(h.platform.clipboardTextNow(), u"안녕하세요");
    h.agent->copyBubbleText(false);
    EXPECT_EQ(h.platform.clipboardTextNow(), u"tr:안녕하세요");
}

TEST_F(RegionFixture, EnterTakesTheRegionBeingDragged) {
    start();
    h.platform.userHotkey(3);
    h.platform.userRegion(RegionInput::Press, {100, 100});
    h.platform.userRegion(RegionInput::Move, {179, 139});
    // No Release is sent: Enter alone takes the region, with its corners counted in, so 100 to 179
    // is 80 px and 100 to 139 is 40 px.
    h.platform.userRegion(RegionInput::Enter, {179, 139});
    EXPECT_FALSE(h.platform.region().shown);
    ASSERT_TRUE(bubbleSettles());
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].width, 80);
    EXPECT_EQ(pictures[0].height, 40);
}

TEST_F(RegionFixture, NothingRecognisedSaysSoInTheUiLanguageWithoutATranslation) {
    // A recogniser that worked but found nothing and one that failed give different texts. In both
    // cases the bubble offers nothing to copy and the translator is not called.
    const struct {
        const char* lang;
        RecognizedText answer;
        std::u16string shown;
    } cases[] = {
        {"en", {true, u"", ""}, u"No text found"},
        {"ko", {true, u"", ""}, u"글자를 찾지 못했어요"},
        {"ja", {true, u"", ""}, u"文字が見つかりませんでした"},
        {"en", {false, u"", "load kor"}, u"Couldn't translate"},
    };
    for (const auto& c : cases) {
        RegionRig f;
        f.answer = c.answer;
        f.start(c.lang);
        f.h.platform.userHotkey(3);
        f.drag({100, 100}, {300, 160});
        ASSERT_TRUE(f.bubbleSettles()) << c.lang;
        EXPECT_EQ(f.h.agent->resultBubble().text(), c.shown) << c.lang;
        EXPECT_FALSE(f.h.agent->resultBubble().copyable()) << c.lang;
        EXPECT_TRUE(f.h.agent->resultBubble().recognized().empty()) << c.lang;
        EXPECT_EQ(f.translateCalls(), 0) << c.lang;
    }
}

TEST_F(RegionFixture, TearDownDuringASelectionHidesTheWindow) {
    start();
    h.platform.userHotkey(3);
    h.platform.userRegion(RegionInput::Press, {100, 100});
    // Stops the agent between Press and Release, when the window is still up and no region has
    // been taken.
    h.stop();
    EXPECT_FALSE(h.platform.region().shown);
}

}  // namespace
}  // namespace quillara::desktop
