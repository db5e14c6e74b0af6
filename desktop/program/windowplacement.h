// Where the main window goes: its frame's top-left corner and its client size, from the stored
// place of the last run (when there is one) and the screens' work areas.
#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace quillara {

struct WindowPlace {
    QPoint frameTopLeft;  // the frame's (title bar's) top-left corner, in screen coordinates
    QSize clientSize;     // the size of the client area, without the frame
    bool operator==(const WindowPlace&) const = default;
};

// The first run's place: the frame at (10, 10), as Windows places it, with a 560 x 760 client.
inline constexpr QPoint kDefaultFramePos{10, 10};
inline constexpr QSize kDefaultClientSize{560, 760};
inline constexpr QSize kMinimumClientSize{520, 560};

// Places the window on one of `workAreas` (the first is the primary screen's). A stored place is
// kept when its title bar can still be reached on some work area (at least 100 pixels wide
// and 10 high of it); otherwise, and without one, the window starts at the default place on the primary
// screen. The frame is then moved and, when it still does not fit, shrunk until it lies inside its
// work area, never below `minimum` (a screen too small even for that keeps the title bar visible
// and lets the rest hang over). `frame` is the window manager's frame around the client area.
WindowPlace placeWindow(std::optional<WindowPlace> stored, const QList<QRect>& workAreas, QMargins frame,
                        QSize minimum = kMinimumClientSize);

}  // namespace quillara
