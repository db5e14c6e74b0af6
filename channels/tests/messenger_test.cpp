// The messenger over two manual executors standing for the two ends: nothing is delivered inside
// invoke() or a responder call, each reply reaches its own callback on the caller's executor,
// replies may come in any order, and a missing handler answers "not implemented".
#include "channels/channels.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quillara::channels;

namespace {

struct Ends {
    Messenger messenger;
    ManualExecutor app;      // the end that answers
    ManualExecutor desktop;  // the end that calls
    MethodChannel server{messenger, "vesk/translate", &app};
    MethodChannel client{messenger, "vesk/translate", &desktop};
};

}  // namespace

TEST(Messenger, CallAndReplyTravelOnlyThroughTheExecutors) {
    Ends e;
    std::vector<std::string> seen;
    e.server.setMethodCallHandler([&](const MethodCall& call, Responder respond) {
        seen.push_back("handler " + call.method + " " + call.argument.find("text")->asString());
        respond(Reply::success(Value("번역")));
        seen.push_back("responded");
    });
    std::optional<Reply> got;
    e.client.invokeMethod("translate", Value(Map{{"text", Value("訳")}}), [&](const Reply& r) { got = r; });
    EXPECT_TRUE(seen.empty());  // not inside invoke
    EXPECT_EQ(e.desktop.runPending(), 0);
    EXPECT_EQ(e.app.runPending(), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"handler translate 訳", "responded"}));
    EXPECT_FALSE(got);  // not inside the responder
    EXPECT_EQ(e.desktop.runPending(), 1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, Reply::Kind::Success);
    EXPECT_EQ(got->value, Value("번역"));
}

TEST(Messenger, RepliesReachTheirOwnCallbacksInAnswerOrder) {
    Ends e;
    std::vector<std::pair<std::string, Responder>> held;
    e.server.setMethodCallHandler([&](const MethodCall& call, Responder respond) {
        held.emplace_back(call.argument.find("text")->asString(), std::move(respond));
    });
    std::vector<std::string> answers;
    for (const char* t : {"one", "two", "three"})
        e.client.invokeMethod("translate", Value(Map{{"text", Value(t)}}), [&answers, t](const Reply& r) {
            answers.push_back(std::string(t) + "=" + r.value.asString());
        });
    e.app.runPending();
    ASSERT_EQ(held.size(), 3u);
    // Answer out of order, the second from another thread.
    held[2].second(Reply::success(Value("3")));
    std::thread([&] { held[1].second(Reply::success(Value("2"))); }).join();
    held[0].second(Reply::success(Value("1")));
    held[0].second(Reply::success(Value("again")));  // a second answer is ignored
    e.desktop.runPending();
    EXPECT_EQ(answers, (std::vector<std::string>{"three=3", "two=2", "one=1"}));
}

TEST(Messenger, UnansweredCasesAndErrors) {
    Ends e;
    std::vector<Reply> got;
    auto record = [&](const Reply& r) { got.push_back(r); };

    // No handler yet: not implemented, still asynchronously.
    e.client.invokeMethod("translate", Value(), record);
    EXPECT_TRUE(got.empty());
    e.desktop.runPending();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Reply::Kind::NotImplemented);

    // A dropped responder: the caller never hears.
    e.server.setMethodCallHandler([](const MethodCall&, Responder) {});
    e.client.invokeMethod("translate", Value(), record);
    e.app.runPending();
    e.desktop.runPending();
    EXPECT_EQ(got.size(), 1u);

    // Errors cross with code and message; a throwing handler becomes an error reply.
    e.server.setMethodCallHandler([](const MethodCall& call, Responder respond) {
        if (call.method == "throw") throw std::runtime_error("boom");
        respond(Reply::error("no_model", "no_model"));
    });
    e.client.invokeMethod("translate", Value(), record);
    e.client.invokeMethod("throw", Value(), record);
    e.app.runPending();
    e.desktop.runPending();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].kind, Reply::Kind::Error);
    EXPECT_EQ(got[1].code, "no_model");
    EXPECT_EQ(got[2].code, "exception");
    EXPECT_EQ(got[2].message, "boom");

    // A handler removed between the call and its delivery answers not implemented.
    e.client.invokeMethod("translate", Value(), record);
    e.server.setMethodCallHandler({});
    e.app.runPending();
    e.desktop.runPending();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].kind, Reply::Kind::NotImplemented);
}

TEST(Messenger, InvalidUtf8TextArrivesAsADecodeError) {
    Ends e;
    bool handled = false;
    e.server.setMethodCallHandler([&](const MethodCall&, Responder respond) {
        handled = true;
        respond(Reply::success(Value()));
    });
    std::optional<Reply> got;
    e.client.invokeMethod("translate", Value(Map{{"text", Value(std::string("\xff"))}}),
                          [&](const Reply& r) { got = r; });
    e.app.runPending();
    e.desktop.runPending();
    EXPECT_FALSE(handled);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, Reply::Kind::Error);
    EXPECT_EQ(got->code, "decode");
}

TEST(Messenger, ChannelsAreSeparate) {
    Messenger m;
    ManualExecutor x;
    MethodChannel desktop(m, "vesk/desktop", &x);
    MethodChannel translate(m, "vesk/translate", &x);
    desktop.setMethodCallHandler([](const MethodCall&, Responder r) { r(Reply::success(Value(true))); });
    std::vector<Reply::Kind> kinds;
    translate.invokeMethod("axTrusted", Value(), [&](const Reply& r) { kinds.push_back(r.kind); });
    desktop.invokeMethod("axTrusted", Value(), [&](const Reply& r) { kinds.push_back(r.kind); });
    EXPECT_EQ(x.runPending(), 3);  // one not-implemented reply, one call, one reply
    EXPECT_EQ(kinds, (std::vector<Reply::Kind>{Reply::Kind::NotImplemented, Reply::Kind::Success}));
}

TEST(Messenger, ACallingChannelLeavesTheOtherEndsHandlerInPlace) {
    Messenger m;
    ManualExecutor x;
    MethodChannel server(m, "vesk/desktop", &x);
    server.setMethodCallHandler([](const MethodCall&, Responder r) { r(Reply::success(Value(true))); });
    { MethodChannel shortLived(m, "vesk/desktop", &x); }
    std::optional<Reply> got;
    MethodChannel client(m, "vesk/desktop", &x);
    client.invokeMethod("axTrusted", Value(), [&](const Reply& r) { got = r; });
    x.runPending();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, Reply::Kind::Success);
}
