// Inside of the Win32 backend: the handles its files share. Only this folder includes it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "desktop/platform/win32/uiaclient.h"
#include "desktop/platform/win32/win32handles.h"
#include "desktop/platform/win32/win32platform.h"

namespace quillara::desktop {


// UTF-16 <-> wide strings (the same code units on Windows).
inline const wchar_t* wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
std::wstring wideFromUtf8(std::string_view utf8);

// The message window's target for the hook procedures (the hook thread and the recording hook
// post to it); null while no backend lives.
extern std::atomic<HWND> g_hookTarget;

struct Win32Platform::State {
    Win32Platform::LogFn log;
    HWND window = nullptr;  // message-only window of the UI thread
    MessageSink* sink = nullptr;

    HHOOK recordHook = nullptr;

    std::thread hookThread;
    DWORD hookThreadId = 0;

    win32::ComPtr<uia::IUIAutomation> automation;  // when created

    std::map<std::pair<int, long>, HFONT> fonts;  // (font use, pixel height) -> font
    HDC measureDc = nullptr;                     // memory DC for text measurement

    ~State();
    HFONT font(OverlayFont use, double scale);
};

}  // namespace quillara::desktop
