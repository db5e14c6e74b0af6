// Synthetic keys through the virtual-keyboard protocol (wlroots desktops): a keyboard of our own
// with the session's keymap, to send select-all, copy and paste to the focused application.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "desktop/core/platform.h"

struct zwp_virtual_keyboard_v1;

namespace quillara::desktop::wayland {

class WaylandConnection;

class WaylandKeyboard {
public:
    // Creates the keyboard and hands the compositor its keymap (the default layout of this user,
    // as xkbcommon reads XKB_DEFAULT_* and falls back to "us"). valid() is false when the
    // compositor offers no virtual keyboard or the keymap cannot be made.
    explicit WaylandKeyboard(WaylandConnection& connection);
    ~WaylandKeyboard();
    WaylandKeyboard(const WaylandKeyboard&) = delete;
    WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

    bool valid() const { return m_keyboard != nullptr; }
    // Sends the key events (Windows key codes, as the agent speaks) in order, with the modifier
    // state each one leaves; returns how many were sent (a key with no place in the keymap stops
    // the run there).
    size_t sendKeys(std::span<const KeyInput> keys);
    // The evdev code of a Windows key code in this keyboard's keymap; 0 when it has none.
    uint32_t evdevCode(int32_t key) const;

private:
    struct Keymap;
    WaylandConnection& m_connection;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    std::unique_ptr<Keymap> m_keymap;
    uint32_t m_modifiers = 0;
    bool m_announced = false;
};

}  // namespace quillara::desktop::wayland
