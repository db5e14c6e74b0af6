#include "desktop/platform/x11/x11hookthread.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <poll.h>
#include <unistd.h>
#include <chrono>
#include <cstring>

#include "desktop/core/hooks.h"
#include "desktop/platform/x11/x11keys.h"

namespace quillara::desktop::x11 {

namespace {

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Injected events whose raw echo has not arrived within this time are given up on, so that a lost
// echo cannot make later input of another XTest client count as ours.
constexpr int64_t kOwnInputWindowMs = 1000;

// A moving pointer sends a raw event every few milliseconds (125 to 1000 a second). The thread reads
// them in batches at most this often, so a moving pointer costs a few dozen wake-ups a second on
// each thread instead of hundreds; presses wait at most this long, and a rest of the pointer is
// still seen well within the agent's 50 ms.
constexpr int kMotionBatchMs = 40;

bool isCommandKeysym(KeySym sym) {
    return sym == XK_Control_L || sym == XK_Control_R || sym == XK_Alt_L || sym == XK_Alt_R ||
           sym == XK_Meta_L || sym == XK_Meta_R || sym == XK_Super_L || sym == XK_Super_R;
}

}  // namespace

X11HookThread::X11HookThread(Post post) : m_post(std::move(post)) {}

X11HookThread::~X11HookThread() {
    stop();
}

void X11HookThread::expectOwnKeys(int count) {
    m_lastInjectionMs = nowMs();
    m_ownKeys += count;
}

void X11HookThread::expectOwnButtons(int count) {
    m_lastInjectionMs = nowMs();
    m_ownButtons += count;
}

HookStart X11HookThread::start() {
    HookStart result;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        result.error = 1;
        return result;
    }
    int event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(dpy, "XInputExtension", &m_xiOpcode, &event, &error) ||
        XIQueryVersion(dpy, &major, &minor) != Success) {
        result.error = 2;
        XCloseDisplay(dpy);
        return result;
    }
    // The XTest slave devices ("Virtual core XTEST pointer/keyboard"): the source of injected input.
    int count = 0;
    if (XIDeviceInfo* devices = XIQueryDevice(dpy, XIAllDevices, &count)) {
        for (int i = 0; i < count && m_xtestCount < 8; ++i)
            if (std::strstr(devices[i].name, "XTEST")) m_xtestDevices[m_xtestCount++] = devices[i].deviceid;
        XIFreeDeviceInfo(devices);
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
    XSync(dpy, False);
    if (pipe(m_wake) != 0) {
        XCloseDisplay(dpy);
        result.error = 3;
        return result;
    }
    m_dpy = dpy;
    m_thread = std::thread([this] { run(); });
    result.mouse = result.keyboard = true;
    return result;
}

void X11HookThread::stop() {
    if (m_thread.joinable()) {
        const char byte = 'q';
        // A full pipe still wakes the thread; the write cannot fail otherwise.
        [[maybe_unused]] const auto written = write(m_wake[1], &byte, 1);
        m_thread.join();
    }
    if (m_dpy) XCloseDisplay(static_cast<Display*>(m_dpy));
    m_dpy = nullptr;
    for (int& fd : m_wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

bool X11HookThread::injected(int sourceDevice, std::atomic<int>& pending) {
    bool xtest = false;
    for (int i = 0; i < m_xtestCount; ++i) xtest = xtest || m_xtestDevices[i] == sourceDevice;
    if (!xtest) return false;
    if (nowMs() - m_lastInjectionMs.load() > kOwnInputWindowMs) {
        pending = 0;
        return false;
    }
    int left = pending.load();
    while (left > 0 && !pending.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

void X11HookThread::run() {
    auto* dpy = static_cast<Display*>(m_dpy);
    const Window root = DefaultRootWindow(dpy);
    bool commandKeys[256] = {};  // Ctrl, Alt or Super keys held down, by key code
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    for (;;) {
        bool moved = false;
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type != GenericEvent || ev.xcookie.extension != m_xiOpcode ||
                !XGetEventData(dpy, &ev.xcookie))
                continue;
            const auto* raw = static_cast<const XIRawEvent*>(ev.xcookie.data);
            const auto time = static_cast<uint32_t>(raw->time);
            HookPost post;
            switch (ev.xcookie.evtype) {
                case XI_RawKeyPress:
                case XI_RawKeyRelease: {
                    const KeySym sym = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(raw->detail), 0, 0);
                    const bool press = ev.xcookie.evtype == XI_RawKeyPress;
                    const bool ours = injected(raw->sourceid, m_ownKeys);
                    if (isCommandKeysym(sym) && raw->detail >= 0 && raw->detail < 256)
                        commandKeys[raw->detail] = press;
                    if (!press) break;
                    bool command = false;
                    for (bool held : commandKeys) command = command || held;
                    post = hookKey(vkForKeysym(sym), command, ours);
                    break;
                }
                case XI_RawButtonPress:
                case XI_RawButtonRelease: {
                    const bool press = ev.xcookie.evtype == XI_RawButtonPress;
                    const bool ours = injected(raw->sourceid, m_ownButtons);
                    HookMouse kind = HookMouse::Other;
                    if (raw->detail == 1) kind = press ? HookMouse::LeftDown : HookMouse::LeftUp;
                    if (press && raw->detail == 2) kind = HookMouse::MiddleDown;
                    if (press && raw->detail == 3) kind = HookMouse::RightDown;
                    if (kind == HookMouse::Other || ours) break;
                    Window r, child;
                    int rx = 0, ry = 0, wx = 0, wy = 0;
                    unsigned int state = 0;
                    XQueryPointer(dpy, root, &r, &child, &rx, &ry, &wx, &wy, &state);
                    post = hookMouse(kind, {rx, ry}, ours);
                    break;
                }
                case XI_RawMotion:
                    // The pointer moved by a device (a warp is not a device event and never arrives).
                    post = hookMouse(HookMouse::Move, {}, false);
                    moved = true;
                    break;
                default:
                    break;
            }
            XFreeEventData(dpy, &ev.xcookie);
            if (post.post) m_post(post.message, post.wParam, post.lParam, time);
        }
        if (moved) {
            pollfd wake{m_wake[0], POLLIN, 0};
            if (poll(&wake, 1, kMotionBatchMs) > 0) return;
            continue;
        }
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & POLLIN) return;
        if (fds[0].revents & (POLLERR | POLLHUP)) {
            XNoOp(dpy);  // lets Xlib notice the lost connection (its handler ends the process)
            XFlush(dpy);
        }
    }
}

}  // namespace quillara::desktop::x11
