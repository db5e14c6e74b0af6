// ScreenTranslate over a real messenger: the desktop end calls `vesk/translate` from a manual
// executor, the handler runs on the Qt event loop over the bridge, the engine and the stand-in
// inference library.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "app/screentranslate.h"
#include "app/tests/testengine.h"
#include "channels/qtexecutor.h"
#include "engine/plamo/tests/service/standincontrol.h"

using namespace quillara;
using namespace quillara::testing;
using channels::List;
using channels::Map;
using channels::Reply;
using channels::Value;

namespace {

// Wires both ends of the channel inside one process. A call leaves `desktop`, crosses `messenger`
// to `screen`, and goes on through the bridge to the engine, while its reply waits in
// `desktopThread` until a test runs it. Tests steer the inference side through `standin` and check
// both the reply and what the engine was asked to do.
class ScreenTranslateTest : public ::testing::Test {
protected:
    // Builds from the inside out, because the bridge keeps to the engine and the screen to both. A
    // failed assertion here makes gtest skip the test body, so the pointers are not used while
    // null.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        engine = std::make_unique<PlamoEngine>(standInEngine(modelPath()));
        bridge = std::make_unique<TranslationBridge>(*engine);
        bridge->setPair(u"ko", u"ja");
        screen = std::make_unique<ScreenTranslate>(*bridge, *engine);
        screen->init(messenger, &appThread);
    }

    QString modelPath() const { return dir.filePath(QStringLiteral("model.gguf")); }

    // Sends one call from the desktop end and waits (bounded) for its reply.
    Reply call(const std::string& method, Value argument = Value()) {
        // Filled by the reply callback, which runs inside `runPending()` below. The check is an
        // EXPECT because ASSERT cannot be used in a function that returns a value; on a timeout
        // the caller gets a "test" error instead of an empty optional.
        std::optional<Reply> got;
        desktop.invokeMethod(method, std::move(argument), [&](const Reply& r) { got = r; });
        EXPECT_TRUE(waitFor([&] {
            desktopThread.runPending();
            return got.has_value();
        })) << method;
        return got.value_or(Reply::error("test", "no reply"));
    }

    StandIn standin;
    QTemporaryDir dir;
    std::unique_ptr<PlamoEngine> engine;
    std::unique_ptr<TranslationBridge> bridge;
    channels::Messenger messenger;
    QObject appContext;
    channels::QtExecutor appThread{&appContext};
    channels::ManualExecutor desktopThread;
    channels::MethodChannel desktop{messenger, "vesk/translate", &desktopThread};
    std::unique_ptr<ScreenTranslate> screen;
};

Value args(std::initializer_list<std::pair<const std::string, Value>> members) {
    return Value(Map(members));
}

TEST_F(ScreenTranslateTest, TranslateAutomaticallyThroughTheEngine) {
    standin.script("今日は何するの");
    Reply r = call("translate", args({{"text", Value("오늘 뭐 해")}}));
    ASSERT_EQ(r.kind, Reply::Kind::Success) << r.code << " " << r.message;
    EXPECT_EQ(r.value, Value("今日は何するの"));
    EXPECT_NE(standin.calls().find("generate"), std::string::npos);

    // A text with nothing to translate comes back as it is.
    EXPECT_EQ(call("translate", args({{"text", Value("12345 !")}})).value, Value("12345 !"));
}

