// Screen capture on X11: the root window's pixels of one monitor (through shared memory where the
// server offers MIT-SHM), and an override-redirect window over that monitor that grabs the pointer
// and the keyboard while the user picks a region.
#pragma once

#include <memory>
#include <optional>

#include "desktop/core/platform/screencapture.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace quillara::desktop::x11 {

class X11Platform;

class X11Capture : public ScreenCapture {
public:
    X11Capture(Display* dpy, X11Platform& platform);
    ~X11Capture() override;
    X11Capture(const X11Capture&) = delete;
    X11Capture& operator=(const X11Capture&) = delete;

    std::optional<ScreenImage> captureMonitor(Point p) override;
    bool showRegionWindow(Rect bounds, const Bitmap& bitmap, RegionSink* sink) override;
    void updateRegionWindow(const Bitmap& bitmap, Rect dirty) override;
    void hideRegionWindow() override;

    // Consumes the region window's events; false for any other event.
    bool handleEvent(XEvent& event);

private:
    struct Shown;
    void paint(Rect area);
    bool readShm(Rect bounds, Bitmap& out);

    Display* m_dpy;
    X11Platform& m_platform;
    bool m_shm = false;
    std::unique_ptr<Shown> m_shown;
    unsigned long m_session = 0;  // counts shown windows, so a late catch-up finds its window gone
};

}  // namespace quillara::desktop::x11
