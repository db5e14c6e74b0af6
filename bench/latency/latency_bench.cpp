// quillara-bench-latency: the user's wait for a chat line, through the bridge, the engine and lexcore
// as the program runs them.
//
//   quillara-bench-latency [MODEL.gguf] [--reps N] [--threads N] [--first-only]
//
// MODEL defaults to the 2b-shaped Q4_K_M synthetic model in ~/.cache/quillara/models (written once
// with `quillara-testmodel --shape 2b` and llama-quantize, see bench/latency/CMakeLists.txt). For a
// table of chat lines (ko→ja, ja→ko, ko→en; 10 to 120 characters; with and without the user's
// names) it measures the time to the first visible text and to the finished text, for the first
// request of each direction after loading ("cold") and for follow-ups in the same direction
// ("warm"), in four set-ups side by side in one run:
//   today  - the feeding of earlier versions (one decode per prompt, memory cleared) at 4 threads
//   off@4  - the new cut points, the prompt cache off, 4 threads
//   on@4   - the prompt cache on, 4 threads
//   on@N   - the prompt cache on, the automatic thread count (or --threads)
// then the ratios against today, the prompt time alone (the library's own figure for each request:
// from its call to the first token, with the tokens the cache gave and the decodes that computed
// the rest; a miss shows as the extra over today's prompt, against today's whole request), load times (start
// to ready, start to the first translation) and the process's memory. A benchmark, not a test: it asserts
// nothing. The pair is ko/ja, so ko→en is a direction whose opening is not computed ahead (a miss).
// --first-only stops every request at its first visible text (through the cancel a new text in the window
// makes), for the prompt side alone: on the synthetic model the generated text runs to the token limit or
// stops at random, so finished times also differ by how much each feeding happens to generate.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "app/bridge.h"
#include "engine/plamo/engineservice.h"
#include "engine/text/text.h"
#include "inference/include/lexcore.h"

using namespace quillara;