// With a "stream" number the translation also reaches the desktop end as it arrives; "cancel"
// stops it and the call answers "cancelled".
TEST_F(ScreenTranslateTest, StreamedTranslationsArriveAsTheyGrowAndCancelStopsThem) {
    std::vector<std::pair<int, std::string>> partials;
    channels::MethodChannel desktopEnd{messenger, "vesk/desktop", &desktopThread};
    // Plays the desktop side of the second channel, where the partial texts arrive as calls. Every
    // call is answered, and `partials` is declared first so that it outlives the handler writing
    // to it.
    desktopEnd.setMethodCallHandler([&](const channels::MethodCall& c, channels::Responder respond) {
        if (c.method == "partialTranslation")
            partials.emplace_back(c.argument.find("request")->asInt32(), c.argument.find("text")->asString());
        respond(Reply::success(Value()));
    });
    standin.script("今日何する");
    Reply r = call("translate", args({{"text", Value("오늘 뭐 해")}, {"stream", Value(5)}}));
    ASSERT_EQ(r.kind, Reply::Kind::Success) << r.code << " " << r.message;
    EXPECT_EQ(r.value, Value("今日何する"));
    // The partials travel on a different channel from the reply, so they are awaited separately.
    // The five characters of the script give five calls.
    ASSERT_TRUE(waitFor([&] {
        desktopThread.runPending();
        return partials.size() == 5;
    }));
    // A partial holds the whole text so far, not the newest piece: the first is "今" and the last
    // equals the final reply. The 5 in the pair is the "stream" number sent with the call, not the
    // count.
    EXPECT_EQ(partials.front(), (std::pair<int, std::string>{5, "今"}));
    EXPECT_EQ(partials.back(), (std::pair<int, std::string>{5, "今日何する"}));

    standin.call("standin_hold", 1);
    std::optional<Reply> held;
    desktop.invokeMethod("translate", args({{"text", Value("내일 봐")}, {"stream", Value(6)}}),
                         [&](const Reply& reply) { held = reply; });
    ASSERT_TRUE(waitFor([&] {
        desktopThread.runPending();
        return standin.value("standin_holding") == 1;
    }));
    EXPECT_EQ(call("cancel").kind, Reply::Kind::Success);
    ASSERT_TRUE(waitFor([&] {
        desktopThread.runPending();
        return held.has_value();
    }));
    EXPECT_EQ(held->kind, Reply::Kind::Error);
    EXPECT_EQ(held->message, "cancelled");
    // Release the hold, or the next translation would block too. The echoed text shows that the
    // cancel did not carry over to a later call.
    standin.call("standin_hold", 0);
    EXPECT_EQ(call("translate", args({{"text", Value("내일 봐")}})).value, Value("내일 봐"))
        << "the next one runs";
}

TEST_F(ScreenTranslateTest, StatedSourceNotMatchingTheScriptLeavesTheEngineAlone) {
    // The text is Hangul but the stated source is Japanese, so it comes back unchanged even though
    // the target is valid.
    Reply r = call("translate",
                   args({{"text", Value("안녕하세요")}, {"source", Value("ja")}, {"target", Value("ko")}}));
    ASSERT_EQ(r.kind, Reply::Kind::Success);
    EXPECT_EQ(r.value, Value("안녕하세요"));
    EXPECT_EQ(standin.calls(), "") << "the engine was not touched";

    // With a matching source the text goes to the engine in that direction.
    standin.script("안녕");
    r = call("translate",
             args({{"text", Value("こんにちは")}, {"source", Value("ja")}, {"target", Value("ko")}}));
    ASSERT_EQ(r.kind, Reply::Kind::Success) << r.code << " " << r.message;
    EXPECT_EQ(r.value, Value("안녕"));
}

TEST_F(ScreenTranslateTest, TranslateManyAnswersOneTextEach) {
    Reply r = call("translateMany",
                   args({{"texts", Value(List{Value("하나"), Value("둘")})}, {"target", Value("ja")}}));
    ASSERT_EQ(r.kind, Reply::Kind::Success) << r.code << " " << r.message;
    EXPECT_EQ(r.value, Value(List{Value("하나"), Value("둘")}));  // the stand-in echoes
    // An empty list is a valid request and gives an empty list, not "bad_args".
    r = call("translateMany", args({{"texts", Value(List{})}, {"target", Value("ja")}}));
    EXPECT_EQ(r.value, Value(List{}));
}

