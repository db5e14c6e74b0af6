// Time per output of the Korean post-editor, plamoPostKo, on model outputs of 20 to 200 UTF-16 code
// units translated from casual and polite Japanese sources, with the glossary shipped in
// assets/plamo/glossary.tsv (its protected titles are what the post-editor reads).
//
// Each corpus entry is its own benchmark, labelled with its branch and length; run with repetitions
// and read the median. Every pattern is compiled before timing starts (one untimed call per entry).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench/shippedtable.h"
#include "engine/plamo_ko/detail/posteditor.h"
#include "engine/plamo_ko/posteditor.h"
#include "engine/plamo_tables/plamoglossary.h"
#include "engine/text/text.h"

namespace {

using namespace quillara;

struct Sample {
    const char* name;
    std::u16string_view source;
    std::u16string_view output;
};

// Model outputs as the model gives them: leaked Japanese punctuation, written-style and polite
// endings where the source is casual, currency, kanji, kana and conjugation slips.
const Sample kCorpus[] = {
    {"casual_short", u"明日行く？ｗｗ", u"내일 갈 거예요？ｗｗ 나도 같이 가고 싶다"},
    {"polite_short", u"ありがとうございます！", u"감사합니다！ 정말 많은 도움이 됐어요."},
    {"casual_mid", u"昨日、友達に1000円借りたんだけど、まだ返してない。やばい。",
     u"어제 친구에게 1000원 빌렸는데, 아직 안 갚았다. 큰일이다."},
    {"polite_mixed_lines", u"お疲れ様です。\n明日の会議、10時からだよ\nよろしくお願いします。",
     u"수고하셨습니다.\n내일 회의는 10시부터입니다\n잘 부탁드립니다."},
    {"casual_kana", u"ラーメン食べに行こうよ〜　めっちゃお腹すいた",
     u"ラーメン 먹으러 가자〜　정말 배고프다"},
    {"casual_200",
     u"昨日さ、父の姉と一緒に東京に行ったんだけど、ラーメンが1杯2000円もしてびっくりした。"
     u"でも超おいしかったから、また行きたいと思う。彼は来なかったけどね。熱が37度5分あったらしい。",
     u"어제 말이야, 아버지의 고모랑 같이 東京(도쿄)에 갔는데, 라멘이 한 그릇에 2000원이나 해서 깜짝 "
     u"놀랐습니다。　"
     u"그래도 超맛있었으니까 또 가고 싶다고 생각한다. 그는 오지 않았지만요. 열이 37도 5분 있었다고 합니다. "
     u"정말로 very 좋았음ｗｗ 그것은 최고의 여행이었다. 다음에는 너에게도 보여 줄게요. "
     u"ラーメン 사진도 많이 찍었어요. 저는 또 갈 거예요"},
    {"polite_200",
     u"先日はありがとうございました。おかげさまで無事に引っ越しが終わりました。"
     u"新しい部屋はとても広くて、駅からも近いです。今度ぜひ遊びに来てください。お待ちしています。",
     u"지난번에는 감사했습니다. 덕분에 무사히 이사를 마쳤습니다。　새 방은 아주 넓고, 역에서도 가깝습니다. "
     u"다음에 꼭 놀러 와 주세요. 기다리고 있겠습니다. 그리고 前 집주인에게도 인사를 드렸습니다. "
     u"정말 좋은 분이셨어요. 이사 비용은 약 5만 원 정도 들었습니다. 앞으로도 잘 부탁드립니다. "
     u"항상 고맙습니다. 조만간 연락드릴게요. 정말 감사합니다. 건강하세요!!"},
};

const PlamoGlossary* glossary() {
    static const std::optional<PlamoGlossary> g = []() -> std::optional<PlamoGlossary> {
        const auto fileText = bench::shippedTable("glossary.tsv");
        if (!fileText) return std::nullopt;
        auto parsed = PlamoGlossary::parse(*fileText);
        if (!parsed) return std::nullopt;
        return std::move(parsed.glossary);
    }();
    return g ? &*g : nullptr;
}

void PostKo(benchmark::State& state, const Sample& sample) {
    const PlamoGlossary* g = glossary();
    if (!g) {
        state.SkipWithError("assets/plamo/glossary.tsv is missing or does not parse");
        return;
    }
    state.SetLabel((detail::polite(sample.source) ? "polite, " : "casual, ") +
                   std::to_string(sample.output.size()) + " units");
    benchmark::DoNotOptimize(plamoPostKo(sample.output, sample.source, *g));  // compiles the patterns
    for (auto _ : state) benchmark::DoNotOptimize(plamoPostKo(sample.output, sample.source, *g));
}

const bool kRegistered = [] {
    for (const auto& sample : kCorpus)
        benchmark::RegisterBenchmark(sample.name, PostKo, sample)->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
