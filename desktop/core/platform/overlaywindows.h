// Overlay windows: the never-activating topmost popups of the result bubble and the tap button,
// and the text metrics and drawing their pixels need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/core/platform/platformtypes.h"

namespace quillara::desktop {

// A premultiplied 32-bit BGRA image, top-down rows of `width` pixels (4 bytes each,
// blue first). Overlays are rendered into it and handed to showOverlay().
struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes
};

// Overlay kinds and fonts.
enum class OverlayKind : uint8_t { Bubble, Button };
// Pixel heights and weights at a scale come from overlay::fontHeights (desktop/overlay/overlay.h).
enum class OverlayFont : uint8_t {
    ButtonLabel,  // Segoe UI (or the backend's sans-serif), height [13], weight 600
    ButtonHint,   // height [12], weight 500
    BubbleText,   // height [15], weight 400
};

// How drawText lays a text out.
enum class TextLayout : uint8_t {
    SingleLineVCentred,  // one line, vertically centred in the rectangle, no prefix processing
    WordWrap,            // broken into lines the way an edit control does, no prefix processing
};

// What an overlay's window reports (delivered to its OverlaySink on the UI thread).
enum class OverlayEvent : uint8_t {
    MouseMove,   // the pointer moved over the window
    LeftDown,    // left button pressed on the window
    LeftUp,      // left button released on the window
    MouseLeave,  // the pointer left the window (only after trackMouseLeave)
    AutoHide,    // the overlay's own auto-hide timer fired
    WheelUp,     // one notch of the mouse wheel over the window, away from the user (scroll back)
    WheelDown,   // one notch towards the user (scroll on)
};

class OverlaySink {
public:
    virtual ~OverlaySink() = default;
    virtual void overlayEvent(OverlayEvent event) = 0;
};

using OverlayHandle = uint64_t;  // 0 = no window

class OverlayWindows {
public:
    virtual ~OverlayWindows() = default;

    // Creates a hidden, never-activating, topmost popup window without taskbar entry whose mouse
    // events and auto-hide timer go to `sink`; `role` names it for diagnostics ("ResultBubble", ...).
    // Returns 0 when the window cannot be created.
    virtual OverlayHandle createOverlay(OverlayKind kind, std::string_view role, OverlaySink* sink) = 0;
    // Destroys the window; fine for 0.
    virtual void destroyOverlay(OverlayHandle overlay) = 0;
    // The extent of a text in a font scaled by `scale`: with wrapWidth 0 the width (right edge) and
    // height of one line; otherwise the height when word-wrapped in wrapWidth pixels (width = wrapWidth).
    virtual Size textExtent(OverlayFont font, double scale, const std::u16string& text,
                            int32_t wrapWidth) = 0;
    // Draws a text in a font scaled by `scale` and a colour into `bitmap` (premultiplied BGRA, opaque
    // background already filled), clipped to `rect`, with a transparent background.
    virtual void drawText(Bitmap& bitmap, OverlayFont font, double scale, const std::u16string& text,
                          Rect rect, Rgb colour, TextLayout layout) = 0;
    // Puts the bitmap on the window at `position` (window size = bitmap size, per-pixel alpha) and
    // shows it topmost without activating it. Returns false when the window cannot be updated.
    virtual bool showOverlay(OverlayHandle overlay, Point position, const Bitmap& bitmap) = 0;
    // Hides the window; fine when hidden.
    virtual void hideOverlay(OverlayHandle overlay) = 0;
    // Asks for one OverlayEvent::MouseLeave when the pointer next leaves the window.
    virtual void trackMouseLeave(OverlayHandle overlay) = 0;
    // Starts (or restarts) the overlay's own auto-hide timer; it fires OverlayEvent::AutoHide once
    // per period until killed.
    virtual void startOverlayTimer(OverlayHandle overlay, uint32_t periodMs) = 0;
    // Stops the overlay's auto-hide timer; fine when it does not run.
    virtual void killOverlayTimer(OverlayHandle overlay) = 0;
};

}  // namespace quillara::desktop
