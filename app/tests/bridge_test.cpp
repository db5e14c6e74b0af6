// The translation bridge over the engine and the stand-in library: direction, texts left alone,
// the cache and its limit, names.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "app/bridge.h"
#include "standincontrol.h"
#include "testengine.h"
#include "text/text.h"

using namespace quillara;
using namespace quillara::testing;

namespace {

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        engine = std::make_unique<PlamoEngine>(standInEngine(dir.filePath(QStringLiteral("model.gguf"))));
        bridge = std::make_unique<TranslationBridge>(*engine);
    }

    std::u16string automatic(std::u16string text, std::optional<std::u16string> target = std::nullopt) {
        std::optional<PlamoReply<std::u16string>> reply;
        bridge->translateAuto(std::move(text), std::move(target), [&](auto r) { reply = std::move(r); });
        EXPECT_TRUE(waitFor([&] { return reply.has_value(); }));
        EXPECT_TRUE(reply && reply->ok()) << plamoErrorText(reply ? reply->error : nullptr);
        return reply && reply->value ? *reply->value : u"";
    }

    std::vector<std::u16string> many(std::vector<std::u16string> texts, std::u16string target) {
        std::optional<PlamoReply<std::vector<std::u16string>>> reply;
        bridge->translateManyTo(std::move(texts), std::move(target), std::nullopt,
                                [&](auto r) { reply = std::move(r); });
        EXPECT_TRUE(waitFor([&] { return reply.has_value(); }));
        EXPECT_TRUE(reply && reply->ok());
        return reply && reply->value ? *reply->value : std::vector<std::u16string>{};
    }

    // The (source, target) pair of every prompt the library saw since the last call.
    std::vector<std::string> directions() {
        std::vector<std::string> out;
        const std::string all = standin.prompts();
        const std::string input = "<|plamo:tag|>input", lang = "<|plamo:key|>lang<|plamo:val|>",
                          msg = "<|plamo:msg|>";
        for (std::size_t at = all.find(input); at != std::string::npos; at = all.find(input, at + 1)) {
            std::string source;
            if (all.compare(at + input.size(), lang.size(), lang) == 0) {
                auto start = at + input.size() + lang.size();
                source = all.substr(start, all.find(msg, start) - start);
            }
            auto out_ = all.find("<|plamo:tag|>output" + lang, at) +
                        std::string("<|plamo:tag|>output").size() + lang.size();
            out.push_back(source + ">" + all.substr(out_, all.find(msg, out_) - out_));
        }
        standin.call("standin_clear_records");
        return out;
    }

    StandIn standin;
    QTemporaryDir dir;
    std::unique_ptr<PlamoEngine> engine;
    std::unique_ptr<TranslationBridge> bridge;
};

TEST_F(BridgeTest, DirectionFollowsTheScriptAndThePair) {
    bridge->setPair(u"ko", u"ja");
    automatic(u"오늘 뭐 해");
    automatic(u"今日は何してるの");
    automatic(u"what are you doing");
    EXPECT_EQ(directions(), (std::vector<std::string>{"ko>ja", "ja>ko", ">ko"}));

    // With a target: a Korean text into Korean stays as it is; a Japanese one comes from "ja".
    EXPECT_EQ(automatic(u"안녕 친구", u"ko"), u"안녕 친구");
    automatic(u"元気だよ", u"ko");
    EXPECT_EQ(directions(), std::vector<std::string>{"ja>ko"});

    // Latin text is taken as the user's language when that is Latin-script.
    bridge->setPair(u"en", u"fr");
    automatic(u"bonjour mon ami");
    EXPECT_EQ(directions(), std::vector<std::string>{"en>fr"});
}

TEST_F(BridgeTest, TextsWithoutLettersComeBackUnsent) {
    bridge->setPair(u"ko", u"ja");
    EXPECT_EQ(automatic(u"12345 😀!"), u"12345 😀!");
    EXPECT_TRUE(directions().empty());
}

TEST_F(BridgeTest, RepeatsComeFromTheCacheUntilTheNamesChange) {
    bridge->setPair(u"ko", u"ja");
    const auto first = automatic(u"뭐 해");
    EXPECT_EQ(directions().size(), 1u);
    EXPECT_EQ(automatic(u"뭐 해"), first);
    EXPECT_TRUE(directions().empty()) << "served from the cache";
    automatic(u"뭐 해", u"en");
    EXPECT_EQ(directions().size(), 1u) << "another target is another entry";
    bridge->setTranslateNames({{u"ミンス", u"민수"}});
    EXPECT_EQ(bridge->cacheSize(), 0u);
    automatic(u"뭐 해");
    EXPECT_EQ(directions().size(), 1u);
}

TEST_F(BridgeTest, BatchesMixCachedAndNewTranslations) {
    many({u"하나", u"둘"}, u"ja");
    directions();
    const auto out = many({u"둘", u"셋", u"하나"}, u"ja");
    EXPECT_EQ(out, (std::vector<std::u16string>{u"둘", u"셋", u"하나"}));  // the stand-in echoes
    EXPECT_EQ(directions(), std::vector<std::string>{"ko>ja"}) << "only the missing text is sent";
}

TEST_F(BridgeTest, AFullCacheIsEmptiedBeforeNewResults) {
    std::vector<std::u16string> texts;
    for (int i = 0; i <= 2000; ++i) texts.push_back(u"텍스트 " + text::fromUtf8(std::to_string(i)));
    many(texts, u"ja");
    ASSERT_EQ(bridge->cacheSize(), 2001u);
    // The cached text asked together with a new one is still answered from what was found.
    const auto out = many({texts[0], u"새 텍스트"}, u"ja");
    EXPECT_EQ(out, (std::vector<std::u16string>{texts[0], u"새 텍스트"}));
    EXPECT_EQ(bridge->cacheSize(), 1u);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
