// lexcore's system services on Windows.

#include "inference/system.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace lexcore {

std::filesystem::path reportFolder() {
    // The wide form, so that a user name outside the ANSI code page still gives the right folder.
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local != nullptr && *local != L'\0') {
        return std::filesystem::path(local) / L"Quillara";
    }
    return {};
}

std::filesystem::path libraryFolder() {
    static const char anchor = 0;
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&anchor), &self)) {
        return {};
    }
    std::wstring name(32768, L'\0');
    const DWORD n = GetModuleFileNameW(self, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0 || n >= name.size()) return {};
    name.resize(n);
    return std::filesystem::path(name).parent_path();
}

std::FILE* openFile(const std::filesystem::path& file, const char* mode) {
    // The modes are plain ASCII.
    const std::wstring wide(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(file.c_str(), wide.c_str());
}

std::tm localTime(std::time_t t) {
    std::tm local{};
    localtime_s(&local, &t);
    return local;
}

}  // namespace lexcore