namespace {

struct Line {
    const char* dir;  // "ko-ja", "ja-ko", "ko-en"
    std::u16string text;
    bool names;
};

// The chat lines, first of each direction first (its cold request), follow-ups after.
std::vector<Line> lines() {
    return {
        {"ko-ja", u"오늘 뭐 해? 같이 놀자", false},
        {"ko-ja", u"민수랑 유나도 저녁에 온대 ㅋㅋ", true},
        {"ko-ja", u"내일 아침에 역 앞에서 만나서 같이 밥 먹고 영화 보러 갈래?", false},
        {"ko-ja",
         u"어제 민수가 추천해준 라멘집 진짜 맛있었어. 국물이 진하고 면도 쫄깃해서 다음에 유나랑 "
         u"같이 또 가고 싶어. 주말에 시간 돼?",
         true},
        {"ja-ko", u"今日は何してるの？", false},
        {"ja-ko", u"ユナも今夜来るって、楽しみだね", true},
        {"ja-ko", u"明日の朝、駅の前で待ち合わせして一緒にご飯を食べてから映画を見に行かない？", false},
        {"ko-en", u"ㅋㅋㅋ 진짜 대박이다", false},
        {"ko-en", u"민수가 그러는데 내일 비 온대, 우산 챙겨", true},
        {"ko-en", u"이번 주말에 시간 되면 같이 캠핑 가자. 장비는 내가 다 챙길게, 먹을 것만 조금 사 와줘!",
         false},
    };
}

struct Setup {
    const char* name;
    int cacheMode;
    int threads;
};

struct Timing {
    double first = 0, done = 0;  // ms
    lxc_stats lib{};             // the library's figures of the request's generation call
};

double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Runs the event loop until `done`, sleeping between events: a loop that polled would keep a core
// busy, and on a machine (or a taskset) with no core to spare it would pre-empt one of the
// library's compute threads, which stalls every step (all threads wait for the slowest).
template <typename F>
void waitFor(F done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Resident and peak resident memory of this process, MiB.
double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One translation through the bridge; the times from the call to the first partial text and to
// the finished text.
bool g_firstOnly = false;

Timing translate(TranslationBridge& bridge, const Line& line) {
    const std::u16string target = std::u16string(text::fromUtf8(line.dir + 3));
    QElapsedTimer t;
    Timing timing;
    bool done = false;
    t.start();
    bridge.translateAuto(
        line.text, target,
        [&](PlamoReply<std::u16string> r) {
            timing.done = ms(t);
            if (timing.first == 0) timing.first = timing.done;
            if (!r.ok() && !plamoCancelled(r.error))
                std::fprintf(stderr, "translation failed: %s\n", plamoErrorText(r.error).c_str());
            done = true;
        },
        [&](const std::u16string& shown) {
            if (timing.first == 0 && !text::trimView(shown).empty()) {
                timing.first = ms(t);
                if (g_firstOnly) bridge.cancel();
            }
        });
    waitFor([&] { return done; });
    lxc_last_stats(&timing.lib);
    return timing;
}

struct Result {
    std::vector<Timing> perLine;  // best over the repetitions
    double ready = 0, firstTranslation = 0, residentAfter = 0;
};

PlamoEngine::Options engineOptions(const std::string& model, const Setup& s) {
    PlamoEngine::Options o;
    o.modelFile = [model] { return text::fromUtf8(model); };
    o.threads = s.threads;
    o.cacheMode = s.cacheMode;
    return o;
}

Result measure(const std::string& model, const Setup& s, int reps, std::size_t count = 0) {
    std::vector<Line> table = lines();
    if (count > 0 && count < table.size()) table.resize(count);
    Result result;
    result.perLine.assign(table.size(), Timing{1e300, 1e300});
    for (int rep = 0; rep < reps; ++rep) {
        // Load: start to ready (the model and the pair's openings), then start to the first
        // translation, each in a fresh engine.
        {
            QElapsedTimer t;
            t.start();
            PlamoEngine engine(engineOptions(model, s));
            TranslationBridge bridge(engine);
            bool ready = false;
            engine.warmUp([&](PlamoReply<bool>) { ready = true; });
            waitFor([&] { return ready; });
            if (rep == 0 || ms(t) < result.ready) result.ready = ms(t);
        }
        PlamoEngine engine(engineOptions(model, s));
        engine.keepLoaded(true);
        TranslationBridge bridge(engine);
        bridge.setPair(u"ko", u"ja");
        bridge.setTranslateNames({{u"ミンス", u"민수"}, {u"ユナ", u"유나"}});
        QElapsedTimer t;
        t.start();
        for (std::size_t i = 0; i < table.size(); ++i) {
            const Timing one = translate(bridge, table[i]);
            if (i == 0 && (rep == 0 || ms(t) < result.firstTranslation)) result.firstTranslation = ms(t);
            Timing& kept = result.perLine[i];
            kept.first = std::min(kept.first, one.first);
            kept.done = std::min(kept.done, one.done);
            if (rep == 0 || one.lib.prompt_ms < kept.lib.prompt_ms) kept.lib = one.lib;
        }
        result.residentAfter = residentMiB();
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* home = std::getenv("HOME");
    std::string model = std::string(home ? home : ".") + "/.cache/quillara/models/plamo3-2b-Q4_K_M.gguf";
    int reps = 2, threads = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--reps" && i + 1 < argc) {
            reps = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--first-only") {
            g_firstOnly = true;
        } else if (a == "--threads" && i + 1 < argc) {
            threads = std::max(1, std::atoi(argv[++i]));
        } else if (a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "usage: %s [MODEL.gguf] [--reps N] [--threads N]\n", argv[0]);
            return 2;
        } else {
            model = a;
        }
    }
    if (!std::ifstream(model)) {
        std::fprintf(stderr, "no model at %s (see bench/latency/CMakeLists.txt)\n", model.c_str());
        return 2;
    }
    const int automatic = threads > 0 ? threads : lxc_auto_threads();
    const std::string onN = "on@" + std::to_string(automatic);
    const Setup setups[] = {
        {"today", 2, 4},
        {"off@4", 0, 4},
        {"on@4", 1, 4},
        {onN.c_str(), 1, automatic},
    };
    std::printf("model %s, %d repetitions (best of), automatic threads %d\n", model.c_str(), reps,
                lxc_auto_threads());

