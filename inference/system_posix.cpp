// lexcore's system services on Linux (and other POSIX systems).

#include "inference/system.h"

#include <dlfcn.h>

#include <cstdlib>

namespace lexcore {

std::filesystem::path reportFolder() {
    auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0' ? value : nullptr;
    };
    // Tested first here too, so a set LOCALAPPDATA wins over both XDG_STATE_HOME and HOME.
    if (const char* local = variable("LOCALAPPDATA")) return std::filesystem::path(local) / "Quillara";
    if (const char* state = variable("XDG_STATE_HOME")) return std::filesystem::path(state) / "Quillara";
    if (const char* home = variable("HOME"))
        return std::filesystem::path(home) / ".local" / "state" / "Quillara";
    return {};
}

std::filesystem::path libraryFolder() {
    // Static, so that its address lies inside this library's own image; dladdr could not match a
    // stack address to a file.
    static const char anchor = 0;
    Dl_info info{};
    if (dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ec;
    // Follows symbolic links: a link /usr/lib/a.so to /opt/q/a.so gives /opt/q. With `ec`, a
    // failed lookup returns empty instead of throwing.
    const std::filesystem::path file = std::filesystem::canonical(info.dli_fname, ec);
    if (ec) return {};
    return file.parent_path();
}

std::FILE* openFile(const std::filesystem::path& file, const char* mode) {
    return std::fopen(file.c_str(), mode);
}

std::tm localTime(std::time_t t) {
    std::tm local{};
    // Fills the caller's own struct, where std::localtime would share one static buffer between
    // threads.
    localtime_r(&t, &local);
    return local;
}

}  // namespace lexcore
