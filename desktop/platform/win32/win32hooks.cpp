// The input hooks (win32hooks.h). The hook thread: desktop-wide low-level mouse and keyboard hooks
// on a thread that does nothing but pump its message queue (low-level hooks run inside the
// installing thread's message loop). The recording hook: the UI thread's keyboard hook. The hook
// procedures ask hooks.h what to post and post it to the message window.
#include <condition_variable>
#include <mutex>

#include "desktop/core/hooks.h"
#include "desktop/platform/win32/win32hooks.h"

namespace quillara::desktop {

namespace {

// Posted by the hook thread to itself; when its own loop takes it, the hooks are live.
constexpr UINT kMsgHookThreadReady = WM_APP + 0x100;

HookMouse mouseEvent(WPARAM message) {
    switch (message) {
        case WM_MOUSEMOVE:
            return HookMouse::Move;
        case WM_LBUTTONDOWN:
            return HookMouse::LeftDown;
        case WM_RBUTTONDOWN:
            return HookMouse::RightDown;
        case WM_MBUTTONDOWN:
            return HookMouse::MiddleDown;
        case WM_LBUTTONUP:
            return HookMouse::LeftUp;
        default:
            return HookMouse::Other;
    }
}

void post(const HookPost& p) {
    if (!p.post) return;
    if (HWND target = g_hookTarget.load()) PostMessageW(target, p.message, p.wParam, p.lParam);
}

LRESULT CALLBACK mouseProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
        post(hookMouse(mouseEvent(wParam), {info->pt.x, info->pt.y}, (info->flags & LLMHF_INJECTED) != 0));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool down(int key) {
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

// The key's state as of the message being handled: a thread hook sees a queued Alt+Q after the
// Alt has already gone up when the keys came fast, which the asynchronous state would report.
bool downAtMessage(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

LRESULT CALLBACK keyboardProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && (wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN)) {
        const auto* info = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        const bool command = down(VK_CONTROL) || down(VK_MENU) || down(VK_LWIN) || down(VK_RWIN);
        post(hookKey(static_cast<int32_t>(info->vkCode), command, (info->flags & LLKHF_INJECTED) != 0));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Runs for every keyboard message of the UI thread while recording. A key press that is not a
// modifier key is posted to the message window with the modifiers down with it and swallowed.
LRESULT CALLBACK recordProc(int code, WPARAM wParam, LPARAM lParam) {
    const bool released = (static_cast<uint32_t>(lParam) & 0x80000000u) != 0;
    if (code == HC_ACTION && !released) {
        const int32_t modifiers = (downAtMessage(VK_CONTROL) ? kModCtrl : 0) |
                                  (downAtMessage(VK_MENU) ? kModAlt : 0) |
                                  (downAtMessage(VK_SHIFT) ? kModShift : 0) |
                                  (downAtMessage(VK_LWIN) || downAtMessage(VK_RWIN) ? kModWin : 0);
        const HookPost notice = recordHookKey(static_cast<int32_t>(wParam), modifiers);
        if (notice.post) {
            post(notice);
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

Win32Hooks::~Win32Hooks() {
    stopHookThread();
    removeRecordHook();
}

HookStart Win32Hooks::startHookThread() {
    if (m_hookThread.joinable()) return {true, true, 0};
    std::mutex mutex;
    std::condition_variable cv;
    bool ready = false;
    HookStart result;
    m_hookThread = std::thread([&] {
        HMODULE module = GetModuleHandleW(nullptr);
        HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, mouseProc, module, 0);
        const DWORD mouseError = mouse ? 0 : GetLastError();
        HHOOK keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, keyboardProc, module, 0);
        const DWORD keyboardError = keyboard ? 0 : GetLastError();
        {
            std::lock_guard lock(mutex);
            result = {mouse != nullptr, keyboard != nullptr, mouseError ? mouseError : keyboardError};
            m_hookThreadId = GetCurrentThreadId();
        }
        // "Ready" is signalled from inside the loop: only once the thread pumps messages do the
        // hooks see input; signalling right after installing loses the first events now and then.
        PostThreadMessageW(GetCurrentThreadId(), kMsgHookThreadReady, 0, 0);
        // The starter's mutex, condition and flag live on its stack only until it has seen "ready":
        // after signalling, the thread must not touch them again.
        bool signalled = false;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == kMsgHookThreadReady && msg.hwnd == nullptr) {
                if (!signalled) {
                    signalled = true;
                    std::lock_guard lock(mutex);
                    ready = true;
                    cv.notify_all();
                }
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (mouse) UnhookWindowsHookEx(mouse);
        if (keyboard) UnhookWindowsHookEx(keyboard);
        // A loop that ends before its first message still releases the starter.
        if (!signalled) {
            std::lock_guard lock(mutex);
            ready = true;
            cv.notify_all();
        }
    });
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return ready; });
    return result;
}

void Win32Hooks::stopHookThread() {
    if (!m_hookThread.joinable()) return;
    // The thread's queue may not exist yet right after the start; posting fails until it does.
    for (int i = 0; i < 200 && !PostThreadMessageW(m_hookThreadId, WM_QUIT, 0, 0); ++i) Sleep(5);
    m_hookThread.join();
    m_hookThreadId = 0;
}

bool Win32Hooks::installRecordHook() {
    if (m_recordHook) return true;
    m_recordHook = SetWindowsHookExW(WH_KEYBOARD, recordProc, nullptr, GetCurrentThreadId());
    return m_recordHook != nullptr;
}

void Win32Hooks::removeRecordHook() {
    if (!m_recordHook) return;
    UnhookWindowsHookEx(m_recordHook);
    m_recordHook = nullptr;
}

}  // namespace quillara::desktop
