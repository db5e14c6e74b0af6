// System-wide hotkeys: a key combination that reaches this program whichever application has the
// focus.
#pragma once

#include <cstdint>

namespace quillara::desktop {

// Modifier bits of a shortcut, as the system's hotkey registration counts them.
enum ModifierBits : int32_t {
    kModAlt = 1,
    kModCtrl = 2,
    kModShift = 4,
    kModWin = 8,
    kModNoRepeat = 0x4000,  // registration only: a held combination does not repeat
};

// Result of registering a system hotkey.
struct HotkeyResult {
    bool ok = false;
    uint32_t error = 0;  // the system's error code when !ok (Win32: 1409 when another program owns it)
};

class SystemHotkeys {
public:
    virtual ~SystemHotkeys() = default;

    // Registers hotkey `id` (1 or 2) for `modifiers` (ModifierBits, may include kModNoRepeat) and
    // `key`; presses arrive as kMsgHotkey with wParam = id. Fails when the combination is taken.
    virtual HotkeyResult registerHotkey(int32_t id, int32_t modifiers, int32_t key) = 0;
    // Unregisters hotkey `id`; unregistering one that is not registered is fine.
    virtual void unregisterHotkey(int32_t id) = 0;
};

}  // namespace quillara::desktop
