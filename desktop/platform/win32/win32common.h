// Inside of the Win32 backend: the Windows headers and the few helpers its concern classes share.
// Only this folder includes it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <unknwn.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "desktop/core/platform.h"

namespace quillara::desktop {

// Where a concern's diagnostic lines go (the program's writeLog); may be empty.
using Win32Log = std::function<void(std::string_view line)>;

// UTF-16 <-> wide strings (the same code units on Windows).
inline const wchar_t* wide(const std::u16string& s) {
    return reinterpret_cast<const wchar_t*>(s.c_str());
}
std::wstring wideFromUtf8(std::string_view utf8);

// The message window's target for the hook procedures (the hook thread and the recording hook
// post to it); null while no backend lives.
extern std::atomic<HWND> g_hookTarget;

}  // namespace quillara::desktop
