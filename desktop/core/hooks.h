// What the backends' hook procedures do with an input event, decided once here: both the
// desktop-wide low-level hooks (on the hook thread) and the recording hook (on the UI thread) ask
// these functions whether to post a notice and which one. They are thread-safe, take no locks and
// never allocate, so a hook procedure never delays input.
#pragma once

#include <cstdint>

#include "desktop/core/platform.h"

namespace quillara::desktop {

// A notice to post to the UI thread (and from there to MessageSink::handleMessage).
struct HookPost {
    bool post = false;
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

enum class HookMouse : uint8_t { Move, LeftDown, RightDown, MiddleDown, LeftUp, Other };

// Low-level mouse hook: one event at screen point `p`. Injected (synthetic) events are ignored.
// Moves are coalesced: only the first move after the UI thread has cleared the pointer-moved flag
// posts kMsgMouseMove. The hook passes every event on, posted or not.
HookPost hookMouse(HookMouse event, Point p, bool injected);

// Low-level keyboard hook: one key press (key down or system key down). `commandDown` is true when
// Ctrl, Alt or a Windows key is down at that moment. Injected events are ignored.
HookPost hookKey(int32_t key, bool commandDown, bool injected);

// Recording hook: one key press while a shortcut is being recorded, with the modifier bits down
// now (Ctrl 2, Alt 1, Shift 4, either Windows key 8). Posts kMsgRecordKey unless the key is a
// modifier key; when it posts, the hook swallows the key, otherwise it passes it on.
HookPost recordHookKey(int32_t key, int32_t modifiers);

// UI thread: clears the pointer-moved flag before the pointer is read (kMsgMouseMove handling).
void clearPointerMoved();

// Shift, Ctrl, Alt (generic and left/right), Caps Lock and the Windows keys: never a shortcut's key.
bool isModifierKey(int32_t key);

}  // namespace quillara::desktop
