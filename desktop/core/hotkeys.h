// Shortcut bindings and their display names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillara::desktop {

// A key code and modifier bits (ModifierBits: 1 Alt, 2 Ctrl, 4 Shift, 8 Windows key).
struct HotkeyBinding {
    int32_t key = 0;
    int32_t modifiers = 0;
    friend bool operator==(const HotkeyBinding&, const HotkeyBinding&) = default;
};

// How many global shortcuts there are: 1 translates the typed text in place, 2 shows the
// translation of the selected text, 3 translates a region of the screen.
inline constexpr int kHotkeyCount = 3;

// Shortcut 1 (slot 0) Ctrl+J, shortcut 2 (slot 1) Ctrl+K and shortcut 3 (slot 2) Ctrl+Shift+K.
inline constexpr HotkeyBinding kDefaultHotkeys[kHotkeyCount] = {{0x4A, 2}, {0x4B, 2}, {0x4B, 2 | 4}};

// The display name of a key ("J", "F4", "Space", "←", ...); "" when the key cannot be a shortcut's key.
std::string keyName(int32_t key);

// "Ctrl", "Alt", "Shift", "Win" for the bits set, in this order, then the key's name or "?".
std::vector<std::string> hotkeyNames(const HotkeyBinding& binding);

// The names joined with "+" (the typing button's hint, e.g. "Ctrl+J").
std::string hotkeyText(const HotkeyBinding& binding);

// Combinations refused while recording because everyday editing needs them (exactly Ctrl with A, C,
// V, X, Z, Y, S, W or Space; exactly Alt with F4 or Space).
bool isReservedCombination(const HotkeyBinding& binding);

}  // namespace quillara::desktop
