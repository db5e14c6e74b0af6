// Shortcut bindings: the binding type, the defaults and the display names come with the channel
// contract (channels/shortcuts.h); what the desktop program refuses to record is its own.
#pragma once

#include "channels/shortcuts.h"

namespace quillara::desktop {

using channels::HotkeyBinding;
using channels::hotkeyNames;
using channels::hotkeyText;
using channels::kDefaultHotkeys;
using channels::keyName;
using channels::kHotkeyCount;

// Combinations refused while recording because everyday editing needs them (exactly Ctrl with A, C,
// V, X, Z, Y, S, W or Space; exactly Alt with F4 or Space).
bool isReservedCombination(const HotkeyBinding& binding);

}  // namespace quillara::desktop
