// The bridge over the real engine, lexcore and llama.cpp on the synthetic model: a repeated text is
// answered from the cache, with no model left to call.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "app/bridge.h"
#include "standincontrol.h"
#include "testengine.h"

using namespace quillara;
using namespace quillara::testing;

namespace {

TEST(BridgeOnLexcore, RepeatIsAnsweredWithoutTheLibrary) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("model.gguf"));
    PlamoEngine engine(lexcoreEngine(model));
    TranslationBridge bridge(engine);
    bridge.setPair(u"ko", u"ja");

    auto ask = [&](std::u16string text) {
        std::optional<PlamoReply<std::u16string>> reply;
        bridge.translateAuto(std::move(text), std::nullopt, [&](auto r) { reply = std::move(r); });
        EXPECT_TRUE(waitFor([&] { return reply.has_value(); }, 60000));
        return reply.value_or(PlamoReply<std::u16string>{});
    };

    const auto first = ask(u"오늘 뭐 해? 같이 놀자");
    ASSERT_TRUE(first.ok()) << plamoErrorText(first.error);
    // Let the idle unload run, then take the model away: only the cache can answer now.
    ASSERT_TRUE(waitFor([&] { return !engine.isLoaded(); }, 5000));
    ASSERT_TRUE(QFile::remove(model));

    const auto repeat = ask(u"오늘 뭐 해? 같이 놀자");
    ASSERT_TRUE(repeat.ok()) << plamoErrorText(repeat.error);
    EXPECT_EQ(*repeat.value, *first.value);

    const auto other = ask(u"내일 보자");
    EXPECT_EQ(plamoUnavailableReason(other.error), "no_model") << "a new text does need the model";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
