// A stand-in for the inference library with the same exports, for the engine's tests: it records
// every call and can be told to fail. Generation echoes the prompt's input text (between the
// input's message marker and the output tag), optionally through a scripted list of outputs.
// Streaming calls hand each output to the listener one character at a time; told to hold, they
// wait after the first character until lxc_cancel is called.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct State {
    std::mutex lock;
    int loadStatus = 0;
    int failGenerate = 0;      // generation calls still to fail (null result)
    int wrongParts = 0;        // batch calls still to answer with one part too few
    bool invalidUtf8 = false;  // append an invalid byte to every output
    bool loaded = false;
    std::vector<std::string> calls;  // "load <path>", "generate <limit>", "batch <n>", "unload"
    std::vector<std::string> prompts;
    std::vector<std::string> scripted;  // outputs to give, in order, before falling back to echo
    std::vector<std::string> warmed;    // prompts of lxc_warm
    int threads = 0;                    // last lxc_load / lxc_set_threads count
    int cacheMode = 1;
    bool hold = false;  // streaming waits for lxc_cancel after the first character
};

std::atomic<bool> g_cancel{false};
std::atomic<bool> g_holding{false};

State& state() {
    static State s;
    return s;
}

std::string echo(const std::string& prompt) {
    const std::string open = "<|plamo:tag|>input";
    const std::string msg = "<|plamo:msg|>";
    const std::string close = "<|plamo:tag|>output";
    auto start = prompt.find(open);
    if (start == std::string::npos) return "";
    start = prompt.find(msg, start);
    auto end = prompt.find(close);
    if (start == std::string::npos || end == std::string::npos || end < start) return "";
    return prompt.substr(start + msg.size(), end - start - msg.size());
}

std::string output(State& s, const char* prompt) {
    s.prompts.emplace_back(prompt);
    std::string out;
    if (!s.scripted.empty()) {
        out = s.scripted.front();
        s.scripted.erase(s.scripted.begin());
    } else {
        out = echo(prompt);
    }
    if (s.invalidUtf8) out += "\xff";
    return out;
}

char* copy(const std::string& s) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

}  // namespace

STANDIN_EXPORT int lxc_load(const char* path, int threads, int) {
    auto& s = state();
    std::lock_guard g(s.lock);
    s.calls.push_back(std::string("load ") + (path ? path : ""));
    s.threads = threads;
    if (s.loadStatus == 0) s.loaded = true;
    return s.loadStatus;
}

STANDIN_EXPORT char* lxc_generate(const char* prompt, int maxTokens) {
    auto& s = state();
    std::lock_guard g(s.lock);
    s.calls.push_back("generate " + std::to_string(maxTokens));
    if (!s.loaded || !prompt) return nullptr;
    if (s.failGenerate > 0) {
        --s.failGenerate;
        return nullptr;
    }
    return copy(output(s, prompt));
}

STANDIN_EXPORT char* lxc_generate_batch(const char* const* prompts, const int* maxTokens, int count) {
    auto& s = state();
    std::lock_guard g(s.lock);
    s.calls.push_back("batch " + std::to_string(count));
    if (!s.loaded || !prompts || !maxTokens || count < 1 || count > 8) return nullptr;
    if (s.failGenerate > 0) {
        --s.failGenerate;
        return nullptr;
    }
    int parts = count;
    if (s.wrongParts > 0) {
        --s.wrongParts;
        --parts;
    }
    std::string joined;
    for (int i = 0; i < parts; ++i) {
        if (i) joined += '\x1e';
        joined += output(s, prompts[i]);
    }
    return copy(joined);
}

// Prefixes of `text` at each UTF-8 character boundary, the whole text last.
std::vector<std::string> growing(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 1; i <= text.size(); ++i) {
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            out.push_back(text.substr(0, i));
    }
    return out;
}

