// The UI thread's message loop as the agent sees it: where the backend delivers timers, hotkey
// presses and hook notices, the time of the message being handled, and the main window's timers.
#pragma once

#include <cstdint>

#include "desktop/core/platform/platformtypes.h"

namespace quillara::desktop {

// Messages the backend delivers to the agent (MessageSink::handleMessage). The timer and hotkey
// numbers are the Win32 ones so that the Win32 backend passes its messages on unchanged.
enum Message : uint32_t {
    kMsgTimer = 0x0113,      // wParam = timer id (0x4B01..0x4B07)
    kMsgHotkey = 0x0312,     // wParam = hotkey id (1 or 2)
    kMsgMouseDown = 0x8001,  // wParam = kMouseLeftDown/RightDown/MiddleDown, lParam = packed point
    kMsgMouseUp = 0x8002,    // left button up; lParam = packed point
    kMsgMouseMove = 0x8003,  // the pointer moved (coalesced); no parameters
    kMsgKeyDown = 0x8004,    // wParam = key code, lParam = 1 when Ctrl, Alt or a Windows key is down
    kMsgRecordKey = 0x8005,  // wParam = key code, lParam = modifier bits (recording hook)
};

// Which button went down, in kMsgMouseDown's wParam (the Win32 mouse message numbers).
enum MouseButtonMessage : uint32_t {
    kMouseLeftDown = 0x0201,
    kMouseRightDown = 0x0204,
    kMouseMiddleDown = 0x0207,
};

// A point packed into a message's lParam like a mouse message: x in the low 16 bits, y in the
// next 16; the receiver sign-extends both halves.
inline int64_t packPoint(Point p) {
    return static_cast<int64_t>((static_cast<uint32_t>(p.x) & 0xFFFFu) |
                                ((static_cast<uint32_t>(p.y) & 0xFFFFu) << 16));
}
inline Point unpackPoint(int64_t lParam) {
    const auto v = static_cast<uint32_t>(lParam);
    return {static_cast<int16_t>(v & 0xFFFFu), static_cast<int16_t>((v >> 16) & 0xFFFFu)};
}

// The agent's entry point for everything the backend delivers: timer expiries, hotkey presses and
// the hook threads' notices. The backend calls it on the UI thread, never from inside another
// Platform call (hook events are posted to the UI thread's queue first).
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Returns true when the message was the agent's (consumed).
    virtual bool handleMessage(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
};

class MessageLoop {
public:
    virtual ~MessageLoop() = default;

    // Sets (or with nullptr clears) where timers, hotkeys and hook notices go. Set while the agent
    // lives; the backend drops notices that arrive while no sink is set.
    virtual void setMessageSink(MessageSink* sink) = 0;
    // The time of the message being handled, in ms of a wrapping 32-bit system clock.
    virtual uint32_t messageTime() = 0;
    // Blocks the UI thread for `ms` milliseconds (the short waits between clipboard open tries).
    virtual void sleepMs(uint32_t ms) = 0;
    // Starts timer `id` with a period of `periodMs`, repeating until killed; starting a running
    // timer restarts its period. Each expiry arrives as kMsgTimer with wParam = id.
    virtual void startTimer(uint32_t id, uint32_t periodMs) = 0;
    // Stops timer `id`; killing a timer that does not run is fine.
    virtual void killTimer(uint32_t id) = 0;
};

}  // namespace quillara::desktop