TEST_F(ScreenTranslateTest, EngineFailuresAnswerTheirCodes) {
    standin.call("standin_set_load_status", 3);
    Reply r = call("translate", args({{"text", Value("오늘 뭐 해")}}));
    ASSERT_EQ(r.kind, Reply::Kind::Error);
    EXPECT_EQ(r.code, "engine");
    // `rfind` with position 0 is a prefix test: the message must begin with "load ", whatever
    // follows.
    EXPECT_EQ(r.message.rfind("load ", 0), 0u) << r.message;

    // Clear the forced load failure first, so that the missing file is the sole cause of the
    // errors below.
    standin.call("standin_set_load_status", 0);
    ASSERT_TRUE(QFile::remove(modelPath()));
    for (const char* method : {"translate", "translateMany"}) {
        // One map serves both methods: "translate" reads "text" and "translateMany" reads "texts",
        // and the extra key does no harm.
        r = call(method, args({{"text", Value("오늘 뭐 해")},
                               {"texts", Value(List{Value("뭐 해")})},
                               {"target", Value("ja")}}));
        ASSERT_EQ(r.kind, Reply::Kind::Error) << method;
        EXPECT_EQ(r.code, "no_model") << method;
        EXPECT_EQ(r.message, "no_model") << method;
    }
}

TEST_F(ScreenTranslateTest, NoticesUnknownMethodsAndBadArguments) {
    EXPECT_EQ(call("warmUp").kind, Reply::Kind::Success);
    EXPECT_TRUE(waitFor([&] { return engine->isLoaded(); })) << "the warm-up loads the model";
    // Keep the model loaded first, so that the running idle timer checked below comes from
    // "stopped".
    engine->keepLoaded(true);
    Reply stopped = call("stopped");
    EXPECT_EQ(stopped.kind, Reply::Kind::Success);
    EXPECT_TRUE(stopped.value.isNull());
    EXPECT_TRUE(engine->idleTimerActive()) << "keepLoaded(false) starts the idle countdown";

    EXPECT_EQ(call("speak", args({{"text", Value("x")}})).kind, Reply::Kind::NotImplemented);
    EXPECT_EQ(call("translateAll").kind, Reply::Kind::NotImplemented);

    struct Case {
        const char* name;
        const char* method;
        Value argument;
    };
    // Where a source is given without a target, the text must really be in that source's script. A
    // mismatched text is returned unchanged before the missing target matters, as the test of
    // reply order relies on.
    const Case cases[] = {
        {"no argument", "translate", Value()},
        {"argument a list", "translate", Value(List{Value("x")})},
        {"text missing", "translate", args({{"target", Value("ja")}})},
        {"text not a string", "translate", args({{"text", Value(int32_t(3))}})},
        {"source without target", "translate",
         args({{"text", Value("こんにちは")}, {"source", Value("ja")}})},
        {"texts missing", "translateMany", args({{"target", Value("ja")}})},
        {"target missing", "translateMany", args({{"texts", Value(List{Value("a")})}})},
        {"a text not a string", "translateMany",
         args({{"texts", Value(List{Value()})}, {"target", Value("ja")}})},
    };
    for (const Case& c : cases) {
        Reply r = call(c.method, c.argument);
        EXPECT_EQ(r.kind, Reply::Kind::Error) << c.name;
        EXPECT_EQ(r.code, "bad_args") << c.name;
    }
}

TEST_F(ScreenTranslateTest, RepliesReachTheirOwnCallersWhateverTheOrder) {
    // The first text needs the engine, the second does not: the second is answered first.
    standin.script("今日は");
    // Both calls are sent before any reply is run, so this records the order in which the answers
    // arrive. The labels tie a value to its own callback, which would expose swapped replies.
    std::vector<std::string> order;
    desktop.invokeMethod("translate", args({{"text", Value("오늘")}}),
                         [&](const Reply& r) { order.push_back("engine=" + r.value.asString()); });
    // Hangul with a stated Japanese source skips the engine, so this answer overtakes the first
    // call, which has to wait for a generation.
    desktop.invokeMethod("translate", args({{"text", Value("안녕")}, {"source", Value("ja")}}),
                         [&](const Reply& r) { order.push_back("unchanged=" + r.value.asString()); });
    EXPECT_TRUE(waitFor([&] {
        desktopThread.runPending();
        return order.size() == 2;
    }));
    EXPECT_EQ(order, (std::vector<std::string>{"unchanged=안녕", "engine=今日は"}));
}

}  // namespace
