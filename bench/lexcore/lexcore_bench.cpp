// quillara-bench-lexcore: lexcore's speed on one model file, against llama.cpp itself.
//
//   quillara-bench-lexcore <model.gguf> [--threads 4] [--prompt-tokens 60] [--gen 40] [--reps 3]
//
// Prints (a) prompt and generated tokens/s of one prompt through lxc_generate, (b) a batch of 8
// prompts through lxc_generate_batch against the same 8 one by one, (c) llama-bench's pp/tg figures
// for the same prompt and generation lengths and threads, and the same batch of 8 driven directly
// through llama.cpp's batch API (reference.cpp), side by side as ratios. The single prompt and
// llama-bench take turns for --reps rounds (a shared machine's load changes meet both alike); the
// ratio is the median of the rounds' ratios, the figures the best round's. The batch figures are the
// best of --reps runs after a warm-up. --cache picks lexcore's feeding (lxc_set_cache: on, the
// default; off; whole, the feeding of earlier versions: the prompt in one decode, as llama-bench
// feeds it). A benchmark, not a test: it asserts nothing.

#include "bench/lexcore/reference.h"
#include "inference/include/lexcore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string model;
    int threads = 4, promptTokens = 60, gen = 40, reps = 3;
    int cache = LXC_CACHE_ON;
};

double seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double best(int reps, const std::function<void()>& f) {
    double b = 1e300;
    for (int i = 0; i < reps; ++i) b = std::min(b, seconds(f));
    return b;
}

// Eight tagged-format prompts, each padded with single-token pieces to exactly `tokens` tokens.
std::vector<std::string> makePrompts(const ReferenceDriver& ref, int tokens) {
    const char* sources[] = {"안녕하세요. 오늘 날씨가 좋네요.",    "ありがとうございます。また明日。",
                             "Thank you for your help yesterday.", "내일 친구와 만나요.",
                             "日本語の先生は今日来ません。",       "감사합니다. 좋은 하루 되세요.",
                             "What time does the train leave?",    "明日は天気がいいでしょう。"};
    const char* pairs[][2] = {{"ko", "ja"}, {"ja", "ko"}, {"en", "ko"}, {"ko", "ja"},
                              {"ja", "ko"}, {"ko", "ja"}, {"en", "ja"}, {"ja", "ko"}};
    std::vector<std::string> prompts;
    for (int i = 0; i < 8; ++i) {
        const std::string head = std::string(
                                     "<|plamo:bos|><|plamo:tag|>dataset<|plamo:msg|>translation"
                                     "<|plamo:tag|>input<|plamo:key|>lang<|plamo:val|>") +
                                 pairs[i][0] + "<|plamo:msg|>";
        const std::string tail =
            std::string("<|plamo:tag|>output<|plamo:key|>lang<|plamo:val|>") + pairs[i][1] + "<|plamo:msg|>";
        std::string source = sources[i];
        while (!source.empty() && static_cast<int>(ref.tokenize(head + source + tail).size()) > tokens) {
            while ((static_cast<unsigned char>(source.back()) & 0xC0) == 0x80)
                source.pop_back();  // whole characters
            source.pop_back();
        }
        while (static_cast<int>(ref.tokenize(head + source + tail).size()) < tokens) source += 'x';
        prompts.push_back(head + source + tail);
    }
    return prompts;
}

struct Rates {
    double pp = 0, tg = 0;  // prompt and generated tokens per second
};

// One prompt through lxc_generate, the rates from the library's own figures of the call: the
// prompt tokens it computed (not those the cache gave) over its prompt time, and its generation
// steps over their time (every per-step cost of the library included).
Rates lexcoreSingle(const std::string& prompt, int gen) {
    lxc_free(lxc_generate(prompt.c_str(), gen));
    lxc_stats st{};
    lxc_last_stats(&st);
    Rates r;
    if (st.prompt_ms > 0) r.pp = (st.prompt_tokens - st.reused_tokens) / (st.prompt_ms / 1000.0);
    if (st.generate_ms > 0) r.tg = st.generate_decodes / (st.generate_ms / 1000.0);
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs llama-bench once (one repetition after its own warm-up) with the same threads and lengths
// and reads its pp and tg figures.
Rates llamaBench(const Options& o) {
    Rates f;
    const std::string cmd = std::string("'") + QUILLARA_LLAMA_BENCH + "' -m '" + o.model + "' -t " +
                            std::to_string(o.threads) + " -ngl 0 -p " + std::to_string(o.promptTokens) +
                            " -n " + std::to_string(o.gen) + " -r 1" + " -o jsonl 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return f;
    auto number = [](const std::string& line, const char* key) {
        const size_t at = line.find(std::string("\"") + key + "\":");
        return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + std::strlen(key) + 3);
    };
    char buf[8192];
    while (std::fgets(buf, sizeof buf, p)) {
        const std::string line = buf;
        const double ts = number(line, "avg_ts");
        if (number(line, "n_gen") == 0) f.pp = ts;
        if (number(line, "n_prompt") == 0) f.tg = ts;
    }
    pclose(p);
    return f;
}

