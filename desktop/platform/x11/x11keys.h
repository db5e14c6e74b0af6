// Windows virtual-key codes (the agent's key codes) and X keysyms, both ways, from one table.
#pragma once

#include <cstdint>

namespace quillara::desktop::x11 {

// The keysym of a virtual-key code; 0 (NoSymbol) when the key has none here.
unsigned long keysymForVk(int32_t vk);
// The virtual-key code of a keysym (letters in either case give the letter's code); 0 when unknown.
int32_t vkForKeysym(unsigned long keysym);

}  // namespace quillara::desktop::x11
