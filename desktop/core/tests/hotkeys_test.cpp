// Shortcuts on the scripted desktop: recording new combinations in the main window, refusing the
// ones everyday editing needs, combinations another program owns, reset, stored values, and the
// `vesk/desktop` calls with their argument rules.
#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/core/hotkeys.h"
#include "desktop/core/testing/agentharness.h"

namespace quillara::desktop {
namespace {

using testing::AgentHarness;
using testing::FakePlatform;

// Drives shortcut recording, storage and registration through channel calls and simulated key
// presses. A record call switches the global shortcuts off and leaves its reply pending. A refused
// combination beeps and recording goes on, while an accepted one is registered, stored and then
// answered with the full list. Escape, a cancel call or a second record call answers the pending
// reply with the unchanged list; stopping the agent drops it. These constants are the key codes
// held during typing, which differ from the modifier bits used in bindings and settings, where Alt
// is 1 and Ctrl is 2.
constexpr int32_t kCtrl = 0x11, kAlt = 0x12, kShift = 0x10, kWin = 0x5B;
// Replies list the names of shortcuts 1, 2 and 3 in that order, modifiers first. Tests compare
// against this text whenever the bindings must be the defaults.
const std::string kDefaultList = R"([["Ctrl","J"],["Ctrl","K"],["Ctrl","Shift","K"]])";

struct HotkeyFixture : ::testing::Test {
    AgentHarness h;
    // The agent is not started here, because several tests must first put stored settings or taken
    // combinations in place for start-up to find.
    void SetUp() override { h.platform.foreground = FakePlatform::Window::Main; }
    // Types one combination in the main window: holds the modifiers, presses the key, lets go.
    void type(std::vector<int32_t> modifiers, int32_t key) {
        for (int32_t m : modifiers) h.platform.keysHeld.insert(m);
        h.platform.userKey(key);
        // Letting go afterwards keeps these modifiers out of the next combination a test types.
        for (int32_t m : modifiers) h.platform.keysHeld.erase(m);
    }
    int count(const std::vector<std::string>& lines, const std::string& line) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
};

TEST(KeyNames, TableAndNames) {
    // An empty name marks a key that cannot be used in a shortcut. The table checks the edges of
    // the ranges: F12 (0x7B) has a name and 0x7C has none, and neither do Delete (0x2E), Escape
    // (0x1B) and the Windows key (0x5B).
    const struct {
        int32_t key;
        std::string name;
    } cases[] = {{0x20, "Space"}, {0x25, "\u2190"}, {0x28, "\u2193"}, {0x30, "0"}, {0x39, "9"}, {0x41, "A"},
                 {0x5A, "Z"},     {0x70, "F1"},     {0x7B, "F12"},    {0x7C, ""},  {0xBA, ";"}, {0xC0, "`"},
                 {0xDC, "\\"},    {0xDE, "'"},      {0x2E, ""},       {0x1B, ""},  {0x5B, ""}};
    for (const auto& c : cases) EXPECT_EQ(keyName(c.key), c.name) << c.key;
    // The value 15 sets all four modifier bits, and the names come out in a fixed order whatever
    // the order of the bits.
    EXPECT_EQ(hotkeyNames({0x4A, 15}), (std::vector<std::string>{"Ctrl", "Alt", "Shift", "Win", "J"}));
    // In a list of names a key without a name appears as a question mark, so an entry never ends
    // with its modifiers alone.
    EXPECT_EQ(hotkeyNames({0x2E, 2}), (std::vector<std::string>{"Ctrl", "?"}));
    EXPECT_EQ(hotkeyText({0x4A, 2}), "Ctrl+J");
}

TEST_F(HotkeyFixture, RecordingRefusesOrAcceptsCombinations) {
    // A combination needs Ctrl or Alt, a key with a name, and no clash with an editing or system
    // shortcut or with another slot. Key and modifiers are compared together: Ctrl+J is refused
    // for shortcut 2 because shortcut 1 has it, yet Ctrl+Win+J is accepted. In the same way Alt+F4
    // is refused and Ctrl+Alt+F4 is not.
    const struct {
        int32_t id;
        std::vector<int32_t> modifiers;
        int32_t key;
        bool accepted;
        std::string list;  // the answered list when accepted
    } cases[] = {
        {1, {kCtrl}, 0x43, false, ""},   // Ctrl+C: copy
        {1, {kCtrl}, 0x20, false, ""},   // Ctrl+Space
        {1, {kAlt}, 0x73, false, ""},    // Alt+F4
        {1, {kShift}, 0x4A, false, ""},  // neither Ctrl nor Alt
        {1, {kWin}, 0x4A, false, ""},    // Win+J
        {1, {kCtrl}, 0x2E, false, ""},   // Delete has no name
        {2, {kCtrl}, 0x4A, false, ""},   // shortcut 1's combination
        {1, {kCtrl, kShift}, 0x43, true, R"([["Ctrl","Shift","C"],["Ctrl","K"],["Ctrl","Shift","K"]])"},
        {1, {kCtrl, kAlt}, 0x73, true, R"([["Ctrl","Alt","F4"],["Ctrl","K"],["Ctrl","Shift","K"]])"},
        {2, {kCtrl, kWin}, 0x4A, true, R"([["Ctrl","J"],["Ctrl","Win","J"],["Ctrl","Shift","K"]])"},
        {2, {kAlt}, 0x51, true, R"([["Ctrl","J"],["Alt","Q"],["Ctrl","Shift","K"]])"},
        {3, {kCtrl}, 0x4B, false, ""},          // shortcut 2's combination
        {1, {kCtrl, kShift}, 0x4B, false, ""},  // shortcut 3's combination
        {3, {kCtrl}, 0x56, false, ""},          // Ctrl+V: paste
        {3, {kAlt}, 0x4F, true, R"([["Ctrl","J"],["Ctrl","K"],["Alt","O"]])"},
    };
    for (const auto& c : cases) {
        // Every case starts from the default bindings, which the expected lists and the clashes
        // rely on. A shared agent would keep the combinations accepted earlier.
        AgentHarness fresh;
        fresh.platform.foreground = FakePlatform::Window::Main;
        fresh.start();
        fresh.call("recordHotkey", channels::Map{{"id", channels::Value(c.id)}});
        EXPECT_FALSE(fresh.platform.hotkeyRegistered(1)) << "shortcuts are off while recording";
        const size_t at = fresh.mark();
        // The modifiers go down before the key, since a combination is judged at the moment its
        // key is pressed. The fixture's own helper types into the shared harness, so it cannot be
        // used here.
        for (int32_t m : c.modifiers) fresh.platform.keysHeld.insert(m);
        fresh.platform.userKey(c.key);
        const auto lines = fresh.since(at);
        const std::string label = std::to_string(c.id) + ":" + std::to_string(c.key);
        if (!c.accepted) {
            // A refusal is a single beep: nothing is registered or written, and the recorder stays
            // open for another attempt.
            EXPECT_EQ(lines, std::vector<std::string>{"beep"}) << label;
            EXPECT_TRUE(fresh.agent->recording()) << label;
            EXPECT_TRUE(fresh.platform.settings.empty()) << label;
        } else {
            EXPECT_FALSE(fresh.agent->recording()) << label;
            EXPECT_EQ(lines.back(), "reply recordHotkey success " + c.list) << label;
            EXPECT_TRUE(fresh.platform.hotkeyRegistered(1) && fresh.platform.hotkeyRegistered(2) &&
                        fresh.platform.hotkeyRegistered(3))
                << label;
            const std::string slot = std::to_string(c.id);
            EXPECT_EQ(fresh.platform.settings.at("hotkey" + slot + "Vk"), static_cast<uint32_t>(c.key))
                << label;
        }
    }
}

TEST_F(HotkeyFixture, AltQForShortcut2IsStored) {
    h.start();
    h.call("recordHotkey", channels::Map{{"id", channels::Value(2)}});
    const size_t at = h.mark();
    type({kAlt}, 0x51);
    // All three shortcuts are registered before anything is written, so a combination that cannot
    // be registered never reaches the settings. The stored numbers are the key code, 0x51=81, and
    // the modifier bits, 1 for Alt. The reply comes last, once the new state is complete.
    EXPECT_EQ(h.since(at),
              (std::vector<std::string>{
                  "hotkey register 1 Ctrl+J",
                  "hotkey register 2 Alt+Q",
                  "hotkey register 3 Ctrl+Shift+K",
                  "setting write hotkey2Vk=81",
                  "setting write hotkey2Mods=1",
                  "hook record off",
                  R"(reply recordHotkey success [["Ctrl","J"],["Alt","Q"],["Ctrl","Shift","K"]])",
              }));
    // The next start reads the stored combination.
    h.stop();
    // The platform outlives the agent, so its settings carry over to the second start as they
    // would between two runs of the program.
    h.start();
    h.call("hotkeys");
    EXPECT_EQ(h.platform.lines().back(),
              R"(reply hotkeys success [["Ctrl","J"],["Alt","Q"],["Ctrl","Shift","K"]])");
}

TEST_F(HotkeyFixture, EscAnswersTheUnchangedListAndRegistersAgain) {
    h.start();
    h.call("recordHotkey", channels::Map{{"id", channels::Value(1)}});
    type({kCtrl}, 0x43);  // refused first; recording goes on
    type({}, 0x1B);
    const auto lines = h.platform.lines();
    // Escape answers with the list rather than an error, so the caller can display the reply
    // without a special case.
    EXPECT_EQ(lines.back(), "reply recordHotkey success " + kDefaultList);
    EXPECT_TRUE(h.platform.hotkeyRegistered(1) && h.platform.hotkeyRegistered(2));
    EXPECT_FALSE(h.agent->recording());
    EXPECT_TRUE(h.platform.settings.empty());
}

TEST_F(HotkeyFixture, CombinationOwnedByAnotherProgramBringsTheOldOneBack) {
    // A taken combination is given as modifier bits and key code, here 1 for Alt and 0x51 for Q.
    h.platform.takenHotkeys.insert({1, 0x51});
    h.start();
    h.call("recordHotkey", channels::Map{{"id", channels::Value(2)}});
    const size_t at = h.mark();
    type({kAlt}, 0x51);
    // Registration goes on to shortcut 3 after shortcut 2 fails. The way back then releases only
    // the two that succeeded, 1 and 3, and registers the old set. Unlike a refused combination,
    // this one ends the recording, with a beep and the unchanged list.
    EXPECT_EQ(h.since(at), (std::vector<std::string>{
                               "hotkey register 1 Ctrl+J",
                               "hotkey register 2 Alt+Q taken",
                               "log hotkey 2 taken 1409",
                               "hotkey register 3 Ctrl+Shift+K",
                               "hotkey unregister 1",
                               "hotkey unregister 3",
                               "hotkey register 1 Ctrl+J",
                               "hotkey register 2 Ctrl+K",
                               "hotkey register 3 Ctrl+Shift+K",
                               "beep",
                               "hook record off",
                               "reply recordHotkey success " + kDefaultList,
                           }));
    EXPECT_TRUE(h.platform.settings.empty());
}

TEST_F(HotkeyFixture, StoredValuesResetAndStartUp) {
    // A stored key without a display name falls back to the default; a good one is used.
    h.platform.settings = {{"hotkey1Vk", 0x2E}, {"hotkey1Mods", 2}, {"hotkey2Vk", 0x51}, {"hotkey2Mods", 1}};
    h.platform.takenHotkeys.insert({1, 0x51});
    h.start();
    auto lines = h.platform.lines();
    EXPECT_EQ(count(lines, "log hotkey 2 taken 1409"), 1);
    h.call("hotkeys");  // a taken shortcut keeps its binding and names
    EXPECT_EQ(h.platform.lines().back(),
              R"(reply hotkeys success [["Ctrl","J"],["Alt","Q"],["Ctrl","Shift","K"]])");
    // The typing button's hint shows the binding in effect for shortcut 1, not the unusable stored
    // one.
    EXPECT_EQ(h.agent->typingButton().hint(), u"Ctrl+J");
    h.call("resetHotkeys");
    EXPECT_EQ(h.platform.lines().back(), "reply resetHotkeys success " + kDefaultList);
    // Defaults are expressed by having no stored values, so a reset erases the entries instead of
    // writing the default numbers.
    EXPECT_TRUE(h.platform.settings.empty());
    // Shortcut 2 could not be registered as Alt+Q; back on Ctrl+K it can.
    EXPECT_TRUE(h.platform.hotkeyRegistered(2));
}

TEST_F(HotkeyFixture, DesktopChannelArgumentRules) {
    h.start();
    const struct {
        std::string method;
        channels::Value argument;
        std::string reply;
    } plain[] = {
        {"axTrusted", {}, "success true"},
        {"askAx", {}, "success null"},
        {"hotkeys", {}, "success " + kDefaultList},
        {"openUrl", channels::Map{{"url", channels::Value("x")}}, "not-implemented"},
        {"setLang", {}, "success null"},
    };
    for (const auto& c : plain) {
        h.call(c.method, c.argument);
        EXPECT_EQ(h.platform.lines().back(), "reply " + c.method + " " + c.reply);
    }
    // A missing, empty or non-text language, or an argument that is not a map, selects "ko". The
    // last case follows a successful switch to "en", which shows that a bad argument resets the
    // language instead of keeping the current one.
    const struct {
        channels::Value argument;
        std::string lang;
    } langs[] = {{{}, "ko"},
                 {channels::Map{{"lang", channels::Value("")}}, "ko"},
                 {channels::Map{{"lang", channels::Value(3)}}, "ko"},
                 {channels::Map{{"lang", channels::Value("en")}}, "en"},
                 {channels::Value("ja"), "ko"}};
    for (const auto& c : langs) {
        h.call("setLang", c.argument);
        EXPECT_EQ(h.agent->lang(), c.lang) << testing::formatValue(c.argument);
    }
    // "id" counts only as a 32-bit integer 2 or 3; everything else records shortcut 1.
    const struct {
        channels::Value argument;
        std::string setting;
    } ids[] = {{channels::Map{{"id", channels::Value(2)}}, "hotkey2Vk"},
               {channels::Map{{"id", channels::Value(3)}}, "hotkey3Vk"},
               {channels::Map{{"id", channels::Value(7)}}, "hotkey1Vk"},
               {channels::Map{{"id", channels::Value("2")}}, "hotkey1Vk"},
               {channels::Map{{"id", channels::Value(int64_t{2})}}, "hotkey1Vk"},
               {{}, "hotkey1Vk"}};
    // Each case takes the next digit key, because the agent keeps its bindings from case to case.
    // With one fixed key, the second case would ask for Ctrl+Alt+1 on shortcut 3 while shortcut 2
    // already has it, and would be refused.
    int32_t key = 0x31;
    for (const auto& c : ids) {
        // Several cases write the same setting, so the store is emptied to make sure the entry
        // found comes from this pass.
        h.platform.settings.clear();
        h.call("recordHotkey", c.argument);
        type({kCtrl, kAlt}, key++);
        EXPECT_EQ(h.platform.settings.count(c.setting), 1u) << testing::formatValue(c.argument);
    }
}

TEST_F(HotkeyFixture, SecondRecordAnswersTheFirstAndCancelEnds) {
    h.start();
    h.call("recordHotkey", channels::Map{{"id", channels::Value(1)}});
    h.call("recordHotkey", channels::Map{{"id", channels::Value(2)}});
    auto lines = h.platform.lines();
    // The second call closes the first one with the unchanged list and takes its place, so one
    // reply has been sent and one is still pending.
    EXPECT_EQ(count(lines, "reply recordHotkey success " + kDefaultList), 1);
    EXPECT_TRUE(h.agent->recording());
    h.call("cancelRecord");
    lines = h.platform.lines();
    // Cancelling sends the pending recording reply first and its own reply after it, so each of
    // the two record calls is answered exactly once.
    EXPECT_EQ(count(lines, "reply recordHotkey success " + kDefaultList), 2);
    EXPECT_EQ(lines.back(), "reply cancelRecord success null");
    EXPECT_FALSE(h.agent->recording());
    EXPECT_TRUE(h.platform.hotkeyRegistered(1) && h.platform.hotkeyRegistered(2));
}

TEST_F(HotkeyFixture, TearDownDropsThePendingReply) {
    h.start();
    h.call("recordHotkey", channels::Map{{"id", channels::Value(1)}});
    h.stop();
    // The whole log is searched, so a reply sent at any point during the stop would be found.
    for (const auto& line : h.platform.lines()) EXPECT_EQ(line.find("reply recordHotkey"), std::string::npos);
    EXPECT_FALSE(h.platform.recordHookInstalled());
    EXPECT_FALSE(h.platform.hotkeyRegistered(1));
    EXPECT_FALSE(h.platform.hookThreadRunning());
    // The platform no longer points to the agent, so an event arriving after the stop has no
    // receiver.
    EXPECT_EQ(h.platform.sink(), nullptr);
}

}  // namespace
}  // namespace quillara::desktop
