#include "desktop/platform/x11/x11overlays.h"

#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>

#include <unistd.h>
#include <string>
#include <vector>

#include "desktop/platform/x11/x11platform.h"

namespace quillara::desktop::x11 {

struct X11Overlays::Window {
    ::Window id = 0;
    GC gc = nullptr;
    OverlaySink* sink = nullptr;
    std::unique_ptr<QTimer> timer;
    Bitmap bitmap;
    Point position;
    bool mapped = false;
    bool trackLeave = false;
};

X11Overlays::X11Overlays(Display* dpy, X11Platform& platform) : m_dpy(dpy), m_platform(platform) {
    XVisualInfo info;
    if (XMatchVisualInfo(m_dpy, DefaultScreen(m_dpy), 32, TrueColor, &info)) {
        m_visual = info.visual;
        m_depth = 32;
        m_colormap = XCreateColormap(m_dpy, DefaultRootWindow(m_dpy), info.visual, AllocNone);
    } else {
        m_visual = DefaultVisual(m_dpy, DefaultScreen(m_dpy));
        m_depth = DefaultDepth(m_dpy, DefaultScreen(m_dpy));
        m_colormap = DefaultColormap(m_dpy, DefaultScreen(m_dpy));
    }
}

X11Overlays::~X11Overlays() {
    while (!m_windows.empty()) destroyOverlay(m_windows.begin()->first);
    if (m_depth == 32) XFreeColormap(m_dpy, m_colormap);
}

OverlayHandle X11Overlays::createOverlay(OverlayKind, std::string_view role, OverlaySink* sink) {
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.colormap = m_colormap;
    attrs.border_pixel = 0;
    attrs.background_pixmap = None;
    attrs.cursor = XCreateFontCursor(m_dpy, XC_left_ptr);  // the arrow, as over any button
    attrs.event_mask = EnterWindowMask | LeaveWindowMask | PointerMotionMask | ButtonPressMask |
                       ButtonReleaseMask | ExposureMask;
    const ::Window id = XCreateWindow(
        m_dpy, DefaultRootWindow(m_dpy), 0, 0, 1, 1, 0, m_depth, InputOutput, static_cast<Visual*>(m_visual),
        CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask | CWCursor, &attrs);
    XFreeCursor(m_dpy, attrs.cursor);
    if (!id) return 0;
    const std::string name = "Quillara " + std::string(role);
    XStoreName(m_dpy, id, name.c_str());
    XClassHint cls{const_cast<char*>("QuillaraOverlay"), const_cast<char*>("QuillaraOverlay")};
    XSetClassHint(m_dpy, id, &cls);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = False;  // never takes the keyboard focus
    XSetWMHints(m_dpy, id, &hints);
    const long pid = getpid();
    XChangeProperty(m_dpy, id, XInternAtom(m_dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // Compositors give tooltip-type windows no shadow or animation of their own.
    const long type = static_cast<long>(XInternAtom(m_dpy, "_NET_WM_WINDOW_TYPE_TOOLTIP", False));
    XChangeProperty(m_dpy, id, XInternAtom(m_dpy, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    auto w = std::make_unique<Window>();
    w->id = id;
    w->gc = XCreateGC(m_dpy, id, 0, nullptr);
    w->sink = sink;
    w->timer = std::make_unique<QTimer>();
    QObject::connect(w->timer.get(), &QTimer::timeout, w->timer.get(), [sink] {
        if (sink) sink->overlayEvent(OverlayEvent::AutoHide);
    });
    XFlush(m_dpy);
    const auto handle = static_cast<OverlayHandle>(id);
    m_windows[handle] = std::move(w);
    return handle;
}

void X11Overlays::destroyOverlay(OverlayHandle overlay) {
    const auto it = m_windows.find(overlay);
    if (it == m_windows.end()) return;
    it->second->timer.reset();
    XFreeGC(m_dpy, it->second->gc);
    XDestroyWindow(m_dpy, it->second->id);
    XFlush(m_dpy);
    m_windows.erase(it);
}

void X11Overlays::paint(Window& w) {
    const Bitmap& b = w.bitmap;
    if (b.width < 1 || b.height < 1) return;
    const int screen = DefaultScreen(m_dpy);
    const Atom cm = XInternAtom(m_dpy, ("_NET_WM_CM_S" + std::to_string(screen)).c_str(), False);
    const bool composited = m_depth == 32 && XGetSelectionOwner(m_dpy, cm) != None;
    std::vector<uint8_t> pixels = b.pixels;
    if (!composited) {
        // No one blends the alpha: cut the window to the covered pixels and draw those opaque, at the
        // colour they have before premultiplying.
        const int stride = (b.width + 7) / 8;
        std::vector<char> mask(static_cast<size_t>(stride * b.height), 0);
        for (int y = 0; y < b.height; ++y) {
            for (int x = 0; x < b.width; ++x) {
                uint8_t* px = &pixels[(static_cast<size_t>(y) * b.width + x) * 4];
                const int a = px[3];
                if (a >= 128)
                    mask[static_cast<size_t>(y * stride + x / 8)] |= static_cast<char>(1 << (x % 8));
                if (a > 0 && a < 255)
                    for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(std::min(255, px[c] * 255 / a));
                px[3] = 255;
            }
        }
        const Pixmap shape = XCreateBitmapFromData(m_dpy, w.id, mask.data(), static_cast<unsigned>(b.width),
                                                   static_cast<unsigned>(b.height));
        XShapeCombineMask(m_dpy, w.id, ShapeBounding, 0, 0, shape, ShapeSet);
        XFreePixmap(m_dpy, shape);
    } else {
        XShapeCombineMask(m_dpy, w.id, ShapeBounding, 0, 0, None, ShapeSet);
    }
    XImage* image =
        XCreateImage(m_dpy, static_cast<Visual*>(m_visual), static_cast<unsigned>(m_depth), ZPixmap, 0,
                     reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(b.width),
                     static_cast<unsigned>(b.height), 32, b.width * 4);
    if (!image) return;
    XPutImage(m_dpy, w.id, w.gc, image, 0, 0, 0, 0, static_cast<unsigned>(b.width),
              static_cast<unsigned>(b.height));
    image->data = nullptr;  // the pixels belong to the vector
    XDestroyImage(image);
}

bool X11Overlays::showOverlay(OverlayHandle overlay, Point position, const Bitmap& bitmap) {
    const auto it = m_windows.find(overlay);
    if (it == m_windows.end() || bitmap.width < 1 || bitmap.height < 1) return false;
    Window& w = *it->second;
    w.bitmap = bitmap;
    w.position = position;
    XMoveResizeWindow(m_dpy, w.id, position.x, position.y, static_cast<unsigned>(bitmap.width),
                      static_cast<unsigned>(bitmap.height));
    paint(w);
    XMapRaised(m_dpy, w.id);
    w.mapped = true;
    XFlush(m_dpy);
    return true;
}

void X11Overlays::hideOverlay(OverlayHandle overlay) {
    const auto it = m_windows.find(overlay);
    if (it == m_windows.end() || !it->second->mapped) return;
    XUnmapWindow(m_dpy, it->second->id);
    it->second->mapped = false;
    it->second->trackLeave = false;
    XFlush(m_dpy);
}

void X11Overlays::trackMouseLeave(OverlayHandle overlay) {
    if (const auto it = m_windows.find(overlay); it != m_windows.end()) it->second->trackLeave = true;
}

void X11Overlays::startOverlayTimer(OverlayHandle overlay, uint32_t periodMs) {
    if (const auto it = m_windows.find(overlay); it != m_windows.end())
        it->second->timer->start(static_cast<int>(periodMs));
}

void X11Overlays::killOverlayTimer(OverlayHandle overlay) {
    if (const auto it = m_windows.find(overlay); it != m_windows.end()) it->second->timer->stop();
}

bool X11Overlays::handleEvent(const XEvent& event) {
    const auto it = m_windows.find(static_cast<OverlayHandle>(event.xany.window));
    if (it == m_windows.end()) return false;
    Window& w = *it->second;
    OverlaySink* sink = w.sink;
    switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0 && w.mapped) paint(w);
            break;
        case EnterNotify:
        case MotionNotify:
            if (sink) sink->overlayEvent(OverlayEvent::MouseMove);
            break;
        case LeaveNotify:
            // Leaving because a grab started or ended is not the pointer leaving.
            if (event.xcrossing.mode == NotifyNormal && w.trackLeave) {
                w.trackLeave = false;
                if (sink) sink->overlayEvent(OverlayEvent::MouseLeave);
            }
            break;
        case ButtonPress:
        case ButtonRelease:
            // The wheel: a press of button 4 (away from the user) or 5 per notch.
            if (event.type == ButtonPress &&
                (event.xbutton.button == Button4 || event.xbutton.button == Button5)) {
                if (sink)
                    sink->overlayEvent(event.xbutton.button == Button4 ? OverlayEvent::WheelUp
                                                                       : OverlayEvent::WheelDown);
                break;
            }
            if (event.xbutton.button == Button1 && sink) {
                const OverlayEvent what =
                    event.type == ButtonPress ? OverlayEvent::LeftDown : OverlayEvent::LeftUp;
                const OverlayHandle handle = it->first;
                m_platform.afterHookNotices(static_cast<uint32_t>(event.xbutton.time), [this, handle, what] {
                    // The overlay may have gone in the meantime.
                    const auto still = m_windows.find(handle);
                    if (still != m_windows.end() && still->second->sink)
                        still->second->sink->overlayEvent(what);
                });
            }
            break;
        default:
            break;
    }
    return true;
}

}  // namespace quillara::desktop::x11
