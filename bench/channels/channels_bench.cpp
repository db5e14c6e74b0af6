// Codec cost of one "translate" exchange: the call with a 2 000-character text (Hangul and ASCII
// mixed, so most characters take three bytes) encoded and decoded, and its reply likewise.
#include <benchmark/benchmark.h>

#include "channels/channels.h"

using namespace quillara::channels;

namespace {

// Builds the text by cycling through the pieces until 2000 code points are counted. One cycle is
// 21 characters, 13 of them Hangul, which makes 47 bytes in UTF-8.
std::string text2000() {
    const std::string pieces[] = {"오늘", " ",    "회의는", " ",  "세", "시에",
                                  " ",    "시작", "합니다", ". ", "OK", " "};
    std::string s;
    int chars = 0;
    for (int i = 0; chars < 2000; ++i) {
        const std::string& p = pieces[i % std::size(pieces)];
        // Count code points, not bytes.
        for (unsigned char c : p)
            if ((c & 0xc0) != 0x80 && chars < 2000) ++chars;
        // Appended whole even if the count stops inside the piece, so no UTF-8 sequence is cut: 95
        // cycles give 1995 characters, and the next three pieces bring the text to 2001.
        s += p;
    }
    return s;
}

void BM_TranslateCallRoundTrip(benchmark::State& state) {
    // Built outside the loop, so the timing covers only the codec.
    const MethodCall call{"translate", Value(Map{{"text", Value(text2000())}})};
    for (auto _ : state) {
        std::string bytes = encodeCall(call);
        auto back = decodeCall(bytes);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_TranslateCallRoundTrip);

void BM_TranslateCallAndReplyRoundTrip(benchmark::State& state) {
    const MethodCall call{"translate", Value(Map{{"text", Value(text2000())}})};
    // The reply carries a text as long as the call's, so both directions cost about the same.
    const Reply reply = Reply::success(Value(text2000()));
    for (auto _ : state) {
        auto c = decodeCall(encodeCall(call));
        auto r = decodeReply(encodeReply(reply));
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TranslateCallAndReplyRoundTrip);

void BM_TranslateThroughMessenger(benchmark::State& state) {
    Messenger m;
    // Declared before the channels that point to them, so they are destroyed after them.
    ManualExecutor app, desktop;
    MethodChannel server(m, "vesk/translate", &app);
    MethodChannel client(m, "vesk/translate", &desktop);
    server.setMethodCallHandler(
        [](const MethodCall& c, Responder r) { r(Reply::success(*c.argument.find("text"))); });
    const Value arg(Map{{"text", Value(text2000())}});
    for (auto _ : state) {
        // The callback refers to this local, so both queues are run before the iteration ends:
        // first the handler's side, then the caller's.
        bool got = false;
        client.invokeMethod("translate", arg, [&](const Reply&) { got = true; });
        app.runPending();
        desktop.runPending();
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_TranslateThroughMessenger);

}  // namespace

BENCHMARK_MAIN();
