// Taking a region of the screen (shortcut 3): the picture of one monitor, and a full-screen window
// over it that shows a picture the agent draws and reports the pointer and the keys. The agent
// decides what the window shows and which region the user took (desktop/core/regionselect.h); the
// backend only grabs pixels, maps the window and passes its input on. A backend without screen
// capture keeps the defaults below (nothing to read, no window), and shortcut 3 then rings the bell.
#pragma once

#include <cstdint>
#include <optional>

#include "desktop/core/platform/overlaywindows.h"
#include "desktop/core/platform/platformtypes.h"

namespace quillara::desktop {

// The picture of one monitor as it was when taken.
struct ScreenImage {
    Rect bounds;    // the monitor, in screen pixels
    Bitmap bitmap;  // bounds' size, opaque BGRA
};

// What the region window reports (delivered to its RegionSink on the UI thread).
enum class RegionInput : uint8_t {
    Press,    // the left button went down at `point`
    Move,     // the pointer moved to `point` (coalesced)
    Release,  // the left button came up at `point`
    Enter,    // Enter or the keypad's Enter
    Escape,   // Esc, or the window lost its grab (another program took the screen)
};

class RegionSink {
public:
    virtual ~RegionSink() = default;
    // `point` is in screen pixels (for the keys: where the pointer is).
    virtual void regionInput(RegionInput input, Point point) = 0;
};

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;

    // The pixels of the monitor that holds `p` (the nearest one when none does); nothing when the
    // screen cannot be read.
    virtual std::optional<ScreenImage> captureMonitor(Point p) {
        (void)p;
        return std::nullopt;
    }

    // Maps a window over exactly `bounds`, above every other window, showing `bitmap` (bounds' size),
    // with a crosshair pointer; it takes the pointer and the keyboard until hidden. False, with
    // nothing shown, when the window cannot be shown or the input cannot be taken. One at a time.
    virtual bool showRegionWindow(Rect bounds, const Bitmap& bitmap, RegionSink* sink) {
        (void)bounds, (void)bitmap, (void)sink;
        return false;
    }
    // Shows the part `dirty` (in the window's own pixels) of a new `bitmap` of the same size.
    virtual void updateRegionWindow(const Bitmap& bitmap, Rect dirty) { (void)bitmap, (void)dirty; }
    // Hides the window and gives the pointer and the keyboard back; nothing when none is shown.
    virtual void hideRegionWindow() {}
};

}  // namespace quillara::desktop