STANDIN_EXPORT char* lxc_generate_stream(const char* const* prompts, const int* maxTokens, int count,
                                         int (*onText)(void*, int, const char*), void* user, int* status) {
    auto& s = state();
    std::unique_lock g(s.lock);
    s.calls.push_back("stream " + std::to_string(count));
    if (status) *status = -3;
    if (!s.loaded || !prompts || !maxTokens || count < 1 || count > 8) return nullptr;
    if (s.failGenerate > 0) {
        --s.failGenerate;
        return nullptr;
    }
    g_cancel = false;
    std::vector<std::string> outputs;
    for (int i = 0; i < count; ++i) outputs.push_back(output(s, prompts[i]));
    const bool hold = s.hold;
    g.unlock();
    for (int i = 0; i < count; ++i) {
        bool firstHeard = false;
        for (const auto& text : growing(outputs[static_cast<size_t>(i)])) {
            if (onText && onText(user, i, text.c_str()) != 0) {
                if (status) *status = 1;
                return nullptr;
            }
            if (hold && !firstHeard) {
                g_holding = true;
                while (!g_cancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                g_holding = false;
            }
            firstHeard = true;
            if (g_cancel) {
                if (status) *status = 1;
                return nullptr;
            }
        }
    }
    std::string joined;
    for (int i = 0; i < count; ++i) {
        if (i) joined += '\x1e';
        joined += outputs[static_cast<size_t>(i)];
    }
    if (status) *status = 0;
    return copy(joined);
}

STANDIN_EXPORT void lxc_cancel() {
    g_cancel = true;
}

STANDIN_EXPORT int lxc_warm(const char* prompt) {
    std::lock_guard g(state().lock);
    state().warmed.emplace_back(prompt ? prompt : "");
    return 0;
}

STANDIN_EXPORT int lxc_set_cache(int mode) {
    std::lock_guard g(state().lock);
    state().cacheMode = mode;
    return 0;
}

STANDIN_EXPORT int lxc_set_threads(int threads) {
    std::lock_guard g(state().lock);
    if (!state().loaded) return 0;
    state().threads = threads;
    return threads > 0 ? threads : 6;
}

STANDIN_EXPORT int lxc_auto_threads() {
    return 6;
}

STANDIN_EXPORT void lxc_unload() {
    auto& s = state();
    std::lock_guard g(s.lock);
    s.calls.push_back("unload");
    s.loaded = false;
}

STANDIN_EXPORT void lxc_free(void* p) {
    std::free(p);
}

// Control of the stand-in, used by the tests through the same loaded library.
STANDIN_EXPORT void standin_reset() {
    auto& s = state();
    std::lock_guard g(s.lock);
    s.loadStatus = 0;
    s.failGenerate = 0;
    s.wrongParts = 0;
    s.invalidUtf8 = false;
    s.loaded = false;
    s.calls.clear();
    s.prompts.clear();
    s.scripted.clear();
    s.warmed.clear();
    s.threads = 0;
    s.cacheMode = 1;
    s.hold = false;
}
// Forgets the recorded calls and prompts, keeping every other state (a loaded model stays loaded).
STANDIN_EXPORT void standin_clear_records() {
    std::lock_guard g(state().lock);
    state().calls.clear();
    state().prompts.clear();
}
STANDIN_EXPORT void standin_set_load_status(int status) {
    std::lock_guard g(state().lock);
    state().loadStatus = status;
}
STANDIN_EXPORT void standin_fail_generate(int times) {
    std::lock_guard g(state().lock);
    state().failGenerate = times;
}
STANDIN_EXPORT void standin_wrong_parts(int times) {
    std::lock_guard g(state().lock);
    state().wrongParts = times;
}
STANDIN_EXPORT void standin_invalid_utf8(int on) {
    std::lock_guard g(state().lock);
    state().invalidUtf8 = on != 0;
}
STANDIN_EXPORT void standin_script(const char* output) {
    std::lock_guard g(state().lock);
    state().scripted.emplace_back(output);
}
// The recorded calls / prompts joined by "\n" (caller frees with lxc_free).
STANDIN_EXPORT char* standin_calls() {
    std::lock_guard g(state().lock);
    std::string all;
    for (const auto& c : state().calls) all += c + "\n";
    return copy(all);
}
STANDIN_EXPORT char* standin_prompts() {
    std::lock_guard g(state().lock);
    std::string all;
    for (const auto& c : state().prompts) all += c + "\n";
    return copy(all);
}
// Streaming calls wait after their first character until lxc_cancel (on != 0).
STANDIN_EXPORT void standin_hold(int on) {
    std::lock_guard g(state().lock);
    state().hold = on != 0;
}
// 1 while a streaming call waits for lxc_cancel.
STANDIN_EXPORT int standin_holding() {
    return g_holding ? 1 : 0;
}
STANDIN_EXPORT int standin_threads() {
    std::lock_guard g(state().lock);
    return state().threads;
}
// The prompts of lxc_warm joined by "\n".
STANDIN_EXPORT char* standin_warmed() {
    std::lock_guard g(state().lock);
    std::string all;
    for (const auto& c : state().warmed) all += c + "\n";
    return copy(all);
}
