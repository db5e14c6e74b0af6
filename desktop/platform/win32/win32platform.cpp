// The backend's frame: the message-only window that owns timers, hotkeys and clipboard calls and
// passes their messages to the agent, and the small calls of the clock, beeps and the log.
#include "desktop/platform/win32/win32state.h"

namespace quillara::desktop {

std::atomic<HWND> g_hookTarget{nullptr};

namespace {

constexpr wchar_t kClassName[] = L"QuillaraAgentWindow";

bool isAgentMessage(UINT message) {
    switch (message) {
        case WM_TIMER:
        case WM_HOTKEY:
        case kMsgMouseDown:
        case kMsgMouseUp:
        case kMsgMouseMove:
        case kMsgKeyDown:
        case kMsgRecordKey: return true;
        default: return false;
    }
}

LRESULT CALLBACK agentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<Win32Platform::State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state && isAgentMessage(message)) {
        // Notices that arrive while no agent listens are dropped.
        if (state->sink) state->sink->handleMessage(message, wParam, lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

ATOM registerAgentClass() {
    static const ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = agentWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc);
    }();
    return atom;
}

}  // namespace

std::wstring wideFromUtf8(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

Win32Platform::State::~State() {
    for (auto& [key, font] : fonts) DeleteObject(font);
    if (measureDc) DeleteDC(measureDc);
}

Win32Platform::Win32Platform(LogFn log) : m(std::make_unique<State>()) {
    m->log = std::move(log);
    if (registerAgentClass()) {
        m->window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    GetModuleHandleW(nullptr), m.get());
    }
    if (!m->window) this->log("agent window failed " + std::to_string(GetLastError()));
    g_hookTarget.store(m->window);
}

Win32Platform::~Win32Platform() {
    stopHookThread();
    removeRecordHook();
    releaseAccessibility();
    g_hookTarget.store(nullptr);
    if (m->window) DestroyWindow(m->window);
}

bool Win32Platform::valid() const { return m->window != nullptr; }

void Win32Platform::setMessageSink(MessageSink* sink) { m->sink = sink; }

uint32_t Win32Platform::messageTime() { return static_cast<uint32_t>(GetMessageTime()); }

void Win32Platform::sleepMs(uint32_t ms) { Sleep(ms); }

void Win32Platform::startTimer(uint32_t id, uint32_t periodMs) { SetTimer(m->window, id, periodMs, nullptr); }

void Win32Platform::killTimer(uint32_t id) { KillTimer(m->window, id); }

// The beep is also logged: it is the program's only sign that a capture found nothing, and the log
// shows it where no sound can be heard.
void Win32Platform::beep() {
    MessageBeep(MB_OK);
    log("beep");
}

void Win32Platform::log(std::string_view line) {
    if (m->log) m->log(line);
}

}  // namespace quillara::desktop
