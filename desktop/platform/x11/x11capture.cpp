/*
 * Takes pictures of one monitor and runs the full-screen window in which the user picks a region.
 * captureMonitor() reads the root window, through shared memory until that fails once and with
 * plain requests afterwards, and toBitmap() turns either result into opaque BGRA.
 * showRegionWindow() puts a bitmap on the screen and grabs pointer and keyboard; from then on
 * m_shown holds the window's state, updateRegionWindow() changes its pixels and handleEvent()
 * turns X events into calls on the sink. Mouse input takes a detour through the platform's hook
 * notices and is matched against m_session when it comes back, while keys go to the sink at once.
 * hideRegionWindow() undoes everything and may be called at any time.
 */
#include "desktop/platform/x11/x11capture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "desktop/platform/x11/x11errors.h"
#include "desktop/platform/x11/x11platform.h"

namespace quillara::desktop::x11 {

namespace {

// Converts a ZPixmap image to opaque BGRA: straight for the usual 32-bit little-endian layout,
// through the visual's masks otherwise.
void toBitmap(XImage* image, Bitmap& out) {
    out.width = image->width;
    out.height = image->height;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
    // The masks describe a pixel value 0x00RRGGBB, which least significant byte first lies in
    // memory as B, G, R and a spare byte, the order Bitmap wants. Only then can whole rows be
    // copied.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                        image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                        image->blue_mask == 0xFF;
    for (int y = 0; y < out.height; ++y) {
        uint8_t* row = out.pixels.data() + static_cast<size_t>(y) * out.width * 4;
        if (direct) {
            // Source and target rows are addressed separately because the image may pad its lines:
            // bytes_per_line can be more than width * 4.
            std::memcpy(row, image->data + static_cast<size_t>(y) * image->bytes_per_line,
                        static_cast<size_t>(out.width) * 4);
            // The fourth byte carries no colour and may hold anything, so it is set to opaque.
            for (int x = 0; x < out.width; ++x) row[x * 4 + 3] = 255;
            continue;
        }
        // Scales one colour field to 0..255. With mask 0xF800 the shift is 11 and max is 31, so a
        // field value of 16 gives 16 * 255 / 31 = 131 and 31 gives 255. An empty mask returns 0
        // first, as the search for its lowest set bit would not end.
        const auto channel = [](unsigned long pixel, unsigned long mask) -> uint8_t {
            if (!mask) return 0;
            int shift = 0;
            while (!((mask >> shift) & 1)) ++shift;
            const unsigned long max = mask >> shift;
            return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
        };
        for (int x = 0; x < out.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            row[x * 4 + 0] = channel(pixel, image->blue_mask);
            row[x * 4 + 1] = channel(pixel, image->green_mask);
            row[x * 4 + 2] = channel(pixel, image->red_mask);
            row[x * 4 + 3] = 255;
        }
    }
}

}  // namespace

// State of the window on the screen. image has no pixels of its own but points into bitmap.pixels,
// so that vector must keep its size and place as long as image exists; updates therefore copy into
// it instead of assigning a new bitmap.
struct X11Capture::Shown {
    ::Window id = 0;
    GC gc = nullptr;
    RegionSink* sink = nullptr;
    Rect bounds;
    Bitmap bitmap;  // what the window shows
    XImage* image = nullptr;
};

X11Capture::X11Capture(Display* dpy, X11Platform& platform) : m_dpy(dpy), m_platform(platform) {
    // Shared memory works only with a server on this machine; a remote one fails the attach.
    m_shm = XShmQueryExtension(m_dpy);
}

X11Capture::~X11Capture() {
    hideRegionWindow();
}

// Reads the area through a shared memory segment made for this one call. Writes to out only on
// success, so the caller can go on with another method after false.
bool X11Capture::readShm(Rect bounds, Bitmap& out) {
    const int screen = DefaultScreen(m_dpy);
    XShmSegmentInfo info{};
    XImage* image = XShmCreateImage(m_dpy, DefaultVisual(m_dpy, screen),
                                    static_cast<unsigned>(DefaultDepth(m_dpy, screen)), ZPixmap, nullptr,
                                    &info, static_cast<unsigned>(bounds.right - bounds.left),
                                    static_cast<unsigned>(bounds.bottom - bounds.top));
    if (!image) return false;
    // The image was created without data just to learn its line length; the segment is sized from
    // that, padding included.
    info.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    bool ok = false;
    if (info.shmid >= 0) {
        info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
        info.readOnly = False;
        if (info.shmaddr != reinterpret_cast<char*>(-1)) {
            // XShmAttach() only sends a request, and a server that cannot reach the segment
            // answers with an X error later. The trap has to cover attach, read and detach, and
            // its result counts as much as the return values.
            X11ErrorTrap trap(m_dpy);
            if (XShmAttach(m_dpy, &info)) {
                const bool got =
                    XShmGetImage(m_dpy, DefaultRootWindow(m_dpy), image, bounds.left, bounds.top, AllPlanes);
                XShmDetach(m_dpy, &info);
                ok = trap.finish() == 0 && got;
                // The pixels still lie in the segment here, so they are converted before shmdt()
                // unmaps it.
                if (ok) toBitmap(image, out);
            } else {
                trap.finish();
            }
            shmdt(info.shmaddr);
        }
        // A System V segment outlives the process unless it is removed, so this runs on every path
        // on which shmget() succeeded.
        shmctl(info.shmid, IPC_RMID, nullptr);
    }
    image->data = nullptr;
    XDestroyImage(image);
    return ok;
}

// Returns the picture of the monitor that the platform finds for p, or nothing when its area is
// empty or the server refuses the read.
std::optional<ScreenImage> X11Capture::captureMonitor(Point p) {
    ScreenImage shot;
    shot.bounds = m_platform.monitorBounds(p);
    const unsigned w = static_cast<unsigned>(shot.bounds.right - shot.bounds.left);
    const unsigned h = static_cast<unsigned>(shot.bounds.bottom - shot.bounds.top);
    if (w == 0 || h == 0) return std::nullopt;
    XSync(m_dpy, False);  // windows just hidden are gone from the picture
    if (m_shm && readShm(shot.bounds, shot.bitmap)) return shot;
    if (m_shm) {
        m_shm = false;  // a remote server: plain requests from now on
        m_platform.log("capture: MIT-SHM unusable, reading the screen without it");
    }
    // XGetImage() raises an X error when the area is not wholly on the screen, for instance after
    // a change of monitor layout, and Xlib's default handler would end the process.
    X11ErrorTrap trap(m_dpy);
    XImage* image = XGetImage(m_dpy, DefaultRootWindow(m_dpy), shot.bounds.left, shot.bounds.top, w, h,
                              AllPlanes, ZPixmap);
    if (trap.finish() != 0 || !image) {
        if (image) XDestroyImage(image);
        return std::nullopt;
    }
    toBitmap(image, shot.bitmap);
    XDestroyImage(image);
    return shot;
}

// Shows bitmap at bounds, in root coordinates, and returns true only with both grabs held. On
// false no window is left behind. A window from an earlier call is closed first.
bool X11Capture::showRegionWindow(Rect bounds, const Bitmap& bitmap, RegionSink* sink) {
    hideRegionWindow();
    const int screen = DefaultScreen(m_dpy);
    // The bitmap's 4-byte pixels go to the server unconverted, which needs a screen of at least 24
    // bits.
    if (DefaultDepth(m_dpy, screen) < 24) return false;
    auto shown = std::make_unique<Shown>();
    shown->sink = sink;
    shown->bounds = bounds;
    shown->bitmap = bitmap;
    XSetWindowAttributes attrs{};
    // The window manager leaves an override-redirect window alone: no frame, no moving, and no
    // delay in mapping it, so it lies exactly over bounds.
    attrs.override_redirect = True;
    // Without a background the server does not fill the window before the picture is painted, so
    // there is no flash.
    attrs.background_pixmap = None;
    attrs.border_pixel = 0;
    attrs.cursor = XCreateFontCursor(m_dpy, XC_crosshair);
    attrs.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | ExposureMask;
    shown->id = XCreateWindow(
        m_dpy, DefaultRootWindow(m_dpy), bounds.left, bounds.top,
        static_cast<unsigned>(bounds.right - bounds.left), static_cast<unsigned>(bounds.bottom - bounds.top),
        0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWCursor | CWEventMask, &attrs);
    if (!shown->id) {
        XFreeCursor(m_dpy, attrs.cursor);
        return false;
    }
    XStoreName(m_dpy, shown->id, "Quillara RegionOverlay");
    XClassHint cls{const_cast<char*>("QuillaraOverlay"), const_cast<char*>("QuillaraOverlay")};
    XSetClassHint(m_dpy, shown->id, &cls);
    // Xlib takes format 32 property data as an array of long, whatever the size of a long, hence
    // not pid_t.
    const long pid = getpid();
    XChangeProperty(m_dpy, shown->id, XInternAtom(m_dpy, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    shown->gc = XCreateGC(m_dpy, shown->id, 0, nullptr);
    // Uses the copy in shown->bitmap, not the caller's bitmap, which need not outlive this call.
    shown->image = XCreateImage(
        m_dpy, DefaultVisual(m_dpy, screen), static_cast<unsigned>(DefaultDepth(m_dpy, screen)), ZPixmap, 0,
        reinterpret_cast<char*>(shown->bitmap.pixels.data()), static_cast<unsigned>(bitmap.width),
        static_cast<unsigned>(bitmap.height), 32, bitmap.width * 4);
    // The keyboard first, on the root window (always viewable): an Esc pressed the moment the
    // window appears is ours, not the application's below; the grab moves to the window below.
    XGrabKeyboard(m_dpy, DefaultRootWindow(m_dpy), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XMapRaised(m_dpy, shown->id);
    // From here on hideRegionWindow() can clean up, which the failure path below relies on;
    // paint() needs m_shown as well.
    m_shown = std::move(shown);
    ++m_session;
    paint({0, 0, bitmap.width, bitmap.height});
    XSync(m_dpy, False);
    // The shortcut's own key grab may still hold the keyboard for a moment.
    bool pointer = false, keyboard = false;
    // Tries up to 20 times with 10 ms between attempts, so a refusal costs about 190 ms. A grab
    // already won is not asked for again.
    for (int attempt = 0; attempt < 20 && !(pointer && keyboard); ++attempt) {
        if (attempt) usleep(10000);
        if (!pointer)
            pointer = XGrabPointer(m_dpy, m_shown->id, False,
                                   ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                                   GrabModeAsync, m_shown->id, attrs.cursor, CurrentTime) == GrabSuccess;
        if (!keyboard)
            keyboard = XGrabKeyboard(m_dpy, m_shown->id, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                       GrabSuccess;
    }
    // Waits until after the loop because each pointer grab names the cursor. The server keeps the
    // cursor itself while the window or the grab uses it.
    XFreeCursor(m_dpy, attrs.cursor);
    if (!pointer || !keyboard) {
        m_platform.log(std::string("capture: grab refused") + (pointer ? "" : " pointer") +
                       (keyboard ? "" : " keyboard"));
        // Also gives back whichever grab did succeed, including the early one on the root window.
        hideRegionWindow();
        return false;
    }
    XFlush(m_dpy);
    return true;
}

// Copies part of the bitmap to the window. area is in window coordinates, which are also bitmap
// coordinates, and is cut to the bitmap; an area wholly outside paints nothing.
void X11Capture::paint(Rect area) {
    if (!m_shown || !m_shown->image) return;
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, m_shown->bitmap.width);
    area.bottom = std::min(area.bottom, m_shown->bitmap.height);
    if (area.left >= area.right || area.top >= area.bottom) return;
    XPutImage(m_dpy, m_shown->id, m_shown->gc, m_shown->image, area.left, area.top, area.left, area.top,
              static_cast<unsigned>(area.right - area.left), static_cast<unsigned>(area.bottom - area.top));
}

// Takes over the dirty part of bitmap, given in bitmap coordinates. A bitmap of another size is
// ignored, because the window's image is laid out for the size it was shown with.
void X11Capture::updateRegionWindow(const Bitmap& bitmap, Rect dirty) {
    if (!m_shown || bitmap.width != m_shown->bitmap.width || bitmap.height != m_shown->bitmap.height) return;
    dirty.top = std::max(dirty.top, 0);
    dirty.bottom = std::min(dirty.bottom, bitmap.height);
    dirty.left = std::max(dirty.left, 0);
    dirty.right = std::min(dirty.right, bitmap.width);
    if (dirty.left >= dirty.right) return;
    const size_t row = static_cast<size_t>(bitmap.width) * 4;
    for (int32_t y = dirty.top; y < dirty.bottom; ++y) {
        // Byte offset of the first dirty pixel in the line, the same in both bitmaps: with a width
        // of 100, y = 2 and left = 10 it is 2 * 400 + 40 = 840.
        const size_t at = static_cast<size_t>(y) * row + static_cast<size_t>(dirty.left) * 4;
        std::memcpy(m_shown->bitmap.pixels.data() + at, bitmap.pixels.data() + at,
                    static_cast<size_t>(dirty.right - dirty.left) * 4);
    }
    paint(dirty);
    XFlush(m_dpy);
}

void X11Capture::hideRegionWindow() {
    if (!m_shown) return;
    XUngrabPointer(m_dpy, CurrentTime);
    XUngrabKeyboard(m_dpy, CurrentTime);
    if (m_shown->image) {
        // XDestroyImage() would otherwise free the vector's memory, which is freed again when
        // m_shown is reset.
        m_shown->image->data = nullptr;  // the pixels belong to the bitmap
        XDestroyImage(m_shown->image);
    }
    XFreeGC(m_dpy, m_shown->gc);
    XDestroyWindow(m_dpy, m_shown->id);
    XFlush(m_dpy);
    m_shown.reset();
}

bool X11Capture::handleEvent(XEvent& event) {
    if (!m_shown) return false;
    // Until the keyboard grab moves to the window, keys are reported on the root window; they
    // count as the region window's own.
    const bool early = event.type == KeyPress && event.xany.window == DefaultRootWindow(m_dpy);
    if (event.xany.window != m_shown->id && !early) return false;
    RegionSink* sink = m_shown->sink;
    const unsigned long session = m_session;
    // Button events wait for the hook thread's notices of them, so the agent sees the desktop-wide
    // click while this window is still there (and knows it for its own).
    const auto later = [this, sink, session](uint32_t time, RegionInput input, Point p) {
        m_platform.afterHookNotices(time, [this, sink, session, input, p] {
            // A click queued for one window must not reach the next: if session was 3 and a new
            // window has made m_session 4, the input is dropped.
            if (m_shown && m_session == session) sink->regionInput(input, p);
        });
    };
    switch (event.type) {
        case Expose:
            paint({event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                   event.xexpose.y + event.xexpose.height});
            break;
        case ButtonPress:
            if (event.xbutton.button == Button1)
                later(static_cast<uint32_t>(event.xbutton.time), RegionInput::Press,
                      {event.xbutton.x_root, event.xbutton.y_root});
            else if (event.xbutton.button == Button3)  // the other button gives up, as Esc does
                later(static_cast<uint32_t>(event.xbutton.time), RegionInput::Escape,
                      {event.xbutton.x_root, event.xbutton.y_root});
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1)
                later(static_cast<uint32_t>(event.xbutton.time), RegionInput::Release,
                      {event.xbutton.x_root, event.xbutton.y_root});
            break;
        case MotionNotify: {
            // Takes the moves already queued and keeps the last one, so a slow repaint does not
            // trail behind the pointer.
            XEvent next;
            while (XCheckTypedWindowEvent(m_dpy, m_shown->id, MotionNotify, &next)) event = next;
            const Point p{event.xmotion.x_root, event.xmotion.y_root};
            m_platform.afterHookNotices(static_cast<uint32_t>(event.xmotion.time), [this, sink, session, p] {
                if (m_shown && m_session == session) sink->regionInput(RegionInput::Move, p);
            });
            break;
        }
        case KeyPress: {
            // Index 0 is the key without modifiers, so Shift or Caps Lock makes no difference.
            const KeySym sym = XLookupKeysym(&event.xkey, 0);
            const Point p{event.xkey.x_root, event.xkey.y_root};
            if (sym == XK_Escape)
                sink->regionInput(RegionInput::Escape, p);
            else if (sym == XK_Return || sym == XK_KP_Enter)
                sink->regionInput(RegionInput::Enter, p);
            break;
        }
        default:
            break;
    }
    // Other events of the window, such as further buttons and keys, are consumed without effect.
    return true;
}

}  // namespace quillara::desktop::x11