    std::vector<Result> results;
    for (const Setup& s : setups) {
        results.push_back(measure(model, s, reps));
        std::fprintf(stderr, "%s done\n", s.name);
    }

    const std::vector<Line> table = lines();
    std::printf("\nfirst visible text / finished text, ms (cold = first request of its direction)\n");
    std::printf("%-6s %-5s %4s %-5s", "dir", "kind", "chars", "names");
    for (const Setup& s : setups) std::printf(" %17s", s.name);
    std::printf(" | on@4/today first done | on@N/today done\n");
    const char* lastDir = "";
    for (std::size_t i = 0; i < table.size(); ++i) {
        const bool cold = std::string(table[i].dir) != lastDir;
        lastDir = table[i].dir;
        std::printf("%-6s %-5s %4zu %-5s", table[i].dir, cold ? "cold" : "warm", table[i].text.size(),
                    table[i].names ? "yes" : "no");
        for (const Result& r : results)
            std::printf("   %6.0f / %6.0f", r.perLine[i].first, r.perLine[i].done);
        const Timing& today = results[0].perLine[i];
        std::printf(" |   %5.2f  %5.2f         |  %5.2f\n", results[2].perLine[i].first / today.first,
                    results[2].perLine[i].done / today.done, results[3].perLine[i].done / today.done);
    }
    // The prompt alone: the library's time from the call to the first token of the prompt (the
    // engine's work before and the generation after left out), with what the cache gave.
    std::printf("\nprompt time, ms (library's figure; tokens computed + taken from the cache, decodes)\n");
    std::printf("%-6s %-5s %4s %-5s", "dir", "kind", "chars", "names");
    for (const Setup& s : setups) std::printf(" %20s", s.name);
    std::printf(" | on@4/today | on@4 - today, of today's request\n");
    lastDir = "";
    for (std::size_t i = 0; i < table.size(); ++i) {
        const bool cold = std::string(table[i].dir) != lastDir;
        lastDir = table[i].dir;
        std::printf("%-6s %-5s %4zu %-5s", table[i].dir, cold ? "cold" : "warm", table[i].text.size(),
                    table[i].names ? "yes" : "no");
        for (const Result& r : results) {
            const lxc_stats& l = r.perLine[i].lib;
            std::printf("  %5.0f %3d+%3d %2d", l.prompt_ms, l.prompt_tokens - l.reused_tokens,
                        l.reused_tokens, l.prompt_decodes);
        }
        const Timing& today = results[0].perLine[i];
        const double extra = results[2].perLine[i].lib.prompt_ms - today.lib.prompt_ms;
        std::printf(" |   %5.2f    | %+6.0f ms = %+5.1f %% of %.0f ms\n",
                    results[2].perLine[i].lib.prompt_ms / today.lib.prompt_ms, extra,
                    100.0 * extra / today.done, today.done);
    }

    std::printf("\nload, ms: start to ready (model + openings) / start to the first translation\n");
    for (std::size_t k = 0; k < results.size(); ++k)
        std::printf("  %-8s %6.0f / %6.0f\n", setups[k].name, results[k].ready, results[k].firstTranslation);
    std::printf("\nmemory, MiB: resident after each set-up's run, peak of the whole run\n");
    for (std::size_t k = 0; k < results.size(); ++k)
        std::printf("  %-8s %7.0f\n", setups[k].name, results[k].residentAfter);
    std::printf("  peak     %7.0f\n", peakMiB());

    // The scaling table of the prompt and generation speed with the thread count.
    std::printf("\nthreads: one warm ko→ja follow-up (cache on), first visible / finished, ms\n");
    std::vector<int> counts;
    for (int n : {1, 2, 4, 6, 8, 12, automatic}) {
        if (n <= automatic && std::find(counts.begin(), counts.end(), n) == counts.end()) counts.push_back(n);
    }
    for (int n : counts) {
        const Result r = measure(model, {"scale", 1, n}, 1, 2);
        std::printf("  %2d%s %6.0f / %6.0f\n", n, n == automatic ? "*" : " ", r.perLine[1].first,
                    r.perLine[1].done);
    }
    return 0;
}
