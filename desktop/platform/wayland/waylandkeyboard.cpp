#include "desktop/platform/wayland/waylandkeyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "desktop/platform/wayland/waylandconnection.h"
#include "desktop/platform/wayland/waylandprotocols.h"

namespace quillara::desktop::wayland {

namespace {

// Windows key codes of the keys the agent sends and their keysyms (A-Z, 0-9 and F1-F24 are
// computed in keysymOf).
struct KeyRow {
    int32_t key;
    xkb_keysym_t keysym;
};
constexpr KeyRow kKeys[] = {
    {0x08, XKB_KEY_BackSpace}, {0x09, XKB_KEY_Tab},       {0x0D, XKB_KEY_Return},    {0x10, XKB_KEY_Shift_L},
    {0x11, XKB_KEY_Control_L}, {0x12, XKB_KEY_Alt_L},     {0x1B, XKB_KEY_Escape},    {0x20, XKB_KEY_space},
    {0x21, XKB_KEY_Prior},     {0x22, XKB_KEY_Next},      {0x23, XKB_KEY_End},       {0x24, XKB_KEY_Home},
    {0x25, XKB_KEY_Left},      {0x26, XKB_KEY_Up},        {0x27, XKB_KEY_Right},     {0x28, XKB_KEY_Down},
    {0x2D, XKB_KEY_Insert},    {0x2E, XKB_KEY_Delete},    {0x5B, XKB_KEY_Super_L},   {0xA0, XKB_KEY_Shift_L},
    {0xA1, XKB_KEY_Shift_R},   {0xA2, XKB_KEY_Control_L}, {0xA3, XKB_KEY_Control_R}, {0xA4, XKB_KEY_Alt_L},
    {0xA5, XKB_KEY_Alt_R},
};

xkb_keysym_t keysymOf(int32_t key) {
    if (key >= 0x41 && key <= 0x5A) return XKB_KEY_a + static_cast<xkb_keysym_t>(key - 0x41);
    if (key >= 0x30 && key <= 0x39) return XKB_KEY_0 + static_cast<xkb_keysym_t>(key - 0x30);
    if (key >= 0x70 && key <= 0x87) return XKB_KEY_F1 + static_cast<xkb_keysym_t>(key - 0x70);
    for (const KeyRow& row : kKeys)
        if (row.key == key) return row.keysym;
    return XKB_KEY_NoSymbol;
}

// The modifier a Windows key code holds down, by its xkb name; nullptr for other keys.
const char* modifierName(int32_t key) {
    switch (key) {
        case 0x10:
        case 0xA0:
        case 0xA1:
            return XKB_MOD_NAME_SHIFT;
        case 0x11:
        case 0xA2:
        case 0xA3:
            return XKB_MOD_NAME_CTRL;
        case 0x12:
        case 0xA4:
        case 0xA5:
            return XKB_MOD_NAME_ALT;
        case 0x5B:
        case 0x5C:
            return XKB_MOD_NAME_LOGO;
        default:
            return nullptr;
    }
}

// A freshly made key timestamp in ms (the compositor only compares them).
uint32_t nowMs() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

struct WaylandKeyboard::Keymap {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    ~Keymap() {
        if (keymap) xkb_keymap_unref(keymap);
        if (context) xkb_context_unref(context);
    }
};

WaylandKeyboard::WaylandKeyboard(WaylandConnection& connection) : m_connection(connection) {
    if (!connection.virtualKeyboardManager() || !connection.seat()) return;
    m_keymap = std::make_unique<Keymap>();
    m_keymap->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!m_keymap->context) return;
    m_keymap->keymap = xkb_keymap_new_from_names(m_keymap->context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!m_keymap->keymap) return;
    char* text = xkb_keymap_get_as_string(m_keymap->keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text) return;
    const size_t size = std::strlen(text) + 1;
    // The compositor maps the keymap from a descriptor; an anonymous memory file holds it.
    const int fd = memfd_create("quillara-keymap", MFD_CLOEXEC);
    const bool written = fd >= 0 && ::write(fd, text, size) == static_cast<ssize_t>(size);
    std::free(text);
    if (!written) {
        if (fd >= 0) ::close(fd);
        return;
    }
    m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(connection.virtualKeyboardManager(),
                                                                         connection.seat());
    zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<uint32_t>(size));
    ::close(fd);
    connection.roundtrip(1000);
}

WaylandKeyboard::~WaylandKeyboard() {
    if (m_keyboard) {
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
        m_connection.flush();
    }
}

uint32_t WaylandKeyboard::evdevCode(int32_t key) const {
    if (!m_keymap || !m_keymap->keymap) return 0;
    const xkb_keysym_t wanted = keysymOf(key);
    if (wanted == XKB_KEY_NoSymbol) return 0;
    xkb_keymap* keymap = m_keymap->keymap;
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap);
         ++code) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
        for (int i = 0; i < count; ++i)
            if (syms[i] == wanted) return code - 8;  // xkb codes are evdev codes + 8
    }
    return 0;
}

size_t WaylandKeyboard::sendKeys(std::span<const KeyInput> keys) {
    if (!m_keyboard) return 0;
    if (!m_announced) {
        // The focused application learns our keymap when our keyboard first becomes the seat's
        // active one; keys sent right behind that are read with the old keymap by some
        // applications (measured: wtype loses its first key a third of the time without a pause).
        // An empty modifier state makes the switch, then the application gets a moment for it.
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, 0);
        m_connection.roundtrip(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_announced = true;
    }
    size_t sent = 0;
    for (const KeyInput& input : keys) {
        const uint32_t code = evdevCode(input.key);
        if (code == 0) break;
        zwp_virtual_keyboard_v1_key(
            m_keyboard, nowMs(), code,
            input.up ? WL_KEYBOARD_KEY_STATE_RELEASED : WL_KEYBOARD_KEY_STATE_PRESSED);
        // The compositor does not derive modifiers from our keys: the state goes with them.
        if (const char* name = modifierName(input.key)) {
            const xkb_mod_index_t index = xkb_keymap_mod_get_index(m_keymap->keymap, name);
            if (index != XKB_MOD_INVALID) {
                const uint32_t bit = 1u << index;
                m_modifiers = input.up ? (m_modifiers & ~bit) : (m_modifiers | bit);
                zwp_virtual_keyboard_v1_modifiers(m_keyboard, m_modifiers, 0, 0, 0);
            }
        }
        ++sent;
    }
    m_connection.flush();
    return sent;
}

}  // namespace quillara::desktop::wayland
