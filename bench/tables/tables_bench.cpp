// Time per call of the table-driven text steps, with the tables shipped in assets/plamo/.
//
// Each benchmark reads its table once (outside the timed loop) and runs one step per iteration over
// a chat text of about 200 UTF-16 code units. A missing table makes its benchmark report an error
// instead of a time. To add a step: load its table with bench::shippedTable(), then time it like the ones
// below.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench/shippedtable.h"
#include "engine/plamo_tables/plamoglossary.h"
#include "engine/plamo_tables/plamohints.h"
#include "engine/text/text.h"

namespace {

using namespace quillara;

// A Japanese chat message of about 200 code units: greetings, reactions, game talk and an amount.
const std::u16string kJapaneseChat =
    u"おはよう！昨日の配信見た？マジで草生えたｗｗ推しが新しいスキン出してて、ガチャ回したら一発で当たった！"
    u"今夜ランクマ行かない？二十時くらいからなら大丈夫だよ。お疲れ様、また明日ね。ありがとう、助かったよ～"
    u"あとさ、この前貸した500円いつでもいいから返してね。よろしく！おやすみ。ところで東京タワーの近くのカフェ"
    u"、"
    u"めっちゃ良かったよ！そういえば新しいイベントもうすぐ始まるらしいから、一緒にやろうね。";

// The shipped Japanese glossary parsed once, or an error reported on `state`.
const PlamoGlossary* japaneseGlossary(benchmark::State& state) {
    static const auto parsed = [] {
        auto file = bench::shippedTable("glossary.tsv");
        return file ? PlamoGlossary::parse(*file)
                    : PlamoGlossary::Parsed{std::nullopt, "assets/plamo/glossary.tsv is missing"};
    }();
    if (!parsed) state.SkipWithError(parsed.error.c_str());
    return parsed ? &*parsed.glossary : nullptr;
}

void GlossaryForPrompt(benchmark::State& state) {
    const PlamoGlossary* glossary = japaneseGlossary(state);
    if (!glossary) return;
    state.SetLabel(std::to_string(glossary->size()) + " entries, " + std::to_string(kJapaneseChat.size()) +
                   " units");
    for (auto _ : state) benchmark::DoNotOptimize(glossary->forPrompt(kJapaneseChat));
}
BENCHMARK(GlossaryForPrompt)->Unit(benchmark::kMicrosecond);

// The glossary build that the engine does once per source language and after a names change.
void GlossaryParse(benchmark::State& state) {
    const auto file = bench::shippedTable("glossary.tsv");
    if (!file) {
        state.SkipWithError("assets/plamo/glossary.tsv is missing");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(PlamoGlossary::parse(*file));
}
BENCHMARK(GlossaryParse)->Unit(benchmark::kMicrosecond);

// An English chat message of about 200 code units, with chat spellings and names.
const std::u16string kEnglishChat =
    u"hey u up? lol that stream last nite was insane, Faker went crazy in the final round tbh. "
    u"wanna queue ranked tmrw after work? idk if my internet will hold up b/c the router keeps "
    u"dying, brb gotta grab food";

void HintsForPrompt(benchmark::State& state) {
    const auto file = bench::shippedTable("hint_en.tsv");
    if (!file) {
        state.SkipWithError("assets/plamo/hint_en.tsv is missing");
        return;
    }
    const auto hints = PlamoHints::parse(*file, true);
    state.SetLabel(std::to_string(hints.size()) + " entries, " + std::to_string(kEnglishChat.size()) +
                   " units");
    for (auto _ : state) benchmark::DoNotOptimize(hints.forPrompt(kEnglishChat));
}
BENCHMARK(HintsForPrompt)->Unit(benchmark::kMicrosecond);

void NormApply(benchmark::State& state) {
    const auto file = bench::shippedTable("norm_en.tsv");
    if (!file) {
        state.SkipWithError("assets/plamo/norm_en.tsv is missing");
        return;
    }
    const auto norm = PlamoNorm::parse(*file, true);
    state.SetLabel(std::to_string(norm.size()) + " keys, " + std::to_string(kEnglishChat.size()) + " units");
    for (auto _ : state) benchmark::DoNotOptimize(norm.apply(kEnglishChat));
}
BENCHMARK(NormApply)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
