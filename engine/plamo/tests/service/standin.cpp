// A stand-in for the inference library with the same five exports, for the engine's tests: it
// records every call and can be told to fail. Generation echoes the prompt's input text (between
// the input's message marker and the output tag), optionally through a scripted list of outputs.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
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
};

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

STANDIN_EXPORT int lxc_load(const char* path, int, int) {
    auto& s = state();
    std::lock_guard g(s.lock);
    s.calls.push_back(std::string("load ") + (path ? path : ""));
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
