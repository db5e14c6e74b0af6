/*
 * Turns key codes and modifier bits into readable names. keyName is the base: hotkeyNames puts the
 * modifier names in front of its result, and both the joined text and the default list are built
 * from hotkeyNames.
 */
#include "channels/shortcuts.h"

namespace quillara::channels {

std::string keyName(int32_t key) {
    if (key >= 0x30 && key <= 0x39) return std::string(1, static_cast<char>('0' + (key - 0x30)));
    if (key >= 0x41 && key <= 0x5A) return std::string(1, static_cast<char>('A' + (key - 0x41)));
    // 0x70 gives F1 and 0x7B gives F12 (0x7B - 0x70 + 1 = 12).
    if (key >= 0x70 && key <= 0x7B) return "F" + std::to_string(key - 0x70 + 1);
    switch (key) {
        case 0x20:
            return "Space";
        case 0x25:
            return "\u2190";
        case 0x26:
            return "\u2191";
        case 0x27:
            return "\u2192";
        case 0x28:
            return "\u2193";
        case 0xBA:
            return ";";
        case 0xBB:
            return "=";
        case 0xBC:
            return ",";
        case 0xBD:
            return "-";
        case 0xBE:
            return ".";
        case 0xBF:
            return "/";
        case 0xC0:
            return "`";
        case 0xDB:
            return "[";
        case 0xDC:
            return "\\";
        case 0xDD:
            return "]";
        case 0xDE:
            return "'";
        default:
            return "";
    }
}

// The order of the tests fixes the order of the names, not the bit values: Alt is bit 1 yet
// follows Ctrl. Modifiers 6 (2 | 4) with key 0x4B give "Ctrl", "Shift", "K".
std::vector<std::string> hotkeyNames(const HotkeyBinding& binding) {
    std::vector<std::string> names;
    if (binding.modifiers & kHotkeyCtrl) names.emplace_back("Ctrl");
    if (binding.modifiers & kHotkeyAlt) names.emplace_back("Alt");
    if (binding.modifiers & kHotkeyShift) names.emplace_back("Shift");
    if (binding.modifiers & kHotkeyWin) names.emplace_back("Win");
    std::string key = keyName(binding.key);
    names.push_back(key.empty() ? "?" : key);
    return names;
}

std::string hotkeyText(const HotkeyBinding& binding) {
    std::string out;
    for (const auto& name : hotkeyNames(binding)) {
        // Works as a separator test because hotkeyNames yields no empty name: an unknown key is
        // already "?".
        if (!out.empty()) out += '+';
        out += name;
    }
    return out;
}

ShortcutList defaultShortcutList() {
    ShortcutList out;
    for (const HotkeyBinding& binding : kDefaultHotkeys) out.push_back(hotkeyNames(binding));
    return out;
}

}  // namespace quillara::channels
