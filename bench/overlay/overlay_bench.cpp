// One redraw of an overlay: fillBackground then render, as a backend runs them around its text
// drawing, on buffers of the sizes the overlays have at 144 DPI.
#include <benchmark/benchmark.h>

#include <vector>

#include "desktop/overlay/overlay.h"

using namespace quillara::overlay;

namespace {

void redraw(benchmark::State& state, Look look, Size size) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height * 4);
    const Canvas canvas{pixels.data(), size.width, size.height, size.width * 4};
    for (auto _ : state) {
        fillBackground(canvas, look);
        render(canvas, look);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["pixels"] = size.width * size.height;
}

// A bubble 360 × 120 at scale 1 is 540 × 180 at scale 1.5.
void BM_Bubble360x120AtScale1_5(benchmark::State& state) {
    redraw(state, {Kind::Bubble, 1.5}, {scaled(360, 1.5), scaled(120, 1.5)});
}
BENCHMARK(BM_Bubble360x120AtScale1_5)->Unit(benchmark::kMicrosecond);

// The same buffer size as the brief's literal reading (360 × 120 pixels at scale 1.5).
void BM_Bubble360x120PixelsAtScale1_5(benchmark::State& state) {
    redraw(state, {Kind::Bubble, 1.5}, {360, 120});
}
BENCHMARK(BM_Bubble360x120PixelsAtScale1_5)->Unit(benchmark::kMicrosecond);

// A "Translate" button with a label of about 60 logical pixels at scale 1.5.
void BM_ButtonAtScale1_5(benchmark::State& state) {
    redraw(state, {Kind::Button, 1.5}, measureButton(1.5, 90, std::nullopt));
}
BENCHMARK(BM_ButtonAtScale1_5)->Unit(benchmark::kMicrosecond);

// A bubble capped at a 1,080-pixel work area at scale 1.5 (540 × 1,068), as each wheel notch
// redraws it: fill, copy glyph, scroll bar and shape (the text's own drawing is the platform's).
void BM_TallBubbleScrollRedrawAtScale1_5(benchmark::State& state) {
    const Size size = capBubble({scaled(360, 1.5), 3000}, 1.5, Rect{0, 0, 1920, 1080});
    std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height * 4);
    const Canvas canvas{pixels.data(), size.width, size.height, size.width * 4};
    const Look look{Kind::Bubble, 1.5};
    int32_t offset = 0;
    for (auto _ : state) {
        fillBackground(canvas, look);
        drawCopyGlyph(canvas, bubbleCopyGlyphRect(size, 1.5), 1.5, false);
        drawScrollBar(canvas, 1.5, 2900, bubbleTextViewHeight(size, 1.5), offset = (offset + 81) % 1800);
        render(canvas, look);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["pixels"] = size.width * size.height;
}
BENCHMARK(BM_TallBubbleScrollRedrawAtScale1_5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
