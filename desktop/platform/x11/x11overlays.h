// Overlay windows: override-redirect windows (no window manager frame, never focused, above
// normal windows) with a 32-bit ARGB visual, drawn from the core's premultiplied pixels. Without a
// compositor the alpha channel shows nothing, so the window is shaped from the pixels' coverage
// and its edge pixels are drawn at full colour: a clean outline instead of a dark fringe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "desktop/core/platform/overlaywindows.h"

class QTimer;
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace quillara::desktop::x11 {

class X11Platform;

class X11Overlays final : public OverlayWindows {
public:
    X11Overlays(Display* dpy, X11Platform& platform);
    ~X11Overlays();
    X11Overlays(const X11Overlays&) = delete;
    X11Overlays& operator=(const X11Overlays&) = delete;

    // OverlayWindows. The text is measured and drawn with Qt's text engine (x11text.cpp).
    OverlayHandle createOverlay(OverlayKind kind, std::string_view role, OverlaySink* sink) override;
    void destroyOverlay(OverlayHandle overlay) override;
    Size textExtent(OverlayFont font, double scale, const std::u16string& text, int32_t wrapWidth) override;
    void drawText(Bitmap& bitmap, OverlayFont font, double scale, const std::u16string& text, Rect rect,
                  Rgb colour, TextLayout layout) override;
    bool showOverlay(OverlayHandle overlay, Point position, const Bitmap& bitmap) override;
    void hideOverlay(OverlayHandle overlay) override;
    void trackMouseLeave(OverlayHandle overlay) override;
    void startOverlayTimer(OverlayHandle overlay, uint32_t periodMs) override;
    void killOverlayTimer(OverlayHandle overlay) override;
    // Pointer, button and expose events of the overlay windows; true when the event was theirs.
    bool handleEvent(const XEvent& event);

private:
    struct Window;
    void paint(Window& w);

    Display* m_dpy;
    X11Platform& m_platform;
    void* m_visual = nullptr;  // Visual*
    unsigned long m_colormap = 0;
    int m_depth = 24;
    std::map<OverlayHandle, std::unique_ptr<Window>> m_windows;
};

}  // namespace quillara::desktop::x11
