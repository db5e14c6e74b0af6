// DesktopHotkey against a scripted desktop end over a real messenger: what each operation sends,
// how answers convert, and which answers are raised to the caller as errors.
#include <gtest/gtest.h>

#include "app/desktophotkey.h"

using namespace quillara;
using channels::List;
using channels::Map;
using channels::Reply;
using channels::Value;

namespace {

// Plays the desktop side of "vesk/desktop" on the same messenger the tested DesktopHotkey uses.
// Each call is recorded and gets the current `answer`, so a test sets `answer` before run() and
// reads `calls` after it. The two hand-driven executors stand for the two threads.
struct DesktopEnd {
    channels::Messenger messenger;
    // Declared before `channel`, which is given a pointer to `desktopThread` and so must be
    // destroyed first.
    channels::ManualExecutor appThread, desktopThread;
    channels::MethodChannel channel{messenger, "vesk/desktop", &desktopThread};
    std::vector<channels::MethodCall> calls;
    Reply answer = Reply::success(Value());

    DesktopEnd() {
        // The handler keeps `this`, so a DesktopEnd has to stay where it was built; the tests use
        // it as a local and never copy or move it.
        channel.setMethodCallHandler([this](const channels::MethodCall& call, channels::Responder respond) {
            calls.push_back(call);
            respond(answer);
        });
    }
    void run() {
        // A request handled on one executor queues its answer on the other, so one pass may not be
        // enough. The operands of + may also run in either order; looping until a pass runs
        // nothing makes that order irrelevant.
        while (desktopThread.runPending() + appThread.runPending() > 0) {
        }
    }
};

// Turns a failed reply into a short text the tables can compare, for example "call boom" for an
// error reply with code "boom". Call it only when ok() is false: rethrowing a null exception_ptr
// is undefined.
std::string errorOf(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const HotkeyTypeError&) {
        return "type";
    } catch (const DesktopCallError& err) {
        return "call " + err.code();
    } catch (...) {
        return "other";
    }
}

// Builds the nested list a desktop end answers with: {{"Ctrl", "J"}} becomes a list holding one
// list of two strings.
Value names(std::initializer_list<std::initializer_list<const char*>> lists) {
    List out;
    for (auto l : lists) {
        List inner;
        for (const char* s : l) inner.emplace_back(s);
        out.emplace_back(std::move(inner));
    }
    return Value(std::move(out));
}

}  // namespace

TEST(DesktopHotkey, OperationsSendTheirMethodAndArguments) {
    DesktopEnd d;
    DesktopHotkey hk(d.messenger, &d.appThread);
    int done = 0;
    // Generic because the operations reply with different types; it counts completions, whether
    // they succeeded or failed.
    auto count = [&](auto) { ++done; };
    hk.trusted(count);
    hk.ask(count);
    hk.keys(count);
    hk.record(2, count);
    hk.cancel(count);
    hk.reset(count);
    hk.setLang(u"ja", count);
    EXPECT_EQ(done, 0) << "nothing completes inside the call";
    d.run();
    EXPECT_EQ(done, 7);
    ASSERT_EQ(d.calls.size(), 7u);
    std::vector<std::string> methods;
    for (const auto& c : d.calls) methods.push_back(c.method);
    EXPECT_EQ(methods, (std::vector<std::string>{"axTrusted", "askAx", "hotkeys", "recordHotkey",
                                                 "cancelRecord", "resetHotkeys", "setLang"}));
    // Calls arrive in the order they were made, so index 3 is record(2) and index 6 is setLang.
    EXPECT_EQ(d.calls[3].argument, Value(Map{{"id", Value(int32_t(2))}}));
    EXPECT_EQ(d.calls[6].argument, Value(Map{{"lang", Value("ja")}}));
    EXPECT_TRUE(d.calls[0].argument.isNull());
}

