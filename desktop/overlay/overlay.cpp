#include "desktop/overlay/overlay.h"

#include <algorithm>
#include <cmath>

namespace quillara::overlay {

int32_t scaled(double n, double scale) {
    return static_cast<int32_t>(std::lround(n * scale));
}

Fonts fontHeights(double scale) {
    return {{scaled(13, scale), 600}, {scaled(12, scale), 500}, {scaled(15, scale), 400}};
}

int32_t bubbleWrapWidth(double scale) {
    return scaled(316, scale);
}

namespace {

// A measured length kept to what an overlay can be: the sum of scaled extents can exceed int32.
int32_t side(int64_t n) {
    return static_cast<int32_t>(std::clamp<int64_t>(n, 1, kMaxOverlaySide));
}

}  // namespace

Size measureButton(double scale, int32_t labelWidth, std::optional<int32_t> hintWidth) {
    int64_t width = int64_t(scaled(28, scale)) + std::max(labelWidth, 0);
    if (hintWidth) width += scaled(8, scale) + int64_t(std::max(*hintWidth, 0));
    return {side(width), side(scaled(28, scale))};
}

Size measureBubble(double scale, int32_t textHeight) {
    return {side(scaled(360, scale)),
            side(std::max<int64_t>(scaled(42, scale), int64_t(scaled(24, scale)) + std::max(textHeight, 0)))};
}

Size capBubble(Size size, double scale, std::optional<Rect> workArea) {
    if (!workArea) return size;
    const int32_t room = workArea->bottom - workArea->top - 2 * scaled(4, scale);
    return {size.width, std::max(std::min(size.height, room), scaled(42, scale))};
}

int32_t bubbleTextViewHeight(Size size, double scale) {
    return std::max(0, size.height - 2 * scaled(12, scale));
}

Point place(Point anchor, bool below, Size size, double scale, std::optional<Rect> workArea) {
    auto px = [scale](double n) { return scaled(n, scale); };
    int32_t x = anchor.x + px(8);
    int32_t y = below ? anchor.y + px(12) : anchor.y - size.height - px(6);
    if (!workArea) return {x, y};
    x = std::max(x, workArea->left + px(4));
    x = std::min(x, workArea->right - px(4) - size.width);  // the right edge wins when too wide
    if (y + size.height > workArea->bottom - px(4)) y = anchor.y - size.height - px(16);
    if (y < workArea->top + px(4)) y = anchor.y + px(12);
    // Too tall for either side: as low as it fits, but never above the work area.
    if (y + size.height > workArea->bottom - px(4))
        y = std::max(workArea->top + px(4), workArea->bottom - px(4) - size.height);
    return {x, y};
}

Rect buttonLabelRect(Size size, double scale) {
    return {scaled(14, scale), 0, size.width, size.height};
}

Rect buttonHintRect(Size size, double scale, int32_t labelWidth) {
    return {scaled(14, scale) + labelWidth + scaled(8, scale), 0, size.width, size.height};
}

Rect bubbleTextRect(Size size, double scale) {
    return {scaled(28, scale), scaled(12, scale), size.width - scaled(16, scale), size.height};
}

Rect bubbleCopyGlyphRect(Size size, double scale) {
    return {size.width - scaled(16, scale), scaled(13, scale), size.width - scaled(6, scale),
            scaled(25, scale)};
}

Rect bubbleCopyHitRect(Size size, double scale) {
    return {size.width - scaled(22, scale), scaled(4, scale), size.width, scaled(34, scale)};
}

Rgb fillColour(const Look& look) {
    if (look.kind == Kind::Bubble) return kBubbleFill;
    return look.hovered ? kButtonFillHovered : kButtonFill;
}

void fillBackground(const Canvas& canvas, const Look& look) {
    if (canvas.width < 1 || canvas.height < 1) return;
    const Rgb c = fillColour(look);
    for (int32_t j = 0; j < canvas.height; ++j) {
        uint8_t* p = canvas.pixels + static_cast<std::ptrdiff_t>(j) * canvas.stride;
        for (int32_t i = 0; i < canvas.width; ++i, p += 4) {
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = 255;
        }
    }
}

namespace {

// Coverage of the rounded rectangle (w × h, corner radius r, top-left at the origin) at the
// point (px, py): 1 inside, 0 outside, a half-pixel ramp across the edge.
inline float coverage(float px, float py, float w, float h, float r) {
    const float qx = std::fabs(px - w / 2) - (w / 2 - r);
    const float qy = std::fabs(py - h / 2) - (h / 2 - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    const float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

// Whether coverage() is exactly 1 at (px, py), decided without the square root. Inside the
// cross where qx or qy is not positive, the length term is the positive one of them (or 0), and
// sqrt(q * q) == q holds exactly in binary floating point, so the distance is max(qx, qy) - r
// bit for bit.
inline bool fullyInside(float px, float py, float w, float h, float r) {
    const float qx = std::fabs(px - w / 2) - (w / 2 - r);
    const float qy = std::fabs(py - h / 2) - (h / 2 - r);
    return (qx <= 0.0f || qy <= 0.0f) && 0.5f - (std::max(qx, qy) - r) >= 1.0f;
}

inline uint8_t store(float v) {
    return static_cast<uint8_t>(v + 0.5f);
}

// Moves the buffer's colour at p towards `to` by the weight t (0..1).
inline void blend(uint8_t* p, Rgb to, float t) {
    if (t <= 0) return;
    const float target[3] = {static_cast<float>(to.b), static_cast<float>(to.g), static_cast<float>(to.r)};
    for (int k = 0; k < 3; ++k) {
        const float c = static_cast<float>(p[k]);
        p[k] = store(c + (target[k] - c) * std::min(t, 1.0f));
    }
}

// Distance from (px, py) to the segment a-b.
inline float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    const float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    const float dx = wx - vx * t, dy = wy - vy * t;
    return std::sqrt(dx * dx + dy * dy);
}

// Visits the pixels of `box` clipped to the canvas with their centres.
template <typename F>
void eachPixel(const Canvas& canvas, Rect box, F f) {
    for (int32_t j = std::max(0, box.top); j < std::min(canvas.height, box.bottom); ++j) {
        uint8_t* row = canvas.pixels + static_cast<std::ptrdiff_t>(j) * canvas.stride;
        for (int32_t i = std::max(0, box.left); i < std::min(canvas.width, box.right); ++i)
            f(row + static_cast<std::ptrdiff_t>(i) * 4, static_cast<float>(i) + 0.5f,
              static_cast<float>(j) + 0.5f);
    }
}

}  // namespace

void drawCopyGlyph(const Canvas& canvas, Rect box, double scale, bool copied) {
    const float s = static_cast<float>(scale);
    const float x0 = static_cast<float>(box.left), y0 = static_cast<float>(box.top);
    const float w = static_cast<float>(box.right - box.left), h = static_cast<float>(box.bottom - box.top);
    const float half = 0.65f * s;  // half the stroke width
    if (copied) {
        // A check mark over the same box.
        const float ax = x0 + w * 0.12f, ay = y0 + h * 0.55f, bx = x0 + w * 0.40f, by = y0 + h * 0.82f,
                    cx = x0 + w * 0.90f, cy = y0 + h * 0.22f;
        eachPixel(canvas, box, [&](uint8_t* p, float px, float py) {
            const float d =
                std::min(segmentDistance(px, py, ax, ay, bx, by), segmentDistance(px, py, bx, by, cx, cy));
            blend(p, kAccent, std::clamp(half + 0.5f - d, 0.0f, 1.0f));
        });
        return;
    }
    // Two sheets: the back one up and right, the front one down and left, each a rounded outline;
    // the back one is hidden where the front one lies.
    const float sw = w * 0.72f, sh = h * 0.74f, r = 1.5f * s;
    const float backX = x0 + w - sw, backY = y0, frontX = x0, frontY = y0 + h - sh;
    auto outline = [&](float px, float py, float left, float top) {
        const float qx = std::fabs(px - left - sw / 2) - (sw / 2 - r);
        const float qy = std::fabs(py - top - sh / 2) - (sh / 2 - r);
        const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
        return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;  // signed distance
    };
    eachPixel(canvas, box, [&](uint8_t* p, float px, float py) {
        const float front = outline(px, py, frontX, frontY);
        float t = std::clamp(half + 0.5f - std::fabs(front), 0.0f, 1.0f);
        if (front > half)
            t = std::max(t, std::clamp(half + 0.5f - std::fabs(outline(px, py, backX, backY)), 0.0f, 1.0f));
        blend(p, kAccent, t);
    });
}

void drawCopyHighlight(const Canvas& canvas, Rect box, double scale) {
    const float s = static_cast<float>(scale), pad = 3 * s, r = 4 * s;
    const float left = static_cast<float>(box.left) - pad, top = static_cast<float>(box.top) - pad;
    const float w = static_cast<float>(box.right - box.left) + 2 * pad,
                h = static_cast<float>(box.bottom - box.top) + 2 * pad;
    const Rect area{static_cast<int32_t>(std::floor(left)), static_cast<int32_t>(std::floor(top)),
                    static_cast<int32_t>(std::ceil(left + w)), static_cast<int32_t>(std::ceil(top + h))};
    eachPixel(canvas, area, [&](uint8_t* p, float px, float py) {
        blend(p, kAccent, coverage(px - left, py - top, w, h, r) * 0.12f);
    });
}

void drawScrollBar(const Canvas& canvas, double scale, int32_t contentHeight, int32_t viewHeight,
                   int32_t offset) {
    if (contentHeight <= viewHeight || viewHeight <= 0) return;
    const float s = static_cast<float>(scale);
    const float trackTop = static_cast<float>(scaled(36, scale));
    const float trackBottom = static_cast<float>(canvas.height - scaled(12, scale));
    const float track = trackBottom - trackTop;
    if (track <= 0) return;
    const float thumb =
        std::max(16 * s, track * static_cast<float>(viewHeight) / static_cast<float>(contentHeight));
    const float travel = static_cast<float>(contentHeight - viewHeight);
    const float top =
        trackTop + (track - thumb) * std::clamp(static_cast<float>(offset) / travel, 0.0f, 1.0f);
    const float cx = static_cast<float>(canvas.width) - 8 * s, half = 1.5f * s;
    const Rect box{static_cast<int32_t>(std::floor(cx - half - 1)), static_cast<int32_t>(std::floor(top - 1)),
                   static_cast<int32_t>(std::ceil(cx + half + 1)),
                   static_cast<int32_t>(std::ceil(top + thumb + 1))};
    eachPixel(canvas, box, [&](uint8_t* p, float px, float py) {
        // A capsule from (cx, top + half) to (cx, top + thumb - half).
        const float d = segmentDistance(px, py, cx, top + half, cx, top + thumb - half) - half;
        blend(p, kAccent, std::clamp(0.5f - d, 0.0f, 1.0f) * 0.45f);
    });
}

void render(const Canvas& canvas, const Look& look) {
    if (canvas.width < 1 || canvas.height < 1) return;
    const bool bubble = look.kind == Kind::Bubble;
    const float s = static_cast<float>(look.scale);
    const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
    const float r = bubble ? 12 * s : h / 2;
    const float dotX = 17 * s, dotY = 22 * s, dotR = 3 * s;
    const float accent[3] = {static_cast<float>(kAccent.b), static_cast<float>(kAccent.g),
                             static_cast<float>(kAccent.r)};  // buffer order

    // The formula for one pixel, on the buffer's colour at p.
    auto shade = [&](uint8_t* p, float px, float py) {
        const float c = coverage(px, py, w, h, r);
        float ch[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
        if (bubble) {
            const float dx = px - dotX, dy = py - dotY;
            const float a = std::clamp(dotR - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            const float c2 = coverage(px - s, py - s, w - 2 * s, h - 2 * s, r - s);
            const float b = std::max(c - c2, 0.0f) * 0.25f;
            const float t = std::max(a, b);
            for (int k = 0; k < 3; ++k) ch[k] = ch[k] + (accent[k] - ch[k]) * t;
        }
        p[0] = store(ch[0] * c);
        p[1] = store(ch[1] * c);
        p[2] = store(ch[2] * c);
        p[3] = store(c * 255);
    };

    for (int32_t j = 0; j < canvas.height; ++j) {
        uint8_t* row = canvas.pixels + static_cast<std::ptrdiff_t>(j) * canvas.stride;
        const float py = static_cast<float>(j) + 0.5f;
        // Most pixels of a row lie well inside: full coverage and, for the bubble, full inner
        // coverage. The formula gives them their own colour and alpha 255 exactly, so they are
        // written directly. Inside a row these pixels form one run (both tests grow with the
        // distance from the centre column), found from both ends.
        auto inside = [&](int32_t i) {
            const float px = static_cast<float>(i) + 0.5f;
            return fullyInside(px, py, w, h, r) &&
                   (!bubble || fullyInside(px - s, py - s, w - 2 * s, h - 2 * s, r - s));
        };
        int32_t lo = 0, hi = canvas.width - 1;
        while (lo <= hi && !inside(lo)) ++lo;
        while (hi >= lo && !inside(hi)) --hi;
        // On the dot's rows, the pixels near the dot take the formula too.
        int32_t dotLo = 0, dotHi = -1;
        if (bubble && std::fabs(py - dotY) <= dotR + 1) {
            dotLo = std::max(0, static_cast<int32_t>(std::floor(dotX - dotR - 2)));
            dotHi = std::min(canvas.width - 1, static_cast<int32_t>(std::ceil(dotX + dotR + 2)));
        }
        for (int32_t i = 0; i < canvas.width; ++i) {
            uint8_t* p = row + static_cast<std::ptrdiff_t>(i) * 4;
            if (i >= lo && i <= hi && (i < dotLo || i > dotHi)) {
                p[3] = 255;
                continue;
            }
            shade(p, static_cast<float>(i) + 0.5f, py);
        }
    }
}

}  // namespace quillara::overlay
