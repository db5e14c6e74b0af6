// The desktop's windows as the Win32 backend sees them: the window under a point, the foreground
// window, the caret, the text cursor, and the monitors' DPI and work areas.
#pragma once

#include "desktop/platform/win32/win32common.h"

namespace quillara::desktop {

class Win32Windows final : public DesktopWindows {
public:
    WindowId windowAt(Point p) override;
    WindowId foregroundWindow() override;
    bool belongsToThisProgram(WindowId window) override;
    std::optional<Rect> windowClientRect(WindowId window) override;
    bool cursorIsTextCursor() override;
    std::optional<Rect> caretRect() override;
    double dpiScale(Point p) override;
    std::optional<Rect> workArea(Point p) override;
};

}  // namespace quillara::desktop
