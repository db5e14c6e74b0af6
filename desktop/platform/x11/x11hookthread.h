// The hook thread: a second X connection on its own thread that reads XInput2 raw events (key
// presses, button presses and releases, motion) of every device, asks the agent core's hook
// decisions (hooks.h) what to post, and hands the notices to the UI thread.
//
// Our own synthetic input is told apart by its source: events of the XTest devices while input we
// injected is still on its way are ours and count as injected. XTest events from other clients
// (automation tools, remote desktops) count as the user's.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "desktop/core/platform.h"

namespace quillara::desktop::x11 {

class X11HookThread {
public:
    // `post` runs on the hook thread with each notice (message, wParam, lParam, X server time); it
    // must only queue the notice for the UI thread.
    using Post = std::function<void(uint32_t, uint64_t, int64_t, uint32_t)>;

    explicit X11HookThread(Post post);
    ~X11HookThread();  // stops the thread
    X11HookThread(const X11HookThread&) = delete;
    X11HookThread& operator=(const X11HookThread&) = delete;

    // Opens the connection, selects the raw events and starts the thread; returns what works.
    HookStart start();
    // Wakes the thread, waits for it to end and closes its connection; fine when not started.
    void stop();

    // Called (on the UI thread) just before we inject events through XTest, with their number.
    void expectOwnKeys(int count);
    void expectOwnButtons(int count);

private:
    void run();
    bool injected(int sourceDevice, std::atomic<int>& pending);

    Post m_post;
    void* m_dpy = nullptr;  // Display*
    int m_xiOpcode = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<int> m_ownKeys{0};
    std::atomic<int> m_ownButtons{0};
    std::atomic<int64_t> m_lastInjectionMs{0};
    int m_xtestDevices[8] = {};
    int m_xtestCount = 0;
};

}  // namespace quillara::desktop::x11
