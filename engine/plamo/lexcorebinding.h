// The engine's binding to the inference library: opened by file name on first use, its five C
// functions looked up by their exported names. Every call here blocks; the engine makes them on
// short-lived worker threads.
#pragma once

#include <QLibrary>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plamo/translationrun.h"

namespace quillara {

class LexcoreBinding {
public:
    // `name` is the library's base name ("lexcore"); it is looked for next to the program first,
    // then through the platform's library search.
    explicit LexcoreBinding(QString name = QStringLiteral("lexcore"));

    // Opens the library and resolves the five functions if not done yet. Throws std::runtime_error
    // with the platform's message when the file is missing or an export is absent.
    void open();

    // lxc_load(path, threads, gpuLayers): 0 = loaded, -1 / -2 on failure.
    int load(const std::u16string& path, int threads, int gpuLayers);
    // lxc_generate: the generated text, or nothing when the library returned null.
    std::optional<std::u16string> generate(const PlamoRequest& request);
    // lxc_generate_batch over 1..8 requests: one text per request, or nothing when the library
    // returned null or a result with the wrong number of parts.
    std::optional<std::vector<std::u16string>> generateMany(const std::vector<PlamoRequest>& requests);
    void unload();

private:
    using LoadFn = int (*)(const char*, int, int);
    using GenerateFn = char* (*)(const char*, int);
    using GenerateBatchFn = char* (*)(const char* const*, const int*, int);
    using UnloadFn = void (*)();
    using FreeFn = void (*)(void*);

    QString m_name;
    QLibrary m_lib;
    LoadFn m_load = nullptr;
    GenerateFn m_generate = nullptr;
    GenerateBatchFn m_generateBatch = nullptr;
    UnloadFn m_unload = nullptr;
    FreeFn m_free = nullptr;
};

// A library result as text: the bytes decoded as UTF-8 with malformed sequences made U+FFFD, then
// every U+FFFD removed (a model output never keeps that character).
std::u16string _str(const char* result);

}  // namespace quillara
