#include "desktop/core/regionselect.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace quillara::desktop {

namespace {

constexpr Rgb kBorder{255, 255, 255};
constexpr Rgb kLabelFill{29, 29, 31};
constexpr Rgb kLabelText{255, 255, 255};
constexpr int kDimPercent = 45;  // how much of the frozen picture's brightness shows outside the region

Rect unite(Rect a, Rect b) {
    if (a.left >= a.right || a.top >= a.bottom) return b;
    if (b.left >= b.right || b.top >= b.bottom) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

Rect intersect(Rect a, Rect b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return {};
    return r;
}

bool empty(Rect r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// Copies the part `area` of `from` into `to` (both of one size).
void copyArea(const Bitmap& from, Bitmap& to, Rect area) {
    if (empty(area)) return;
    const size_t row = static_cast<size_t>(from.width) * 4;
    const size_t bytes = static_cast<size_t>(area.right - area.left) * 4;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const size_t at = static_cast<size_t>(y) * row + static_cast<size_t>(area.left) * 4;
        std::memcpy(to.pixels.data() + at, from.pixels.data() + at, bytes);
    }
}

void fill(Bitmap& bitmap, Rect area, Rgb colour) {
    area = intersect(area, {0, 0, bitmap.width, bitmap.height});
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint8_t* p = bitmap.pixels.data() + (static_cast<size_t>(y) * bitmap.width + area.left) * 4;
        for (int32_t x = area.left; x < area.right; ++x, p += 4) {
            p[0] = colour.b;
            p[1] = colour.g;
            p[2] = colour.r;
            p[3] = 255;
        }
    }
}

}  // namespace

RegionSelect::RegionSelect(Platform& platform) : m_platform(platform) {}

RegionSelect::~RegionSelect() {
    if (m_active) m_platform.hideRegionWindow();
}

bool RegionSelect::start(Point pointer, Done done) {
    if (m_active) return false;
    auto screen = m_platform.captureMonitor(pointer);
    if (!screen || screen->bitmap.width < 1 || screen->bitmap.height < 1) {
        m_platform.log("region: screen unreadable");
        return false;
    }
    m_screen = std::move(*screen);
    m_dimmed = m_screen.bitmap;
    for (size_t i = 0; i < m_dimmed.pixels.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c)
            m_dimmed.pixels[i + c] = static_cast<uint8_t>(m_dimmed.pixels[i + c] * kDimPercent / 100);
        m_dimmed.pixels[i + 3] = 255;
    }
    m_frame = m_dimmed;
    m_scale = m_platform.dpiScale(pointer);
    m_dragging = false;
    m_drawn = {};
    if (!m_platform.showRegionWindow(m_screen.bounds, m_frame, this)) {
        m_platform.log("region: window refused");
        m_screen = {};
        m_dimmed = {};
        m_frame = {};
        return false;
    }
    m_done = std::move(done);
    m_active = true;
    return true;
}

void RegionSelect::cancel() {
    if (m_active) finish(false);
}

Rect RegionSelect::selection() const {
    if (!m_dragging) return {};
    // Both corner pixels belong to it: a drag from the first pixel of a picture to its last takes
    // the whole picture.
    return {std::min(m_from.x, m_to.x), std::min(m_from.y, m_to.y), std::max(m_from.x, m_to.x) + 1,
            std::max(m_from.y, m_to.y) + 1};
}

void RegionSelect::regionInput(RegionInput input, Point point) {
    if (!m_active) return;
    const Rect& b = m_screen.bounds;
    point = {std::clamp(point.x, b.left, b.right - 1), std::clamp(point.y, b.top, b.bottom - 1)};
    switch (input) {
        case RegionInput::Press:
            m_dragging = true;
            m_from = m_to = point;
            redraw();
            break;
        case RegionInput::Move:
            if (!m_dragging || point == m_to) break;
            m_to = point;
            redraw();
            break;
        case RegionInput::Release:
            if (!m_dragging) break;
            m_to = point;
            finish(true);
            break;
        case RegionInput::Enter:
            if (m_dragging) finish(true);
            break;
        case RegionInput::Escape:
            finish(false);
            break;
    }
}