int usage() {
    std::fprintf(stderr,
                 "usage: quillara-bench-lexcore <model.gguf> [--threads N] [--prompt-tokens N] [--gen N] "
                 "[--reps N] [--cache on|off|whole]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](int& v) {
            if (i + 1 >= argc) return false;
            v = std::atoi(argv[++i]);
            return v > 0;
        };
        if (a == "--threads"         ? !value(o.threads)
            : a == "--prompt-tokens" ? !value(o.promptTokens)
            : a == "--gen"           ? !value(o.gen)
            : a == "--reps"          ? !value(o.reps)
                                     : false) {
            return usage();
        }
        if (a == "--cache") {
            const std::string m = i + 1 < argc ? argv[++i] : "";
            const int mode = m == "on"      ? LXC_CACHE_ON
                             : m == "off"   ? LXC_CACHE_OFF
                             : m == "whole" ? LXC_FEED_WHOLE
                                            : -1;
            if (mode < 0) return usage();
            o.cache = mode;
            continue;
        }
        if (a.rfind("--", 0) != 0) o.model = a;
    }
    if (o.model.empty()) return usage();

    // The prompts and their tokens from a reference driver that is gone again while lexcore runs:
    // a second model and context in the process slowed lexcore's generation by about a tenth.
    std::vector<std::string> prompts;
    std::vector<std::vector<llama_token>> tokens;
    {
        ReferenceDriver ref(o.model, o.threads);
        if (!ref.ok()) {
            std::fprintf(stderr, "cannot load %s\n", o.model.c_str());
            return 1;
        }
        prompts = makePrompts(ref, o.promptTokens);
        for (const auto& p : prompts) tokens.push_back(ref.tokenize(p));
    }

    // lexcore
    if (lxc_load(o.model.c_str(), o.threads, 0) != LXC_OK) {
        std::fprintf(stderr, "lxc_load failed\n");
        return 1;
    }
    lxc_set_cache(o.cache);
    auto generate = [](const std::string& p, int n) { lxc_free(lxc_generate(p.c_str(), n)); };
    generate(prompts[0], 4);  // warm-up: pages the weights in

    // The single prompt and llama-bench take turns, round by round, so that a change in the load of
    // a shared machine (memory bandwidth, caches) meets both alike; each round gives a ratio.
    std::vector<double> ppRatios, tgRatios;
    Rates lx, lb;
    for (int round = 0; round < o.reps; ++round) {
        const Rates a = lexcoreSingle(prompts[0], o.gen);
        const Rates b = llamaBench(o);
        if (b.pp > 0) ppRatios.push_back(a.pp / b.pp);
        if (b.tg > 0) tgRatios.push_back(a.tg / b.tg);
        lx.pp = std::max(lx.pp, a.pp);
        lx.tg = std::max(lx.tg, a.tg);
        lb.pp = std::max(lb.pp, b.pp);
        lb.tg = std::max(lb.tg, b.tg);
        std::fprintf(stderr, "round %d: lexcore %.1f / %.1f tok/s, llama-bench %.1f / %.1f tok/s\n",
                     round + 1, a.pp, a.tg, b.pp, b.tg);
    }

    std::vector<const char*> ptrs;
    for (const auto& p : prompts) ptrs.push_back(p.c_str());
    const std::vector<int32_t> limits(prompts.size(), o.gen);
    const double lxBatch = best(o.reps, [&] { lxc_free(lxc_generate_batch(ptrs.data(), limits.data(), 8)); });
    const double lxOneByOne = best(o.reps, [&] {
        for (const auto& p : prompts) generate(p, o.gen);
    });
    lxc_unload();

    // The same batch straight through llama.cpp, and the generated-token counts behind the figures.
    ReferenceDriver ref(o.model, o.threads);
    ref.run(tokens, 4);
    ReferenceRun refRun;
    const double refBatch = best(o.reps, [&] { refRun = ref.run(tokens, o.gen); });
    const int single = ref.run({tokens[0]}, o.gen).generated;

    const double newTokens = refRun.generated, allTokens = newTokens + 8.0 * o.promptTokens;
    std::printf(
        "model %s\nthreads %d, prompts of %d tokens, up to %d new tokens each (generated: single %d, batch "
        "%d)\n\n",
        o.model.c_str(), o.threads, o.promptTokens, o.gen, single, refRun.generated);
    std::printf("%-34s %12s %12s %12s %8s\n", "", "lexcore", "reference", "llama-bench", "ratio");
    std::printf("%-34s %12.1f %12s %12.1f %8.3f\n", "single prompt: prompt tok/s", lx.pp, "", lb.pp,
                median(ppRatios));
    std::printf("%-34s %12.1f %12s %12.1f %8.3f\n", "single prompt: generated tok/s", lx.tg, "", lb.tg,
                median(tgRatios));
    std::printf("%-34s %12.2f %12.2f %12s %8.3f\n", "batch of 8: wall s", lxBatch, refBatch, "",
                refBatch / lxBatch);
    std::printf("%-34s %12.1f %12.1f %12s %8.3f\n", "batch of 8: generated tok/s", newTokens / lxBatch,
                newTokens / refBatch, "", refBatch / lxBatch);
    std::printf("%-34s %12.1f %12.1f %12s %8.3f\n", "batch of 8: all tok/s (prompt+new)", allTokens / lxBatch,
                allTokens / refBatch, "", refBatch / lxBatch);
    std::printf("%-34s %12.2f\n", "8 one by one: wall s", lxOneByOne);
    std::printf("%-34s %12.1f\n", "8 one by one: generated tok/s", newTokens / lxOneByOne);
    std::printf("%-34s %12.2f\n", "speed-up, batch over one by one", lxOneByOne / lxBatch);
    std::printf(
        "\nsingle prompt: best of the rounds; ratio: median of the rounds' lexcore / llama-bench (taking\n"
        "turns); prompt tok/s counts the tokens lexcore computed, not those its cache gave\n"
        "batch: ratio lexcore / reference driver, run one after the other\n"
        "goals: generated tok/s ratio >= 0.95; batch ratio >= 0.95\n");
    return 0;
}
