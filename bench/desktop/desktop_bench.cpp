// Cost of one input event from the hook procedure to the agent's decision: the filter a hook
// procedure runs (hooks.h) and the agent's handler of the notice it posts, on the fake platform.
// The hook thread itself only runs the filter and posts; the handler runs on the UI thread, but a
// slow handler would still hold up the queue of notices behind it.
#include <benchmark/benchmark.h>

#include "desktop/core/hooks.h"
#include "desktop/core/testing/agentharness.h"

using namespace quillara::desktop;

namespace {

struct Agent {
    testing::AgentHarness h;
    Agent() {
        h.platform.textCursor = true;
        h.start();
    }
    void deliver(const HookPost& post) {
        if (post.post) h.platform.sink()->handleMessage(post.message, post.wParam, post.lParam);
    }
};

// A plain key typed in another application: hides the typing button, (re)starts the pause timer.
void BM_KeyDown(benchmark::State& state) {
    Agent a;
    for (auto _ : state) a.deliver(hookKey(0x41, false, false));
    benchmark::DoNotOptimize(a.h.agent->typing());
}

// A chord (Ctrl held): hides the typing button and stops there.
void BM_KeyChord(benchmark::State& state) {
    Agent a;
    for (auto _ : state) a.deliver(hookKey(0x53, true, false));
}

// A left click outside the program: hides the overlays, counts the click.
void BM_MouseDown(benchmark::State& state) {
    Agent a;
    int x = 0;
    for (auto _ : state) a.deliver(hookMouse(HookMouse::LeftDown, {100 + (x++ & 63), 200}, false));
}

// A left button release without a drag: the distance test, no button.
void BM_MouseUp(benchmark::State& state) {
    Agent a;
    a.deliver(hookMouse(HookMouse::LeftDown, {100, 200}, false));
    for (auto _ : state) a.deliver(hookMouse(HookMouse::LeftUp, {102, 200}, false));
}

// A pointer move: the coalescing flag, the distance to the hover anchor, the rest timer.
void BM_MouseMove(benchmark::State& state) {
    Agent a;
    for (auto _ : state) a.deliver(hookMouse(HookMouse::Move, {300, 300}, false));
}

// Injected input (the agent's own chords and clicks): dropped by the filter.
void BM_InjectedEvent(benchmark::State& state) {
    Agent a;
    for (auto _ : state) a.deliver(hookMouse(HookMouse::LeftDown, {1, 1}, true));
}

}  // namespace

BENCHMARK(BM_KeyDown);
BENCHMARK(BM_KeyChord);
BENCHMARK(BM_MouseDown);
BENCHMARK(BM_MouseUp);
BENCHMARK(BM_MouseMove);
BENCHMARK(BM_InjectedEvent);
BENCHMARK_MAIN();