void RegionSelect::finish(bool take) {
    const Rect region = intersect(selection(), m_screen.bounds);
    const int32_t least = static_cast<int32_t>(kMinDrag * m_scale);
    std::optional<ScreenImage> taken;
    if (take && region.right - region.left >= least && region.bottom - region.top >= least) {
        ScreenImage image;
        image.bounds = region;
        image.bitmap.width = region.right - region.left;
        image.bitmap.height = region.bottom - region.top;
        image.bitmap.pixels.resize(static_cast<size_t>(image.bitmap.width) * image.bitmap.height * 4);
        const size_t from = static_cast<size_t>(m_screen.bitmap.width) * 4,
                     to = static_cast<size_t>(image.bitmap.width) * 4;
        for (int32_t y = 0; y < image.bitmap.height; ++y) {
            const size_t at = static_cast<size_t>(region.top - m_screen.bounds.top + y) * from +
                              static_cast<size_t>(region.left - m_screen.bounds.left) * 4;
            std::memcpy(image.bitmap.pixels.data() + static_cast<size_t>(y) * to,
                        m_screen.bitmap.pixels.data() + at, to);
        }
        taken = std::move(image);
    }
    m_platform.hideRegionWindow();
    m_active = false;
    m_dragging = false;
    m_screen = {};
    m_dimmed = {};
    m_frame = {};
    m_platform.log(taken ? "region: taken " + std::to_string(taken->bitmap.width) + "x" +
                               std::to_string(taken->bitmap.height)
                         : std::string("region: cancelled"));
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done) done(std::move(taken));
}

// The rectangle with its border, in window pixels.
Rect RegionSelect::drawnArea(Rect sel) const {
    if (!m_dragging) return {};
    const int32_t border = std::max(1, static_cast<int32_t>(m_scale));
    const Rect frame{sel.left - m_screen.bounds.left - border, sel.top - m_screen.bounds.top - border,
                     sel.right - m_screen.bounds.left + border, sel.bottom - m_screen.bounds.top + border};
    return intersect(frame, {0, 0, m_frame.width, m_frame.height});
}

void RegionSelect::drawSelection(Rect sel, Rect clip) {
    if (!m_dragging) return;
    const int32_t ox = m_screen.bounds.left, oy = m_screen.bounds.top;
    const Rect local{sel.left - ox, sel.top - oy, sel.right - ox, sel.bottom - oy};
    const int32_t border = std::max(1, static_cast<int32_t>(m_scale));
    fill(m_frame,
         intersect({local.left - border, local.top - border, local.right + border, local.bottom + border},
                   clip),
         kBorder);
    copyArea(m_screen.bitmap, m_frame, intersect(local, clip));
}

void RegionSelect::redraw() {
    const Rect sel = selection();
    const int32_t ox = m_screen.bounds.left, oy = m_screen.bounds.top;
    Rect area = drawnArea(sel);
    // The size, e.g. "320 × 48", in a dark box below the rectangle (above it at the screen's bottom).
    Rect labelBox{};
    std::u16string text;
    int32_t pad = 0;
    {
        const std::u16string times = u" \u00D7 ";
        const std::string w = std::to_string(sel.right - sel.left), h = std::to_string(sel.bottom - sel.top);
        text.assign(w.begin(), w.end());
        text += times;
        text.append(h.begin(), h.end());
        const Size extent = m_platform.textExtent(OverlayFont::ButtonHint, m_scale, text, 0);
        pad = static_cast<int32_t>(6 * m_scale);
        const int32_t gap = static_cast<int32_t>(6 * m_scale);
        const int32_t w2 = extent.width + 2 * pad, h2 = extent.height + pad;
        int32_t x = sel.left - ox, y = sel.bottom - oy + gap;
        if (y + h2 > m_frame.height) y = std::max(0, sel.top - oy - gap - h2);
        x = std::clamp(x, 0, std::max(0, m_frame.width - w2));
        labelBox = intersect({x, y, x + w2, y + h2}, {0, 0, m_frame.width, m_frame.height});
        area = unite(area, labelBox);
    }
    const Rect dirty = unite(m_drawn, area);
    copyArea(m_dimmed, m_frame, dirty);
    drawSelection(sel, dirty);
    if (!empty(labelBox)) {
        fill(m_frame, labelBox, kLabelFill);
        m_platform.drawText(m_frame, OverlayFont::ButtonHint, m_scale, text,
                            {labelBox.left + pad, labelBox.top, labelBox.right - pad, labelBox.bottom},
                            kLabelText, TextLayout::SingleLineVCentred);
    }
    m_drawn = area;
    if (!empty(dirty)) m_platform.updateRegionWindow(m_frame, dirty);
}

}  // namespace quillara::desktop
