// Input hooks: the keyboard hook that records a new shortcut in the main window, and the
// desktop-wide mouse and keyboard hooks on their own thread. What a hooked event means is decided
// by recordHookKey(), hookMouse() and hookKey() (desktop/core/hooks.h); the backend only posts it.
#pragma once

#include <cstdint>

namespace quillara::desktop {

// Result of starting the hook thread.
struct HookStart {
    bool mouse = false;     // the low-level mouse hook is installed
    bool keyboard = false;  // the low-level keyboard hook is installed
    uint32_t error = 0;     // the system's error code of the first failed installation
};

class InputHooks {
public:
    virtual ~InputHooks() = default;

    // Installs a keyboard hook of the UI thread (keys typed while the main window has the focus).
    // For each key press it calls recordHookKey() (hooks.h) and, when that says so, posts
    // kMsgRecordKey and swallows the key. Returns false when the hook cannot be installed.
    virtual bool installRecordHook() = 0;
    // Removes the recording hook; removing when none is installed is fine.
    virtual void removeRecordHook() = 0;
    // Starts the hook thread with desktop-wide mouse and keyboard hooks that feed hookMouse() and
    // hookKey() (hooks.h) and post what they return; blocks until the installations were tried.
    virtual HookStart startHookThread() = 0;
    // Stops the hook thread, removes its hooks and waits for it to end; fine when not started.
    virtual void stopHookThread() = 0;
};

}  // namespace quillara::desktop
