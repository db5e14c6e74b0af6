// The message loop concern of the Win32 backend: a message-only window of the UI thread that
// receives the timers, the system hotkeys, the clipboard calls and the hook thread's notices and
// hands them to the MessageSink. The program's message loop (Qt's on Windows) dispatches to it
// like to any window.
#pragma once

#include "desktop/platform/win32/win32common.h"

namespace quillara::desktop {

class Win32MessageLoop final : public MessageLoop {
public:
    // Creates the message window; window() is null when that failed (logged to `log`).
    explicit Win32MessageLoop(const Win32Log& log);
    ~Win32MessageLoop() override;
    Win32MessageLoop(const Win32MessageLoop&) = delete;
    Win32MessageLoop& operator=(const Win32MessageLoop&) = delete;

    HWND window() const { return m_window; }

    void setMessageSink(MessageSink* sink) override;
    uint32_t messageTime() override;
    void sleepMs(uint32_t ms) override;
    void startTimer(uint32_t id, uint32_t periodMs) override;
    void killTimer(uint32_t id) override;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    MessageSink* m_sink = nullptr;
};

}  // namespace quillara::desktop
