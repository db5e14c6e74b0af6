// System hotkeys: passive key grabs on the root window, one per lock-modifier state, so that a
// shortcut works with Caps Lock or Num Lock on. A grab another client holds fails with BadAccess.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <map>

#include "desktop/platform/x11/x11errors.h"
#include "desktop/platform/x11/x11keys.h"
#include "desktop/platform/x11/x11platform.h"

namespace quillara::desktop::x11 {

namespace {

// The modifier mask that carries a keysym in the current modifier mapping (Num Lock, Super, Alt);
// `fallback` when no key with that keysym is mapped to a modifier.
unsigned int maskOf(Display* dpy, KeySym sym, unsigned int fallback) {
    XModifierKeymap* map = XGetModifierMapping(dpy);
    if (!map) return fallback;
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    unsigned int mask = 0;
    for (int mod = 0; mod < 8 && code != 0; ++mod)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[mod * map->max_keypermod + k] == code) mask = 1u << mod;
    XFreeModifiermap(map);
    return mask ? mask : fallback;
}

struct Masks {
    unsigned int alt, win, numLock;
};

Masks masks(Display* dpy) {
    return {maskOf(dpy, XK_Alt_L, Mod1Mask), maskOf(dpy, XK_Super_L, Mod4Mask),
            maskOf(dpy, XK_Num_Lock, Mod2Mask)};
}

}  // namespace

HotkeyResult X11Platform::registerHotkey(int32_t id, int32_t modifiers, int32_t key) {
    unregisterHotkey(id);
    const KeySym sym = keysymForVk(key);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_dpy, sym);
    if (code == 0) return {false, BadValue};
    const Masks m = masks(m_dpy);
    m_numLockMask = m.numLock;  // kept for matching presses (the mapping is read at registration)
    unsigned int mods = 0;
    if (modifiers & kModAlt) mods |= m.alt;
    if (modifiers & kModCtrl) mods |= ControlMask;
    if (modifiers & kModShift) mods |= ShiftMask;
    if (modifiers & kModWin) mods |= m.win;
    const unsigned int variants[] = {0, LockMask, m.numLock, LockMask | m.numLock};
    int error = 0;
    {
        X11ErrorTrap trap(m_dpy);
        for (unsigned int v : variants)
            XGrabKey(m_dpy, code, mods | v, m_root, False, GrabModeAsync, GrabModeAsync);
        error = trap.finish();
    }
    if (error != 0) {
        // Another client holds the combination (BadAccess); release the variants we did get.
        X11ErrorTrap trap(m_dpy);
        for (unsigned int v : variants) XUngrabKey(m_dpy, code, mods | v, m_root);
        return {false, static_cast<uint32_t>(error)};
    }
    m_hotkeys[id] = {code, mods, (modifiers & kModNoRepeat) != 0, false};
    return {true, 0};
}

void X11Platform::unregisterHotkey(int32_t id) {
    const auto it = m_hotkeys.find(id);
    if (it == m_hotkeys.end()) return;
    const unsigned int numLock = masks(m_dpy).numLock;
    const unsigned int variants[] = {0, LockMask, numLock, LockMask | numLock};
    {
        X11ErrorTrap trap(m_dpy);
        for (unsigned int v : variants) XUngrabKey(m_dpy, it->second.keycode, it->second.mods | v, m_root);
    }
    m_hotkeys.erase(it);
}

void X11Platform::watchKeyReleases() {
    int event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(m_dpy, "XInputExtension", &m_xiOpcode, &event, &error) ||
        XIQueryVersion(m_dpy, &major, &minor) != Success) {
        m_xiOpcode = 0;
        return;
    }
    unsigned char bits[XIMaskLen(XI_RawKeyRelease)] = {};
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(m_dpy, m_root, &mask, 1);
}

bool X11Platform::handleKeyRelease(XEvent& event) {
    if (m_xiOpcode == 0 || event.type != GenericEvent || event.xcookie.extension != m_xiOpcode) return false;
    // The cookie's data can be fetched only right after the event was read (a deferred copy has
    // none); such an event is still ours and is dropped.
    if (event.xcookie.evtype == XI_RawKeyRelease && XGetEventData(m_dpy, &event.xcookie)) {
        const int code = static_cast<const XIRawEvent*>(event.xcookie.data)->detail;
        for (auto& [id, hotkey] : m_hotkeys)
            if (hotkey.keycode == code) hotkey.held = false;
        XFreeEventData(m_dpy, &event.xcookie);
    }
    return true;
}

bool X11Platform::handleHotkeyEvent(const XEvent& event) {
    if (event.type != KeyPress && event.type != KeyRelease) return false;
    const XKeyEvent& key = event.xkey;
    const unsigned int ignored = LockMask | m_numLockMask;
    for (auto& [id, hotkey] : m_hotkeys) {
        if (static_cast<int>(key.keycode) != hotkey.keycode) continue;
        if (event.type == KeyRelease) {
            hotkey.held = false;
            continue;
        }
        if ((key.state & ~ignored) != hotkey.mods) continue;
        // The press started a keyboard grab that would last until the key goes up and take our own
        // synthetic Ctrl+C away from the application; end it now (the release then goes there).
        XUngrabKeyboard(m_dpy, key.time);
        XFlush(m_dpy);
        // Without XInput2 no release can be seen once the grab has ended: every press counts.
        const bool repeat = hotkey.held && m_xiOpcode != 0;
        hotkey.held = true;
        if (repeat && hotkey.noRepeat) return true;
        deliver(kMsgHotkey, static_cast<uint64_t>(id), 0, static_cast<uint32_t>(key.time));
        return true;
    }
    return false;
}

}  // namespace quillara::desktop::x11
