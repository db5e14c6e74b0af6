#include "desktop/core/hotkeys.h"

#include <algorithm>
#include <array>

#include "desktop/core/platform.h"

namespace quillara::desktop {

std::string keyName(int32_t key) {
    if (key >= 0x30 && key <= 0x39) return std::string(1, static_cast<char>('0' + (key - 0x30)));
    if (key >= 0x41 && key <= 0x5A) return std::string(1, static_cast<char>('A' + (key - 0x41)));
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

std::vector<std::string> hotkeyNames(const HotkeyBinding& binding) {
    std::vector<std::string> names;
    if (binding.modifiers & kModCtrl) names.emplace_back("Ctrl");
    if (binding.modifiers & kModAlt) names.emplace_back("Alt");
    if (binding.modifiers & kModShift) names.emplace_back("Shift");
    if (binding.modifiers & kModWin) names.emplace_back("Win");
    std::string key = keyName(binding.key);
    names.push_back(key.empty() ? "?" : key);
    return names;
}

std::string hotkeyText(const HotkeyBinding& binding) {
    std::string out;
    for (const auto& name : hotkeyNames(binding)) {
        if (!out.empty()) out += '+';
        out += name;
    }
    return out;
}

bool isReservedCombination(const HotkeyBinding& binding) {
    static constexpr std::array<int32_t, 9> kCtrlKeys = {0x41, 0x43, 0x56, 0x58, 0x5A,
                                                         0x59, 0x53, 0x57, 0x20};
    static constexpr std::array<int32_t, 2> kAltKeys = {0x73, 0x20};
    if (binding.modifiers == kModCtrl)
        return std::find(kCtrlKeys.begin(), kCtrlKeys.end(), binding.key) != kCtrlKeys.end();
    if (binding.modifiers == kModAlt)
        return std::find(kAltKeys.begin(), kAltKeys.end(), binding.key) != kAltKeys.end();
    return false;
}

}  // namespace quillara::desktop
