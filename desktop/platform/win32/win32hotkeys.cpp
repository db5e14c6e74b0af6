// The system hotkeys, registered for the message window (win32hotkeys.h).
#include "desktop/platform/win32/win32hotkeys.h"

namespace quillara::desktop {

HotkeyResult Win32Hotkeys::registerHotkey(int32_t id, int32_t modifiers, int32_t key) {
    if (RegisterHotKey(m_window, id, static_cast<UINT>(modifiers), static_cast<UINT>(key))) return {true, 0};
    return {false, GetLastError()};
}

void Win32Hotkeys::unregisterHotkey(int32_t id) {
    UnregisterHotKey(m_window, id);
}

}  // namespace quillara::desktop
