// Shortcut 3's region selection: the monitor with the pointer freezes under a dimmed picture of
// itself; the user drags a rectangle (shown at full brightness, with its size in pixels beside it).
// Esc, a click without a drag or a lost grab cancel; Enter or releasing the drag takes the region.
#pragma once

#include <functional>
#include <optional>

#include "desktop/core/platform.h"

namespace quillara::desktop {

class RegionSelect : public RegionSink {
public:
    // Runs once per start with the region's picture (bounds in screen pixels), or with nothing when
    // the user cancelled.
    using Done = std::function<void(std::optional<ScreenImage>)>;

    // A drag shorter than this many pixels (at scale 1) on either side is a click.
    static constexpr int kMinDrag = 4;

    explicit RegionSelect(Platform& platform);
    ~RegionSelect() override;
    RegionSelect(const RegionSelect&) = delete;
    RegionSelect& operator=(const RegionSelect&) = delete;

    // Freezes the monitor that holds `pointer`; false (and `done` never runs) when the screen
    // cannot be read or the window cannot take the input.
    bool start(Point pointer, Done done);
    // Ends a running selection as cancelled.
    void cancel();
    bool active() const { return m_active; }
    // The rectangle dragged so far, in screen pixels (empty before a drag).
    Rect selection() const;

    void regionInput(RegionInput input, Point point) override;

private:
    void finish(bool take);
    // Redraws what changed since the last frame: the old and the new rectangle with their labels.
    void redraw();
    Rect drawnArea(Rect selection) const;
    void drawSelection(Rect selection, Rect clip);

    Platform& m_platform;
    Done m_done;
    bool m_active = false;
    bool m_dragging = false;
    double m_scale = 1.0;
    Point m_from, m_to;
    ScreenImage m_screen;  // the frozen picture
    Bitmap m_dimmed;       // the same, dimmed
    Bitmap m_frame;        // what the window shows
    Rect m_drawn{};        // window pixels the last rectangle and its label covered
};

}  // namespace quillara::desktop
