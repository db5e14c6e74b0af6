// What lexcore needs from the operating system (internal to lexcore). Each system has its own file,
// chosen by the build: system_posix.cpp, system_win32.cpp.
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace lexcore {

// Where the device report and the log go: %LOCALAPPDATA%\Quillara; where LOCALAPPDATA is not set
// (Linux), the XDG state folder ($XDG_STATE_HOME, default ~/.local/state) + Quillara. An empty
// variable counts as unset. Empty when no folder is known (no report, no log).
std::filesystem::path reportFolder();

// The folder this library was loaded from, where ggml's backend modules ship; empty when it cannot
// be told.
std::filesystem::path libraryFolder();

// `file` opened with the C stdio `mode` ("ab", "w"), whatever characters its path holds; null when
// it cannot be opened. The caller closes it.
std::FILE* openFile(const std::filesystem::path& file, const char* mode);

// `t` in the local time zone.
std::tm localTime(std::time_t t);

}  // namespace lexcore