// keys(), record() and reset() all answer with shortcut lists, so every row is put through the
// three of them and must convert alike.
TEST(DesktopHotkey, ShortcutListConversion) {
    struct Case {
        const char* name;
        Value answer;
        std::string expected;  // names joined by "+", lists by " | ", or the error kind
    };
    const Case cases[] = {
        {"defaults", names({{"Ctrl", "J"}, {"Ctrl", "K"}}), "Ctrl+J | Ctrl+K"},
        {"null is an empty list", Value(), ""},
        {"empty list", Value(List{}), ""},
        {"unknown key name", names({{"Ctrl", "Win", "?"}, {"Alt", "F4"}}), "Ctrl+Win+? | Alt+F4"},
        {"element not a list", Value(List{Value("Ctrl"), names({{"K"}})}), "type"},
        {"item not a string", Value(List{Value(List{Value("Ctrl"), Value(int32_t(74))})}), "type"},
        {"null item", Value(List{Value(List{Value()})}), "type"},
        {"answer a map", Value(Map{{"a", Value(List{})}}), "type"},
        {"answer a string", Value("Ctrl+J"), "type"},
    };
    for (const Case& c : cases) {
        DesktopEnd d;
        d.answer = Reply::success(c.answer);
        DesktopHotkey hk(d.messenger, &d.appThread);
        std::vector<std::string> got;
        auto show = [&](HotkeyReply<HotkeyNames> r) {
            if (!r.ok()) return got.push_back(errorOf(r.error));
            std::string s;
            for (const auto& l : *r.value) {
                if (!s.empty()) s += " | ";
                std::string one;
                // Narrows each code unit to a char, which is enough for the ASCII key names in the
                // table.
                for (const auto& n : l) one += (one.empty() ? "" : "+") + std::string(n.begin(), n.end());
                s += one;
            }
            got.push_back(s);
        };
        hk.keys(show);
        hk.record(1, show);
        hk.reset(show);
        d.run();
        // Exactly three equal results: a callback that is skipped or runs twice fails here too.
        EXPECT_EQ(got, std::vector<std::string>(3, c.expected)) << c.name;
    }
}

// The same answer goes to trusted(), which needs a bool or null, and to setLang(), which ignores
// the value of a success. Hence the int32 row gives "type" for one and "ok" for the other.
TEST(DesktopHotkey, TrustedAndErrorReplies) {
    struct Case {
        const char* name;
        Reply answer;
        std::string trusted;  // "true", "false" or the error kind
        std::string nothing;  // outcome of setLang: "ok" or the error kind
    };
    const Case cases[] = {
        {"true", Reply::success(Value(true)), "true", "ok"},
        {"false", Reply::success(Value(false)), "false", "ok"},
        {"null counts as false", Reply::success(Value()), "false", "ok"},
        {"not a bool", Reply::success(Value(int32_t(1))), "type", "ok"},
        {"error reply", Reply::error("boom", "it broke"), "call boom", "call boom"},
        {"not implemented", Reply::notImplemented(), "call not_implemented", "call not_implemented"},
    };
    for (const Case& c : cases) {
        DesktopEnd d;
        d.answer = c.answer;
        DesktopHotkey hk(d.messenger, &d.appThread);
        // Both start empty, which matches no expected text, so a callback that never runs fails
        // the row.
        std::string trusted, nothing;
        hk.trusted([&](HotkeyReply<bool> r) {
            trusted = r.ok() ? (*r.value ? "true" : "false") : errorOf(r.error);
        });
        hk.setLang(u"en", [&](HotkeyReply<DesktopHotkey::Nothing> r) {
            nothing = r.ok() ? "ok" : errorOf(r.error);
        });
        hk.ask();  // without a callback the outcome is dropped
        d.run();
        EXPECT_EQ(trusted, c.trusted) << c.name;
        EXPECT_EQ(nothing, c.nothing) << c.name;
    }
}

// No handler is registered on this messenger, yet the callback must still run, with an error, once
// the app executor is driven.
TEST(DesktopHotkey, WithoutADesktopEndEveryCallIsNotImplemented) {
    channels::Messenger m;
    channels::ManualExecutor app;
    DesktopHotkey hk(m, &app);
    std::string got;
    hk.keys([&](HotkeyReply<HotkeyNames> r) { got = r.ok() ? "ok" : errorOf(r.error); });
    app.runPending();
    EXPECT_EQ(got, "call not_implemented");
}
