/*
 * Loads a C inference library at run time and wraps its functions in calls that take and return
 * UTF-16 text. Each call except cancel() goes through open(), which does its work once and leaves
 * the resolved function pointers in the members. Prompts are converted to UTF-8 for the call; a
 * returned buffer is copied by resultText and then given back through the library's own lxc_free.
 * Streaming passes a C callback, hear, that forwards partial text to the caller's function.
 * cancel() skips open() and reads an atomic pointer, so it can be called while another thread is
 * inside a call.
 */
#include "engine/plamo/lexcorebinding.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstring>
#include <stdexcept>

#include "engine/plamo/system.h"
#include "engine/text/text.h"

namespace quillara {

namespace {

// A library result as text: the bytes decoded as UTF-8 with malformed sequences made U+FFFD, then
// every U+FFFD removed (a model output never keeps that character).
std::u16string resultText(const char* result) {
    std::u16string decoded = text::fromUtf8(std::string_view(result, std::strlen(result)));
    std::u16string out;
    out.reserve(decoded.size());
    for (char16_t c : decoded) {
        if (c != u'\uFFFD') out.push_back(c);
    }
    return out;
}

}  // namespace

LexcoreBinding::LexcoreBinding(QString name) : m_name(std::move(name)) {}

void LexcoreBinding::open() {
    // m_free is assigned last below, so a non-null value means that all the other pointers are set
    // too.
    if (m_free) return;
    // Next to the program first, so that a copy elsewhere on the search path never shadows ours.
    QString besideProgram;
    // applicationDirPath() needs an application object; without one only the search by bare name
    // is left.
    if (QCoreApplication::instance()) {
        besideProgram = system::sharedLibraryFile(QCoreApplication::applicationDirPath(), m_name);
    }
    if (!besideProgram.isEmpty() && QFileInfo::exists(besideProgram)) {
        m_lib.setFileName(besideProgram);
    } else {
        m_lib.setFileName(m_name);
    }
    if (!m_lib.load()) throw std::runtime_error(m_lib.errorString().toStdString());

    auto resolve = [this](const char* symbol) {
        auto fn = m_lib.resolve(symbol);
        if (!fn) throw std::runtime_error(m_lib.errorString().toStdString());
        return fn;
    };
    auto load = reinterpret_cast<LoadFn>(resolve("lxc_load"));
    auto generate = reinterpret_cast<GenerateFn>(resolve("lxc_generate"));
    auto generateBatch = reinterpret_cast<GenerateBatchFn>(resolve("lxc_generate_batch"));
    auto unload = reinterpret_cast<UnloadFn>(resolve("lxc_unload"));
    auto stream = reinterpret_cast<StreamFn>(resolve("lxc_generate_stream"));
    auto cancel = reinterpret_cast<VoidFn>(resolve("lxc_cancel"));
    auto warm = reinterpret_cast<PromptFn>(resolve("lxc_warm"));
    auto setCache = reinterpret_cast<IntFn>(resolve("lxc_set_cache"));
    auto setThreads = reinterpret_cast<IntFn>(resolve("lxc_set_threads"));
    auto autoThreads = reinterpret_cast<CountFn>(resolve("lxc_auto_threads"));
    auto free = reinterpret_cast<FreeFn>(resolve("lxc_free"));
    // The members change only after all lookups have succeeded: if one throws, they stay null and
    // the next open() starts over.
    m_stream = stream;
    m_cancel = cancel;
    m_warm = warm;
    m_setCache = setCache;
    m_setThreads = setThreads;
    m_autoThreads = autoThreads;
    m_load = load;
    m_generate = generate;
    m_generateBatch = generateBatch;
    m_unload = unload;
    m_free = free;
}

int LexcoreBinding::load(const std::u16string& path, int threads, int gpuLayers) {
    open();
    const std::string utf8 = text::toUtf8(path);
    return m_load(utf8.c_str(), threads, gpuLayers);
}

std::optional<std::u16string> LexcoreBinding::generate(const PlamoRequest& request) {
    open();
    const std::string prompt = text::toUtf8(request.prompt);
    char* result = m_generate(prompt.c_str(), request.maxTokens);
    if (!result) return std::nullopt;
    std::u16string out = resultText(result);
    m_free(result);
    return out;
}

namespace {

struct Listener {
    const LexcoreBinding::OnText* onText;
};

// Turns the listener's answer round for the C side: true (go on) becomes 0, false becomes 1. An
// exception must not unwind through the library's C frames, so it is caught here and counts as a
// stop.
int hear(void* user, int index, const char* text) {
    const auto* listener = static_cast<Listener*>(user);
    try {
        return (*listener->onText)(static_cast<std::size_t>(index), resultText(text)) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

}  // namespace

std::optional<std::vector<std::u16string>> LexcoreBinding::generateMany(
    const std::vector<PlamoRequest>& requests, const OnText& onText, bool* stopped) {
    open();
    if (stopped) *stopped = false;
    std::vector<std::string> prompts;
    std::vector<const char*> pointers;
    std::vector<int> limits;
    prompts.reserve(requests.size());
    for (const auto& r : requests) {
        prompts.push_back(text::toUtf8(r.prompt));
        limits.push_back(r.maxTokens);
    }
    // Taken in a second pass, once prompts no longer grows: a short string may keep its characters
    // inside the object, so a reallocation would leave its c_str() dangling.
    for (const auto& p : prompts) pointers.push_back(p.c_str());
    const int count = static_cast<int>(requests.size());
    char* result = nullptr;
    if (onText) {
        Listener listener{&onText};
        int status = 0;
        result = m_stream(pointers.data(), limits.data(), count, hear, &listener, &status);
        if (stopped) *stopped = status == 1;
    } else {
        result = m_generateBatch(pointers.data(), limits.data(), count);
    }
    if (!result) return std::nullopt;
    std::u16string joined = resultText(result);
    m_free(result);
    auto parts = text::split(joined, u"\x1e");
    // The texts come back joined by U+001E, so three requests need exactly two separators. If an
    // output holds one itself, the count is off and the whole result is refused, as texts could no
    // longer be matched to requests.
    if (parts.size() != requests.size()) return std::nullopt;
    return parts;
}

void LexcoreBinding::cancel() {
    // Only once the functions are resolved: before that nothing can be running.
    if (VoidFn fn = m_cancel.load()) fn();
}

void LexcoreBinding::warm(const std::u16string& prompt) {
    open();
    const std::string utf8 = text::toUtf8(prompt);
    m_warm(utf8.c_str());
}

void LexcoreBinding::setCache(int mode) {
    open();
    m_setCache(mode);
}

int LexcoreBinding::setThreads(int threads) {
    open();
    return m_setThreads(threads);
}

int LexcoreBinding::autoThreads() {
    open();
    return m_autoThreads();
}

// m_lib stays loaded and the pointers stay set, so a later load() needs no new lookups.
void LexcoreBinding::unload() {
    open();
    m_unload();
}

}  // namespace quillara
