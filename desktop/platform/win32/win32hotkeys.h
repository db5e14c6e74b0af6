// The system hotkeys of the Win32 backend, registered for the message window.
#pragma once

#include "desktop/platform/win32/win32common.h"

namespace quillara::desktop {

class Win32Hotkeys final : public SystemHotkeys {
public:
    // `window`: the message window that receives WM_HOTKEY.
    explicit Win32Hotkeys(HWND window) : m_window(window) {}

    HotkeyResult registerHotkey(int32_t id, int32_t modifiers, int32_t key) override;
    void unregisterHotkey(int32_t id) override;

private:
    HWND m_window;
};

}  // namespace quillara::desktop
