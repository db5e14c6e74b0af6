// The bridge over the real engine, lexcore and llama.cpp on the synthetic model: a repeated text is
// answered from the cache, with no model left to call.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <filesystem>

#include "app/bridge.h"
#include "app/tests/testengine.h"
#include "engine/plamo/tests/service/standincontrol.h"
#include "inference/modelcheck.h"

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

// A model file that would crash llama.cpp is refused before loading, and the error that reaches
// the screens names what is wrong with it rather than only the library's status.
TEST(BridgeOnLexcore, ABrokenModelFileIsNamedInTheError) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("model.gguf"));
    PlamoEngine::Options o = lexcoreEngine(model);
    o.modelProblem = [](const std::u16string& path) {
        return lexcore::modelFileProblem(std::filesystem::path(path));
    };
    QFile file(model);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const QByteArray key = QByteArrayLiteral("plamo3.block_count");
    const qsizetype at = bytes.indexOf(key);
    ASSERT_GT(at, 0);
    const quint32 layers = 1000000;
    std::memcpy(bytes.data() + at + key.size() + 4, &layers, 4);  // after the value's type
    file.seek(0);
    file.write(bytes);
    file.close();

    PlamoEngine engine(std::move(o));
    TranslationBridge bridge(engine);
    bridge.setPair(u"ko", u"ja");
    std::optional<PlamoReply<std::u16string>> reply;
    bridge.translateAuto(u"내일 보자", std::nullopt, [&](auto r) { reply = std::move(r); });
    ASSERT_TRUE(waitFor([&] { return reply.has_value(); }, 60000));
    EXPECT_EQ(plamoUnavailableReason(reply->error), "load -1");
    EXPECT_NE(plamoErrorText(reply->error).find("block_count is 1000000, outside 1 to 512"),
              std::string::npos)
        << plamoErrorText(reply->error);
}

}  // namespace
