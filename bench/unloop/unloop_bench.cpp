// Time of plamoUnloop, the collapse of runaway repetitions, on three kinds of text of 1 KiB,
// 64 KiB and 1 MiB code units, and of replacing the rule pattern `detail::loop` itself on the smaller
// ones (the regex tries every start and group length, so it grows with the square of the text):
//   unspaced  Japanese-like text without spaces: one long word
//   chat      words of a chat with a runaway repetition now and then
//   repeats   one token repeated with spaces: a single match over the whole text
#include <benchmark/benchmark.h>

#include <string>

#include "engine/plamo/detail/prompt.h"
#include "engine/plamo/prompt.h"
#include "engine/text/regex.h"

namespace {

using namespace quillara;

std::u16string makeText(int kind, std::size_t size) {
    static const std::u16string_view chat[] = {u"오늘", u"뭐",   u"해?",  u"ㅋㅋ", u"ㅋㅋ",
                                               u"ㅋㅋ", u"ㅋㅋ", u"같이", u"게임", u"하자",
                                               u"ha",   u"ha",   u"ha",   u"ha",   u"hat"};
    std::u16string t;
    for (std::size_t k = 0; t.size() < size; ++k) {
        if (kind == 0)
            t += u"今日は何してるの明日会おうね";
        else if (kind == 1)
            t += std::u16string(chat[k % std::size(chat)]) + u" ";
        else
            t += u"ha ";
    }
    t.resize(size);
    return t;
}

const char* kKinds[] = {"unspaced", "chat", "repeats"};

void BM_PlamoUnloop(benchmark::State& state) {
    const std::u16string t = makeText(int(state.range(0)), std::size_t(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(plamoUnloop(t));
    state.SetLabel(kKinds[state.range(0)]);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size() * 2));
}

void BM_LoopRegex(benchmark::State& state) {
    const std::u16string t = makeText(int(state.range(0)), std::size_t(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(detail::loop.replace(t, [](const text::RegexMatch& m) { return m.str(1); }));
    state.SetLabel(kKinds[state.range(0)]);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size() * 2));
}

BENCHMARK(BM_PlamoUnloop)
    ->ArgsProduct({{0, 1, 2}, {1 << 10, 1 << 16, 1 << 20}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopRegex)->ArgsProduct({{0, 1, 2}, {1 << 10, 1 << 14, 1 << 16}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
