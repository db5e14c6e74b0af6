// System hotkeys of the message window and the keyboard hook of the UI thread that records a new
// shortcut.
#include "desktop/core/hooks.h"
#include "desktop/platform/win32/win32state.h"

namespace quillara::desktop {

namespace {

bool down(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

// Runs for every keyboard message of the UI thread while recording. A key press that is not a
// modifier key is posted to the message window with the modifiers down now and swallowed.
LRESULT CALLBACK recordProc(int code, WPARAM wParam, LPARAM lParam) {
    const bool released = (static_cast<uint32_t>(lParam) & 0x80000000u) != 0;
    if (code == HC_ACTION && !released) {
        const int32_t modifiers = (down(VK_CONTROL) ? kModCtrl : 0) | (down(VK_MENU) ? kModAlt : 0) |
                                  (down(VK_SHIFT) ? kModShift : 0) |
                                  (down(VK_LWIN) || down(VK_RWIN) ? kModWin : 0);
        const HookPost post = recordHookKey(static_cast<int32_t>(wParam), modifiers);
        if (post.post) {
            if (HWND target = g_hookTarget.load()) PostMessageW(target, post.message, post.wParam, post.lParam);
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

HotkeyResult Win32Platform::registerHotkey(int32_t id, int32_t modifiers, int32_t key) {
    if (RegisterHotKey(m->window, id, static_cast<UINT>(modifiers), static_cast<UINT>(key))) return {true, 0};
    return {false, GetLastError()};
}

void Win32Platform::unregisterHotkey(int32_t id) { UnregisterHotKey(m->window, id); }

bool Win32Platform::installRecordHook() {
    if (m->recordHook) return true;
    m->recordHook = SetWindowsHookExW(WH_KEYBOARD, recordProc, nullptr, GetCurrentThreadId());
    return m->recordHook != nullptr;
}

void Win32Platform::removeRecordHook() {
    if (!m->recordHook) return;
    UnhookWindowsHookEx(m->recordHook);
    m->recordHook = nullptr;
}

}  // namespace quillara::desktop
