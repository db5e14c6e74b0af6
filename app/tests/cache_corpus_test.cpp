// The prompt cache never changes a translation. Requests built by the engine from real inputs
// (single chat lines with the user's names and the glossary, batches of eight, long texts cut in
// pieces, every one of the 53 target languages) go through the engine, lexcore and llama.cpp on
// the wide K-quant synthetic model, where a decode's row count changes the rounding: with the cache
// on and the openings warmed, again in another order with a warm cache, and with the cache off in
// reverse order. Every pass gives the same translations, and streaming changes none of them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/languages.h"
#include "engine/plamo/engineservice.h"
#include "engine/plamo/tests/service/standincontrol.h"

using namespace quillara;
using namespace quillara::testing;

namespace {

struct Case {
    std::vector<std::u16string> texts;  // one text: translate(); more: translateMany()
    std::u16string source, target;
};

std::vector<Case> corpus() {
    const std::u16string longKo =
        u"오늘 진짜 길었어. 아침에 지하철이 멈춰서 회사에 늦었고, 점심에는 민수랑 같이 라멘 먹으러 갔는데 "
        u"줄이 "
        u"너무 길어서 결국 편의점 도시락 먹었어. 오후에는 회의가 세 개나 있었고 마지막 회의는 한 시간이나 "
        u"늦게 "
        u"끝났어. 집에 오는 길에 비까지 와서 우산도 없이 뛰어왔어. 그래도 저녁에 유나한테서 연락 와서 기분 "
        u"좋아졌어. "
        u"주말에 같이 영화 보러 가자고 했는데 너도 올래? 시간 되면 알려줘!";
    const std::u16string longEn =
        u"So yesterday I finally tried that new ramen place near the station that everyone keeps talking "
        u"about, and honestly it was worth the wait. The broth was rich but not too salty, the noodles were "
        u"perfect, and they even had a vegetarian option for my sister. We should go together next week if "
        u"you "
        u"are free, maybe on Thursday after work?";
    std::vector<Case> cases = {
        {{u"민수야 오늘 뭐 해? 같이 게임하자"}, u"ko", u"ja"},
        {{u"ユナ、明日ひま？映画見に行こうよ"}, u"ja", u"ko"},
        {{u"ㅋㅋㅋ 진짜 대박이다 내일 봐"}, u"ko", u"en"},
        {{u"민수야 오늘 뭐 해? 같이 게임하자"}, u"ko", u"ja"},
        {{u"배고파", u"민수랑 유나도 온대", u"몇 시에 만나?", u"ㅇㅋ", u"지금 출발할게", u"늦어서 미안 ㅠㅠ",
          u"어디야?", u"역 앞에서 기다릴게"},
         u"ko",
         u"ja"},
        {{u"おはよう", u"今日は雨だね", u"ユナも来るって", u"了解！", u"駅で待ってる", u"ごめん、遅れる",
          u"どこにいる？", u"またね"},
         u"ja",
         u"ko"},
        {{longKo}, u"ko", u"ja"},
        {{longEn}, u"en", u"ko"},
        {{longKo, u"짧은 것도 하나", longKo + u" 끝!"}, u"ko", u"en"},
    };
    for (const auto& target : langCodes()) {
        const std::u16string source = target == u"ko" ? u"ja" : u"ko";
        cases.push_back(
            {{source == u"ko" ? u"내일 같이 밥 먹을래?" : u"明日一緒にご飯食べる？"}, source, target});
    }
    return cases;
}

using Outputs = std::vector<std::vector<std::u16string>>;

// Runs `order` of the cases through `engine`; the outputs stay in case order.
Outputs runAll(PlamoEngine& engine, const std::vector<Case>& cases, const std::vector<std::size_t>& order,
               bool stream) {
    Outputs out(cases.size());
    for (std::size_t i : order) {
        const Case& c = cases[i];
        std::optional<std::vector<std::u16string>> got;
        std::string error;
        bool replied = false;
        if (c.texts.size() == 1) {
            engine.translate(
                c.texts[0], c.source, c.target,
                [&](PlamoReply<std::u16string> r) {
                    replied = true;
                    if (r.ok()) got = std::vector<std::u16string>{*r.value};
                    error = plamoErrorText(r.error);
                },
                stream ? PlamoEngine::Partial([](const std::u16string&) {}) : PlamoEngine::Partial());
        } else {
            engine.translateMany(c.texts, c.source, c.target, [&](PlamoReply<std::vector<std::u16string>> r) {
                replied = true;
                got = r.value;
                error = plamoErrorText(r.error);
            });
        }
        EXPECT_TRUE(waitFor([&] { return replied; }, 120000)) << "case " << i;
        EXPECT_TRUE(got.has_value()) << "case " << i << ": " << error;
        out[i] = got.value_or(std::vector<std::u16string>{});
    }
    return out;
}

TEST(PromptCacheCorpus, TranslationsAreTheSameWithTheCacheOnOffAndInAnyOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = QStringLiteral(QUILLARA_TEST_WIDE_MODEL);
    ASSERT_TRUE(QFile::exists(model));
    const std::vector<Case> cases = corpus();
    std::vector<std::size_t> forward(cases.size());
    for (std::size_t i = 0; i < forward.size(); ++i) forward[i] = i;
    std::vector<std::size_t> reversed(forward.rbegin(), forward.rend());
    std::vector<std::size_t> interleaved;  // evens, then odds: other neighbours, other cached heads
    for (std::size_t i = 0; i < cases.size(); i += 2) interleaved.push_back(i);
    for (std::size_t i = 1; i < cases.size(); i += 2) interleaved.push_back(i);

    auto options = [&](int cacheMode) {
        PlamoEngine::Options o;
        o.modelFile = [model] { return model.toStdU16String(); };
        o.cacheMode = cacheMode;
        return o;
    };
    const PlamoNames names = {{u"ミンス", u"민수"}, {u"ユナ", u"유나"}};

    Outputs cached, warmAgain, streamed;
    {
        PlamoEngine engine(options(1));
        engine.setNames(names);
        engine.setWarmDirections({{u"ko", u"ja"}, {u"ja", u"ko"}});
        engine.keepLoaded(true);
        cached = runAll(engine, cases, forward, false);
        warmAgain = runAll(engine, cases, interleaved, false);
        streamed = runAll(engine, cases, reversed, true);
    }
    Outputs uncached;
    {
        PlamoEngine engine(options(0));
        engine.setNames(names);
        uncached = runAll(engine, cases, reversed, false);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        ASSERT_EQ(cached[i].size(), cases[i].texts.size());
        EXPECT_EQ(warmAgain[i], cached[i]) << "a warm cache in another order";
        EXPECT_EQ(streamed[i], cached[i]) << "streamed";
        EXPECT_EQ(uncached[i], cached[i]) << "the cache off";
    }
}

}  // namespace
