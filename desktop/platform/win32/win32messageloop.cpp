// The message-only window that owns timers, hotkeys and clipboard calls and passes their messages
// to the agent (win32messageloop.h).
#include "desktop/platform/win32/win32messageloop.h"

namespace quillara::desktop {

// Runs one message-only window and turns the messages it receives into calls on the agent's sink.
// The constructor registers the window class once, creates the window with `this` as its creation
// parameter and then publishes the handle in g_hookTarget, where the hook procedures read it.
// windowProc gets the object back from the window's user data and forwards the agent's messages to
// m_sink, leaving the rest to DefWindowProcW. The destructor clears the target before it destroys
// the window, so no hook picks up a dead handle afterwards.
std::atomic<HWND> g_hookTarget{nullptr};

namespace {

constexpr wchar_t kClassName[] = L"QuillaraAgentWindow";

// A message not listed here goes to DefWindowProcW and never reaches the sink, so a new notice
// must be added to this switch as well.
bool isAgentMessage(UINT message) {
    switch (message) {
        case WM_TIMER:
        case WM_HOTKEY:
        case kMsgMouseDown:
        case kMsgMouseUp:
        case kMsgMouseMove:
        case kMsgKeyDown:
        case kMsgRecordKey:
            return true;
        default:
            return false;
    }
}

}  // namespace

LRESULT CALLBACK Win32MessageLoop::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // Until this has run the user data is zero, so `loop` is null and messages get the default
        // handling.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* loop = reinterpret_cast<Win32MessageLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (loop && isAgentMessage(message)) {
        // Notices that arrive while no agent listens are dropped.
        if (loop->m_sink) loop->m_sink->handleMessage(message, wParam, lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

Win32MessageLoop::Win32MessageLoop(const Win32Log& log) {
    static const ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Win32MessageLoop::windowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc);
    }();
    if (atom) {
        m_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), this);
    }
    if (!m_window && log) log("agent window failed " + std::to_string(GetLastError()));
    g_hookTarget.store(m_window);
}

Win32MessageLoop::~Win32MessageLoop() {
    g_hookTarget.store(nullptr);
    if (m_window) DestroyWindow(m_window);
}

void Win32MessageLoop::setMessageSink(MessageSink* sink) {
    m_sink = sink;
}

uint32_t Win32MessageLoop::messageTime() {
    return static_cast<uint32_t>(GetMessageTime());
}

void Win32MessageLoop::sleepMs(uint32_t ms) {
    Sleep(ms);
}

void Win32MessageLoop::startTimer(uint32_t id, uint32_t periodMs) {
    SetTimer(m_window, id, periodMs, nullptr);
}

void Win32MessageLoop::killTimer(uint32_t id) {
    KillTimer(m_window, id);
}

}  // namespace quillara::desktop
