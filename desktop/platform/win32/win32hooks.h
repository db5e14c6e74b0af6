// The input hooks of the Win32 backend: the keyboard hook of the UI thread that records a new
// shortcut, and the hook thread with the desktop-wide low-level mouse and keyboard hooks. Both
// post what hooks.h tells them to the message window (g_hookTarget).
#pragma once

#include <thread>

#include "desktop/platform/win32/win32common.h"

namespace quillara::desktop {

class Win32Hooks final : public InputHooks {
public:
    Win32Hooks() = default;
    // Removes the recording hook and ends the hook thread.
    ~Win32Hooks() override;
    Win32Hooks(const Win32Hooks&) = delete;
    Win32Hooks& operator=(const Win32Hooks&) = delete;

    bool installRecordHook() override;
    void removeRecordHook() override;
    HookStart startHookThread() override;
    void stopHookThread() override;

private:
    HHOOK m_recordHook = nullptr;
    std::thread m_hookThread;
    DWORD m_hookThreadId = 0;
};

}  // namespace quillara::desktop
