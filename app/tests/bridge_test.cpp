// The translation bridge over the engine and the stand-in library: direction, texts left alone,
// the cache and its limits, names.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <map>

#include "app/bridge.h"
#include "app/tests/testengine.h"
#include "engine/plamo/tests/service/standincontrol.h"
#include "engine/text/text.h"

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

// The cache's byte budget on its own, small enough to read (1,600 bytes: entries of up to 100
// bytes are kept). Each step puts an entry of `units` code units in all (key and translation, two
// bytes each) or, with units 0, looks `key` up; `kept` lists the keys left, most recently used first.
TEST(ResultCache, KeepsTheMostRecentlyUsedWithinItsBudget) {
    struct Step {
        char key;
        std::size_t units;
    };
    // Puts each of `keys` with `units`, or (units 0) looks each up.
    auto steps = [](std::initializer_list<std::pair<const char*, std::size_t>> runs) {
        std::vector<Step> out;
        for (const auto& [keys, units] : runs)
            for (const char* k = keys; *k; ++k) out.push_back({*k, units});
        return out;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string kept;
    };
    const std::vector<Case> cases = {
        {"all within the budget", steps({{"abc", 50}}), "cba"},
        {"sixteen at the share fill it", steps({{"abcdefghijklmnop", 50}}), "ponmlkjihgfedcba"},
        {"the oldest leaves first", steps({{"abcdefghijklmnopq", 50}}), "qponmlkjihgfedcb"},
        {"a hit is used again", steps({{"abcdefghijklmnop", 50}, {"a", 0}, {"q", 50}}), "qaponmlkjihgfedc"},
        {"one entry pushes several out", steps({{"abcde", 10}, {"fghijklmnopqrst", 50}, {"u", 50}}),
         "utsrqponmlkjihgf"},
        {"an entry over the share is not kept", steps({{"a", 10}, {"b", 51}, {"c", 10}}), "ca"},
        {"nor is the stale one it replaces", steps({{"ab", 10}, {"a", 51}}), "b"},
        {"a new translation replaces the old", steps({{"ab", 10}, {"a", 30}}), "ab"},
        {"a miss changes nothing", steps({{"ab", 10}, {"z", 0}}), "ba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultCache cache(1600);
        ASSERT_EQ(cache.entryLimit(), 100u);
        std::map<char, std::size_t> units;
        for (const Step& step : c.steps) {
            const std::u16string key(1, char16_t(step.key));
            if (step.units == 0) {
                const bool held = units.count(step.key) > 0;
                EXPECT_EQ(cache.find(key) != cache.end(), held) << step.key;
                continue;
            }
            cache.put(key, std::u16string(step.units - 1, u'x'));
            units.erase(step.key);
            if (step.units * 2 <= cache.entryLimit()) units[step.key] = step.units;
        }
        std::string kept;
        std::size_t bytes = 0;
        for (char k : c.kept) bytes += units.at(k) * 2;
        // What is left, most recently used first: each find below moves its key to the front, so
        // looking up in reverse order of recency leaves the order as it was and checks it.
        for (auto it = c.kept.rbegin(); it != c.kept.rend(); ++it) {
            const auto hit = cache.find(std::u16string(1, char16_t(*it)));
            ASSERT_NE(hit, cache.end()) << *it << " was evicted";
            EXPECT_EQ(hit->second.size(), units.at(*it) - 1) << *it;
        }
        EXPECT_EQ(cache.size(), c.kept.size());
        EXPECT_EQ(cache.bytes(), bytes);
        EXPECT_LE(cache.bytes(), cache.budget());
    }
}

// Through the bridge with the real budget: a long text within the share of one entry is served from
// the cache, one beyond it is translated again each time and leaves the cache as it was.
TEST_F(BridgeTest, TextsTooLargeToKeepAreNotCached) {
    const std::size_t share = ResultCache::kDefaultBudget / 16;
    // Bytes of an entry: the key (target, separator, text) and the translation, which the stand-in
    // makes as long as the text, two bytes a code unit.
    auto textFor = [](std::size_t entryBytes) { return std::u16string(entryBytes / 4 - 2, u'가'); };
    const std::u16string kept = textFor(share - 8), huge = textFor(share + 8);
    bridge->setPair(u"ko", u"ja");
    automatic(u"짧은 말");
    directions();
    const std::size_t before = bridge->cacheBytes();

    EXPECT_EQ(automatic(kept), kept);
    EXPECT_FALSE(directions().empty());
    EXPECT_EQ(automatic(kept), kept);
    EXPECT_TRUE(directions().empty()) << "a long text within the share is served from the cache";
    EXPECT_GT(bridge->cacheBytes(), before + share - 16);

    const std::size_t withKept = bridge->cacheBytes();
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        EXPECT_EQ(automatic(huge), huge);
        EXPECT_FALSE(directions().empty()) << "a text too large to keep is sent each time";
        EXPECT_EQ(bridge->cacheBytes(), withKept);
    }
    automatic(u"짧은 말");
    EXPECT_TRUE(directions().empty()) << "earlier entries stay";
}

}  // namespace
