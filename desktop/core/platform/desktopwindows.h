// The windows on the desktop and the screen around them: which window is where or in front, what
// the cursor and caret show, and the monitors' scale and work areas.
#pragma once

#include <optional>

#include "desktop/core/platform/platformtypes.h"

namespace quillara::desktop {

class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;

    // The top-level window under a point; 0 when there is none.
    virtual WindowId windowAt(Point p) = 0;
    // The foreground window; 0 when there is none.
    virtual WindowId foregroundWindow() = 0;
    // True when the window belongs to this process (the main window, the overlays); false for 0.
    virtual bool belongsToThisProgram(WindowId window) = 0;
    // The client area of a top-level window (what foregroundWindow() or windowAt() returned) in
    // screen pixels: the part the application draws, without the frame and title bar. Nothing for 0
    // or when the window is gone or cannot be read.
    virtual std::optional<Rect> windowClientRect(WindowId window) = 0;
    // True when the cursor is showing and is the system's own text (I-beam) cursor; custom text
    // cursors do not count.
    virtual bool cursorIsTextCursor() = 0;
    // The caret rectangle of the foreground window's input thread in screen coordinates; nothing
    // when that thread has no caret window.
    virtual std::optional<Rect> caretRect() = 0;
    // The DPI of the monitor nearest `p` divided by 96 (1.0, 1.5, 2.0, ...).
    virtual double dpiScale(Point p) = 0;
    // The work area of the monitor nearest `p`; nothing when it cannot be had.
    virtual std::optional<Rect> workArea(Point p) = 0;
};

}  // namespace quillara::desktop
