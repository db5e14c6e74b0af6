// The global shortcuts as the two ends of `vesk/desktop` know them: a shortcut is a key code with
// modifier bits inside the desktop program, and crosses the channel as its names ("Ctrl", "J").
// The default shortcuts are defined here and nowhere else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillara::channels {

// Modifier bits of a shortcut (the values Win32 hotkeys use).
enum HotkeyModifier : int32_t {
    kHotkeyAlt = 1,
    kHotkeyCtrl = 2,
    kHotkeyShift = 4,
    kHotkeyWin = 8,
};

// A shortcut: a virtual-key code and HotkeyModifier bits.
struct HotkeyBinding {
    int32_t key = 0;
    int32_t modifiers = 0;
    friend bool operator==(const HotkeyBinding&, const HotkeyBinding&) = default;
};

// The shortcuts at their defaults: row N-1 is shortcut N (its hotkey id is N, and the "recordHotkey"
// "id" N records it). Shortcut 1 Ctrl+J replaces the typed text with its translation, shortcut 2
// Ctrl+K translates the selection, shortcut 3 Ctrl+Shift+K translates a region of the screen. A new
// shortcut is one more row here.
inline constexpr std::array<HotkeyBinding, 3> kDefaultHotkeys{{
    {0x4A, kHotkeyCtrl},
    {0x4B, kHotkeyCtrl},
    {0x4B, kHotkeyCtrl | kHotkeyShift},
}};
inline constexpr size_t kHotkeyCount = kDefaultHotkeys.size();

// The answer of "hotkeys", "recordHotkey" and "resetHotkeys": one list of names per shortcut,
// shortcut 1 first (hotkeyNames below).
using ShortcutList = std::vector<std::vector<std::string>>;

// The display name of a key ("J", "F4", "Space", "←", ...); "" when the key cannot be a shortcut's
// key.
std::string keyName(int32_t key);

// A shortcut as it crosses the channel: "Ctrl", "Alt", "Shift", "Win" for the bits set, in this
// order, then the key's name or "?".
std::vector<std::string> hotkeyNames(const HotkeyBinding& binding);

// The names joined with "+" (the typing button's hint, e.g. "Ctrl+J").
std::string hotkeyText(const HotkeyBinding& binding);

// The names of kDefaultHotkeys.
ShortcutList defaultShortcutList();

}  // namespace quillara::channels
