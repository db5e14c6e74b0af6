// Windows, their owners, the cursor's shape, monitors, DPI and work areas.
#include <QGuiApplication>
#include <QStyleHints>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <unistd.h>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/platform/x11/x11platform.h"

namespace quillara::desktop::x11 {

namespace {

// One 32-bit-item property of a window (CARDINAL or WINDOW lists); empty when missing.
std::vector<long> longsProperty(Display* dpy, Window w, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1024, False, type, &actual, &format,
                           &items, &after, &data) == Success &&
        data && format == 32) {
        const auto* longs = reinterpret_cast<const long*>(data);
        out.assign(longs, longs + items);
    }
    if (data) XFree(data);
    return out;
}

// The process id a top-level window (or the client window inside a window manager's frame)
// names in _NET_WM_PID; 0 when none says.
long windowPid(Display* dpy, Window w, int depth) {
    const auto pid = longsProperty(dpy, w, "_NET_WM_PID", XA_CARDINAL);
    if (!pid.empty()) return pid[0];
    if (depth == 0) return 0;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    long found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &count)) {
        for (unsigned int i = count; i-- > 0 && found == 0;) found = windowPid(dpy, children[i], depth - 1);
    }
    if (children) XFree(children);
    return found;
}

struct Monitor {
    Rect bounds;
    int mmWidth = 0;
};

std::vector<Monitor> monitors(Display* dpy) {
    std::vector<Monitor> out;
    int count = 0;
    if (XRRMonitorInfo* info = XRRGetMonitors(dpy, DefaultRootWindow(dpy), True, &count)) {
        for (int i = 0; i < count; ++i)
            out.push_back({{info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height},
                           info[i].mwidth});
        XRRFreeMonitors(info);
    }
    if (out.empty()) {
        const int screen = DefaultScreen(dpy);
        out.push_back(
            {{0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)}, DisplayWidthMM(dpy, screen)});
    }
    return out;
}

// The monitor that holds `p`, or the nearest one.
Monitor nearestMonitor(const std::vector<Monitor>& all, Point p) {
    long best = LONG_MAX;
    Monitor nearest = all.front();
    for (const Monitor& m : all) {
        const long dx = p.x < m.bounds.left     ? m.bounds.left - p.x
                        : p.x >= m.bounds.right ? p.x - m.bounds.right + 1
                                                : 0;
        const long dy = p.y < m.bounds.top       ? m.bounds.top - p.y
                        : p.y >= m.bounds.bottom ? p.y - m.bounds.bottom + 1
                                                 : 0;
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = m;
        }
    }
    return nearest;
}

// Xft.dpi from the server's resource database (read fresh: the desktop may change it); 0 when unset.
double xftDpi(Display* dpy) {
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    double dpi = 0;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, 0, 65536, False, XA_STRING,
                           &actual, &format, &items, &after, &data) == Success &&
        data) {
        const std::string db(reinterpret_cast<const char*>(data), items);
        for (size_t at = db.find("Xft.dpi:"); at != std::string::npos; at = db.find("Xft.dpi:", at + 1)) {
            if (at != 0 && db[at - 1] != '\n') continue;
            dpi = std::atof(db.c_str() + at + 8);
            break;
        }
    }
    if (data) XFree(data);
    return dpi > 0 ? dpi : 0;
}

}  // namespace

WindowId X11Platform::windowAt(Point p) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    WindowId found = 0;
    if (!XQueryTree(m_dpy, m_root, &root, &parent, &children, &count)) return 0;
    // Children come bottom to top: the first viewable one from the top that holds the point.
    for (unsigned int i = count; i-- > 0 && found == 0;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(m_dpy, children[i], &a) || a.map_state != IsViewable ||
            a.c_class != InputOutput)
            continue;
        if (p.x >= a.x && p.y >= a.y && p.x < a.x + a.width + 2 * a.border_width &&
            p.y < a.y + a.height + 2 * a.border_width)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

WindowId X11Platform::foregroundWindow() {
    const auto active = longsProperty(m_dpy, m_root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active.empty() && active[0] != 0) return static_cast<WindowId>(active[0]);
    // Without a window manager: the window with the input focus, or under the pointer when the
    // focus follows it.
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_dpy, &focus, &revert);
    if (focus == None) return 0;
    if (focus == PointerRoot) return windowAt(pointer());
    for (Window w = focus;;) {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_dpy, w, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root || parent == None) return w == root ? 0 : w;
        w = parent;
    }
}

