// Synthetic input through XTest, and the keyboard and pointer state right now.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <initializer_list>

#include "desktop/platform/x11/x11hookthread.h"
#include "desktop/platform/x11/x11keys.h"
#include "desktop/platform/x11/x11platform.h"

namespace quillara::desktop::x11 {

namespace {

// The keysyms a (generic or sided) modifier code stands for.
std::initializer_list<KeySym> keysymsOf(int32_t vk) {
    static const std::initializer_list<KeySym> shift{XK_Shift_L, XK_Shift_R},
        ctrl{XK_Control_L, XK_Control_R}, alt{XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R};
    switch (vk) {
        case 0x10:
            return shift;
        case 0x11:
            return ctrl;
        case 0x12:
            return alt;
        default:
            return {};
    }
}

}  // namespace

bool X11Platform::keyDown(int32_t key) {
    if (key == 0x01 || key == 0x02 || key == 0x04) {
        Window root, child;
        int rx, ry, wx, wy;
        unsigned int state = 0;
        XQueryPointer(m_dpy, m_root, &root, &child, &rx, &ry, &wx, &wy, &state);
        return (state & (key == 0x01 ? Button1Mask : key == 0x02 ? Button3Mask : Button2Mask)) != 0;
    }
    char keys[32] = {};
    XQueryKeymap(m_dpy, keys);
    auto down = [&keys, this](KeySym sym) {
        const KeyCode code = XKeysymToKeycode(m_dpy, sym);
        return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
    };
    const auto generic = keysymsOf(key);
    if (generic.size() != 0) {
        for (KeySym sym : generic)
            if (down(sym)) return true;
        return false;
    }
    const KeySym sym = keysymForVk(key);
    return sym != NoSymbol && down(sym);
}

Point X11Platform::pointer() {
    Window root, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned int state;
    XQueryPointer(m_dpy, m_root, &root, &child, &rx, &ry, &wx, &wy, &state);
    return {rx, ry};
}

size_t X11Platform::sendKeys(std::span<const KeyInput> keys) {
    struct Code {
        KeyCode code;
        bool up;
    };
    std::vector<Code> codes;
    for (const KeyInput& key : keys) {
        const KeyCode code = XKeysymToKeycode(m_dpy, keysymForVk(key.key));
        if (code != 0) codes.push_back({code, key.up});
    }
    if (m_hookThread) m_hookThread->expectOwnKeys(static_cast<int>(codes.size()));
    size_t sent = 0;
    for (const Code& c : codes)
        sent += XTestFakeKeyEvent(m_dpy, c.code, c.up ? False : True, CurrentTime) ? 1 : 0;
    XFlush(m_dpy);
    return sent;
}

void X11Platform::setPointer(Point p) {
    XWarpPointer(m_dpy, None, m_root, 0, 0, 0, 0, p.x, p.y);
    XFlush(m_dpy);
}

size_t X11Platform::sendMouse(std::span<const MouseInput> buttons) {
    if (m_hookThread) m_hookThread->expectOwnButtons(static_cast<int>(buttons.size()));
    size_t sent = 0;
    for (const MouseInput& b : buttons)
        sent += XTestFakeButtonEvent(m_dpy, b.button == MouseInput::Left ? 1 : 3, b.up ? False : True,
                                     CurrentTime)
                    ? 1
                    : 0;
    XFlush(m_dpy);
    return sent;
}

}  // namespace quillara::desktop::x11
