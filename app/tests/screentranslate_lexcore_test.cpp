// ScreenTranslate end to end on the real engine, lexcore and llama.cpp with the synthetic model:
// a "translate" call from the desktop end comes back as a text, a list call as one text per item,
// and with the model file gone a new text answers the "no_model" code.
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

TEST(ScreenTranslateOnLexcore, TranslateCallsGoThroughTheModel) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("model.gguf"));
    PlamoEngine engine(lexcoreEngine(model));
    TranslationBridge bridge(engine);
    bridge.setPair(u"ko", u"ja");

    channels::Messenger messenger;
    QObject appContext;
    channels::QtExecutor appThread(&appContext);
    channels::ManualExecutor desktopThread;
    ScreenTranslate screen(bridge, engine);
    screen.init(messenger, &appThread);
    channels::MethodChannel desktop(messenger, "vesk/translate", &desktopThread);

    auto call = [&](const std::string& method, Value argument) {
        std::optional<Reply> got;
        desktop.invokeMethod(method, std::move(argument), [&](const Reply& r) { got = r; });
        EXPECT_TRUE(waitFor(
            [&] {
                desktopThread.runPending();
                return got.has_value();
            },
            60000));
        return got.value_or(Reply::error("test", "no reply"));
    };

    Reply one = call("translate", Value(Map{{"text", Value("오늘 뭐 해? 같이 놀자")}}));
    ASSERT_EQ(one.kind, Reply::Kind::Success) << one.code << " " << one.message;
    EXPECT_TRUE(one.value.isString());

    Reply many = call(
        "translateMany",
        Value(Map{{"texts", Value(List{Value("하나"), Value("둘"), Value("셋")})}, {"target", Value("ja")}}));
    ASSERT_EQ(many.kind, Reply::Kind::Success) << many.code << " " << many.message;
    ASSERT_TRUE(many.value.isList());
    EXPECT_EQ(many.value.asList().size(), 3u);

    // After the idle unload, with the file gone, a new text cannot be served.
    ASSERT_TRUE(waitFor([&] { return !engine.isLoaded(); }, 5000));
    ASSERT_TRUE(QFile::remove(model));
    Reply missing = call("translate", Value(Map{{"text", Value("내일 보자")}}));
    ASSERT_EQ(missing.kind, Reply::Kind::Error);
    EXPECT_EQ(missing.code, "no_model");
}

}  // namespace