std::optional<Rect> X11Platform::windowClientRect(WindowId window) {
    if (window == 0) return std::nullopt;
    // The application's own window (inside the window manager's frame, when it has one).
    XWindowAttributes a;
    Window child = None;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(m_dpy, static_cast<Window>(window), &a) ||
        !XTranslateCoordinates(m_dpy, static_cast<Window>(window), m_root, 0, 0, &x, &y, &child))
        return std::nullopt;
    return Rect{x, y, x + a.width, y + a.height};
}

long X11Platform::windowPid(WindowId window) {
    return window == 0 ? 0 : x11::windowPid(m_dpy, static_cast<Window>(window), 2);
}

bool X11Platform::belongsToThisProgram(WindowId window) {
    return window != 0 && windowPid(window) == static_cast<long>(getpid());
}

bool X11Platform::cursorIsTextCursor() {
    XFixesCursorImage* image = XFixesGetCursorImage(m_dpy);
    if (!image) return false;
    // The cursor themes name their text cursor "xterm", "text" or "ibeam".
    bool text = false;
    if (image->name) {
        for (const char* name : {"xterm", "text", "ibeam"})
            text = text || std::strcmp(image->name, name) == 0;
    }
    XFree(image);
    return text;
}

struct X11Platform::ScreenInfo {
    std::vector<Monitor> monitors;
    double xftDpi = 0;
    std::vector<long> workAreas;
    long desktop = 0;
};

const X11Platform::ScreenInfo& X11Platform::screenInfo() {
    if (!m_screen) {
        auto info = std::make_shared<ScreenInfo>();
        info->monitors = monitors(m_dpy);
        info->xftDpi = xftDpi(m_dpy);
        info->workAreas = longsProperty(m_dpy, m_root, "_NET_WORKAREA", XA_CARDINAL);
        const auto desktop = longsProperty(m_dpy, m_root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
        info->desktop = desktop.empty() ? 0 : desktop[0];
        m_screen = std::move(info);
    }
    return *m_screen;
}

double X11Platform::dpiScale(Point p) {
    const ScreenInfo& info = screenInfo();
    double dpi = info.xftDpi;
    if (dpi <= 0) {
        const Monitor m = nearestMonitor(info.monitors, p);
        const int width = m.bounds.right - m.bounds.left;
        dpi = m.mmWidth > 0 ? width * 25.4 / m.mmWidth : 96.0;
    }
    // Physical sizes give uneven figures (93.8, 101.6); the steps a desktop offers are quarters.
    const double scale = std::round(dpi / 96.0 * 4.0) / 4.0;
    return scale < 1.0 ? 1.0 : scale;
}

Rect X11Platform::monitorBounds(Point p) {
    return nearestMonitor(screenInfo().monitors, p).bounds;
}

std::optional<Rect> X11Platform::workArea(Point p) {
    const ScreenInfo& info = screenInfo();
    const Monitor m = nearestMonitor(info.monitors, p);
    Rect area = m.bounds;
    const size_t index = static_cast<size_t>(info.desktop) * 4;
    const auto& areas = info.workAreas;
    if (areas.size() >= index + 4) {
        // The window manager's work area spans every monitor; keep the part on this one.
        const Rect work{static_cast<int32_t>(areas[index]), static_cast<int32_t>(areas[index + 1]),
                        static_cast<int32_t>(areas[index] + areas[index + 2]),
                        static_cast<int32_t>(areas[index + 1] + areas[index + 3])};
        const Rect cut{std::max(area.left, work.left), std::max(area.top, work.top),
                       std::min(area.right, work.right), std::min(area.bottom, work.bottom)};
        if (cut.left < cut.right && cut.top < cut.bottom) area = cut;
    }
    return area;
}

uint32_t X11Platform::doubleClickTime() {
    return static_cast<uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

Size X11Platform::doubleClickSize() {
    // Qt's distance is how far the second click may be from the first; the rectangle is twice that.
    const int d = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    return {2 * d, 2 * d};
}

}  // namespace quillara::desktop::x11
