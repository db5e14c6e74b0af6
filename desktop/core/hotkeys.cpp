/*
 * Looks a binding up in one of two short key lists, picked by its modifiers.
 */
#include "desktop/core/hotkeys.h"

#include <algorithm>
#include <array>

#include "desktop/core/platform.h"

namespace quillara::desktop {

bool isReservedCombination(const HotkeyBinding& binding) {
    static constexpr std::array<int32_t, 9> kCtrlKeys = {0x41, 0x43, 0x56, 0x58, 0x5A,
                                                         0x59, 0x53, 0x57, 0x20};
    static constexpr std::array<int32_t, 2> kAltKeys = {0x73, 0x20};
    // The modifiers must equal Ctrl, not merely include it: Ctrl+C (0x43) is refused, while
    // Ctrl+Shift+C matches neither test and returns false.
    if (binding.modifiers == kModCtrl)
        return std::find(kCtrlKeys.begin(), kCtrlKeys.end(), binding.key) != kCtrlKeys.end();
    if (binding.modifiers == kModAlt)
        return std::find(kAltKeys.begin(), kAltKeys.end(), binding.key) != kAltKeys.end();
    return false;
}

}  // namespace quillara::desktop
