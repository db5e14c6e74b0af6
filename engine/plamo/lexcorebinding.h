// The engine's binding to the inference library: opened by file name on first use, its C functions
// looked up by their exported names. Every call here blocks (except cancel); the engine makes them
// on short-lived worker threads.
#pragma once

#include <QLibrary>
#include <QString>
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/plamo/translationrun.h"

namespace quillara {

class LexcoreBinding {
public:
    // `name` is the library's base name ("lexcore"); it is looked for next to the program first,
    // then through the platform's library search.
    explicit LexcoreBinding(QString name = QStringLiteral("lexcore"));

    // Hears the text of request `index` as it grows (the raw output so far); false stops the call.
    using OnText = std::function<bool(std::size_t index, const std::u16string& text)>;

    // Opens the library and resolves its functions if not done yet. Throws std::runtime_error
    // with the platform's message when the file is missing or an export is absent.
    void open();

    // lxc_load(path, threads, gpuLayers): 0 = loaded, -1 / -2 on failure. Threads 0: automatic.
    int load(const std::u16string& path, int threads, int gpuLayers);
    // lxc_generate: the generated text, or nothing when the library returned null.
    std::optional<std::u16string> generate(const PlamoRequest& request);
    // lxc_generate_batch over 1..8 requests: one text per request, or nothing when the library
    // returned null or a result with the wrong number of parts. With `onText`, lxc_generate_stream;
    // `stopped` (when given) tells whether a null result was a stop (onText or cancel).
    std::optional<std::vector<std::u16string>> generateMany(const std::vector<PlamoRequest>& requests,
                                                            const OnText& onText = {},
                                                            bool* stopped = nullptr);
    // lxc_cancel: stops the running generation; callable from any thread while another call runs.
    void cancel();
    // lxc_warm: computes the constant opening of `prompt` so that the next request starts warm.
    void warm(const std::u16string& prompt);
    // lxc_set_cache with LXC_CACHE_ON (1), LXC_CACHE_OFF (0) or LXC_FEED_WHOLE (2).
    void setCache(int mode);
    // lxc_set_threads (0: automatic); the count in use, 0 when nothing is loaded.
    int setThreads(int threads);
    // lxc_auto_threads.
    int autoThreads();
    void unload();

private:
    using LoadFn = int (*)(const char*, int, int);
    using GenerateFn = char* (*)(const char*, int);
    using GenerateBatchFn = char* (*)(const char* const*, const int*, int);
    using UnloadFn = void (*)();
    using FreeFn = void (*)(void*);
    using TextFn = int (*)(void*, int, const char*);
    using StreamFn = char* (*)(const char* const*, const int*, int, TextFn, void*, int*);
    using VoidFn = void (*)();
    using PromptFn = int (*)(const char*);
    using IntFn = int (*)(int);
    using CountFn = int (*)();

    QString m_name;
    QLibrary m_lib;
    LoadFn m_load = nullptr;
    GenerateFn m_generate = nullptr;
    GenerateBatchFn m_generateBatch = nullptr;
    UnloadFn m_unload = nullptr;
    FreeFn m_free = nullptr;
    StreamFn m_stream = nullptr;
    std::atomic<VoidFn> m_cancel{nullptr};  // read by cancel() from any thread
    PromptFn m_warm = nullptr;
    IntFn m_setCache = nullptr;
    IntFn m_setThreads = nullptr;
    CountFn m_autoThreads = nullptr;
};

}  // namespace quillara
