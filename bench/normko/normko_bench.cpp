// Time per call of the Korean source normalisation over a Korean chat text of 200 UTF-16 code units,
// with the slang and phrase tables shipped in assets/plamo/.
//
// The tables are read and set once, outside the timed loops, as the engine does at its first Korean
// request; the phrase matcher is built before timing starts (its build is timed on its own). A
// missing table makes its benchmark report an error instead of a time.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench/shippedtable.h"
#include "engine/plamo_ko/sourcenorm.h"
#include "engine/text/text.h"

namespace {

using namespace quillara;

// Korean chat of 200 code units: slips, internet spellings, clipped endings, slang and set phrases.
const std::u16string kKoreanChat =
    u"ㅎ하이 좋은 아침ㅋㅋ 어제 겜 ㄹㅇ 재밌었음 머해? 넘 졸려ㅠㅠ 걍 자고 싶다 낼 학교 가야 됨ㅋㅋ "
    u"셤 기간이라 ㅈㄴ 바쁨 3일째 밤샘 중ㅡㅡ 왜케 힘들지 솔까 갠적으로 이번 시험 망한 듯 "
    u"글구 담에 피시방 ㄱㄱ? 아 그리고 나 먼저 감ㅋㅋ 수고하셨습니다 잘 자 ㅂㅂ 안뇽~ 오늘 진짜 "
    u"고마웠어 너무 좋았어 ㅇㅈ? 다음에 또 보자 ㄹㅇ로 배고파ㅋㅋ 밥 ㄱㄱ!";

bool loadTables(benchmark::State& state) {
    static const bool loaded = [] {
        const auto slang = bench::shippedTable("ko_slang_norm.tsv");
        const auto phrase = bench::shippedTable("ko_phrase.tsv");
        if (!slang || !phrase) return false;
        setPlamoSlang(plamoParseSlang(*slang));
        setPlamoPhrase(plamoParsePhrase(*phrase));
        plamoPhraseKo(u"");  // builds the phrase matcher
        return true;
    }();
    if (!loaded) state.SkipWithError("assets/plamo/ko_slang_norm.tsv or ko_phrase.tsv is missing");
    return loaded;
}

std::string label(std::size_t entries) {
    return std::to_string(entries) + " entries, " + std::to_string(kKoreanChat.size()) + " units";
}

void NormKo(benchmark::State& state) {
    state.SetLabel(std::to_string(kKoreanChat.size()) + " units");
    for (auto _ : state) benchmark::DoNotOptimize(plamoNormKo(kKoreanChat));
}
BENCHMARK(NormKo)->Unit(benchmark::kMicrosecond);

void PhraseKo(benchmark::State& state) {
    if (!loadTables(state)) return;
    state.SetLabel(label(plamoPhrase()->size()));
    for (auto _ : state) benchmark::DoNotOptimize(plamoPhraseKo(kKoreanChat));
}
BENCHMARK(PhraseKo)->Unit(benchmark::kMicrosecond);

void SlangKo(benchmark::State& state) {
    if (!loadTables(state)) return;
    state.SetLabel(label(plamoSlang()->size()));
    for (auto _ : state) benchmark::DoNotOptimize(plamoSlangKo(kKoreanChat));
}
BENCHMARK(SlangKo)->Unit(benchmark::kMicrosecond);

// The three in the request builder's order, for a target other than Japanese.
void NormPhraseSlangKo(benchmark::State& state) {
    if (!loadTables(state)) return;
    state.SetLabel(std::to_string(kKoreanChat.size()) + " units");
    for (auto _ : state) benchmark::DoNotOptimize(plamoSlangKo(plamoPhraseKo(plamoNormKo(kKoreanChat))));
}
BENCHMARK(NormPhraseSlangKo)->Unit(benchmark::kMicrosecond);

// The one-time cost after a new phrase list: building and compiling the matcher, and one call.
void PhraseKoFirstCall(benchmark::State& state) {
    const auto file = bench::shippedTable("ko_phrase.tsv");
    if (!file) {
        state.SkipWithError("assets/plamo/ko_phrase.tsv is missing");
        return;
    }
    const auto list = plamoParsePhrase(*file);
    for (auto _ : state) benchmark::DoNotOptimize(plamoPhraseKo(kKoreanChat, list));
}
BENCHMARK(PhraseKoFirstCall)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
