// Engine overhead: the time PlamoEngine takes for one Korean line against the raw lexcore call for
// the same prompt and token limit, and the time of a translation bridge cache hit.
//
//   quillara-bench-engine MODEL.gguf [repeats]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/bridge.h"
#include "engine/plamo/engineservice.h"
#include "engine/plamo_tables/plamoglossary.h"
#include "engine/text/text.h"
#include "inference/include/lexcore.h"

using namespace quillara;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F>
double seconds(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sleeps between events: a polling loop would keep a core busy and pre-empt a compute thread of the
// library on a machine with no core to spare.
template <typename F>
void waitFor(F done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MODEL.gguf [repeats]\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const std::u16string model = text::fromUtf8(argv[1]);
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // 40 characters of Korean chat.
    const std::u16string line = u"오늘 저녁에 같이 게임할래? 나 지금 집에 가는 중이야 ㅋㅋ 곧 봐";

    PlamoEngine::Options options;
    options.modelFile = [model] { return model; };
    PlamoEngine engine(std::move(options));
    std::optional<PlamoReply<bool>> warm;
    engine.warmUp([&](auto r) { warm = r; });
    waitFor([&] { return warm.has_value(); });
    if (!warm->ok()) {
        std::fprintf(stderr, "warm-up failed: %s\n", plamoErrorText(warm->error).c_str());
        return 1;
    }
    engine.keepLoaded(true);

    // The same request the engine builds for this line from Korean into Japanese.
    const auto file = PlamoEngine::readBuiltInAsset("assets/plamo/glossary_ko_ja.tsv");
    auto parsed = PlamoGlossary::parse(text::fromUtf8(file.value_or("")) + u"\n" + namesTsv({}, u"ko"));
    if (!parsed) {
        std::fprintf(stderr, "glossary: %s\n", parsed.error.c_str());
        return 1;
    }
    const PlamoRequest request = plamoRequest(line, u"ko", u"ja", &*parsed.glossary, {});
    const std::string prompt = text::toUtf8(request.prompt);

    std::vector<double> rawTimes, engineTimes;
    for (int i = 0; i < repeats; ++i) {
        rawTimes.push_back(seconds([&] { lxc_free(lxc_generate(prompt.c_str(), request.maxTokens)); }));
        engineTimes.push_back(seconds([&] {
            bool done = false;
            engine.translate(line, u"ko", u"ja", [&](auto) { done = true; });
            waitFor([&] { return done; });
        }));
    }
    const double raw = median(rawTimes), full = median(engineTimes);
    std::printf("40-character Korean line, ko -> ja, token limit %d, %d repeats (median)\n",
                request.maxTokens, repeats);
    std::printf("  raw lxc_generate   %9.2f ms\n", raw * 1e3);
    std::printf("  PlamoEngine        %9.2f ms\n", full * 1e3);
    std::printf("  overhead           %9.2f %%   (goal < 2 %%)\n", (full - raw) / raw * 100.0);

    TranslationBridge bridge(engine);
    bridge.setPair(u"ko", u"ja");
    bool first = false;
    bridge.translateAuto(line, std::nullopt, [&](auto) { first = true; });
    waitFor([&] { return first; });
    constexpr int kHits = 10000;
    const double hits = seconds([&] {
        for (int i = 0; i < kHits; ++i) bridge.translateAuto(line, std::nullopt, [](auto) {});
    });
    std::printf("  bridge cache hit   %9.3f us   (goal < 1 ms)\n", hits / kHits * 1e6);
    return 0;
}
