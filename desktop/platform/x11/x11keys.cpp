#include "desktop/platform/x11/x11keys.h"

#include <X11/X.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <iterator>

namespace quillara::desktop::x11 {

namespace {

struct KeyRow {
    int32_t vk;
    unsigned long keysym;
};

// First row of a code wins for vk -> keysym; every row counts for keysym -> vk. Letters and digits
// are computed below (A-Z 0x41-0x5A, 0-9 0x30-0x39, F1-F24 0x70-0x87).
constexpr KeyRow kKeys[] = {
    {0x08, XK_BackSpace},
    {0x09, XK_Tab},
    {0x09, XK_ISO_Left_Tab},
    {0x0C, XK_Clear},
    {0x0D, XK_Return},
    {0x0D, XK_KP_Enter},
    {0x10, XK_Shift_L},
    {0x11, XK_Control_L},
    {0x12, XK_Alt_L},
    {0x13, XK_Pause},
    {0x14, XK_Caps_Lock},
    {0x1B, XK_Escape},
    {0x20, XK_space},
    {0x21, XK_Prior},
    {0x22, XK_Next},
    {0x23, XK_End},
    {0x24, XK_Home},
    {0x25, XK_Left},
    {0x26, XK_Up},
    {0x27, XK_Right},
    {0x28, XK_Down},
    {0x2C, XK_Print},
    {0x2D, XK_Insert},
    {0x2E, XK_Delete},
    {0x5B, XK_Super_L},
    {0x5C, XK_Super_R},
    {0x5D, XK_Menu},
    {0x60, XK_KP_0},
    {0x61, XK_KP_1},
    {0x62, XK_KP_2},
    {0x63, XK_KP_3},
    {0x64, XK_KP_4},
    {0x65, XK_KP_5},
    {0x66, XK_KP_6},
    {0x67, XK_KP_7},
    {0x68, XK_KP_8},
    {0x69, XK_KP_9},
    {0x6A, XK_KP_Multiply},
    {0x6B, XK_KP_Add},
    {0x6D, XK_KP_Subtract},
    {0x6E, XK_KP_Decimal},
    {0x6F, XK_KP_Divide},
    {0x90, XK_Num_Lock},
    {0x91, XK_Scroll_Lock},
    {0xA0, XK_Shift_L},
    {0xA1, XK_Shift_R},
    {0xA2, XK_Control_L},
    {0xA3, XK_Control_R},
    {0xA4, XK_Alt_L},
    {0xA5, XK_Alt_R},
    {0x12, XK_Alt_R},
    {0x12, XK_Meta_L},
    {0x12, XK_Meta_R},
    {0x10, XK_Shift_R},
    {0x11, XK_Control_R},
    {0x12, XK_ISO_Level3_Shift},
    {0xBA, XK_semicolon},
    {0xBA, XK_colon},
    {0xBB, XK_equal},
    {0xBB, XK_plus},
    {0xBC, XK_comma},
    {0xBC, XK_less},
    {0xBD, XK_minus},
    {0xBD, XK_underscore},
    {0xBE, XK_period},
    {0xBE, XK_greater},
    {0xBF, XK_slash},
    {0xBF, XK_question},
    {0xC0, XK_grave},
    {0xC0, XK_asciitilde},
    {0xDB, XK_bracketleft},
    {0xDB, XK_braceleft},
    {0xDC, XK_backslash},
    {0xDC, XK_bar},
    {0xDD, XK_bracketright},
    {0xDD, XK_braceright},
    {0xDE, XK_apostrophe},
    {0xDE, XK_quotedbl},
    {0xAD, XF86XK_AudioMute},
    {0xAE, XF86XK_AudioLowerVolume},
    {0xAF, XF86XK_AudioRaiseVolume},
};

}  // namespace

unsigned long keysymForVk(int32_t vk) {
    if (vk >= 0x41 && vk <= 0x5A) return XK_a + static_cast<unsigned long>(vk - 0x41);
    if (vk >= 0x30 && vk <= 0x39) return XK_0 + static_cast<unsigned long>(vk - 0x30);
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + static_cast<unsigned long>(vk - 0x70);
    for (const KeyRow& row : kKeys)
        if (row.vk == vk) return row.keysym;
    return NoSymbol;
}

int32_t vkForKeysym(unsigned long keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<int32_t>(0x41 + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<int32_t>(0x41 + (keysym - XK_A));
    if (keysym >= XK_0 && keysym <= XK_9) return static_cast<int32_t>(0x30 + (keysym - XK_0));
    if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<int32_t>(0x70 + (keysym - XK_F1));
    // Shifted digits on a US layout still name the digit key.
    static constexpr unsigned long kShiftedDigits[] = {
        XK_parenright, XK_exclam,      XK_at,        XK_numbersign, XK_dollar,
        XK_percent,    XK_asciicircum, XK_ampersand, XK_asterisk,   XK_parenleft};
    for (size_t i = 0; i < std::size(kShiftedDigits); ++i)
        if (kShiftedDigits[i] == keysym) return static_cast<int32_t>(0x30 + i);
    // Specific left/right modifier codes come before the generic ones for the same keysym, so that
    // a key is reported the way the low-level hook reports it (0xA2 for the left Ctrl, ...).
    for (const KeyRow& row : kKeys)
        if (row.keysym == keysym && row.vk >= 0xA0 && row.vk <= 0xA5) return row.vk;
    for (const KeyRow& row : kKeys)
        if (row.keysym == keysym) return row.vk;
    return 0;
}

}  // namespace quillara::desktop::x11
