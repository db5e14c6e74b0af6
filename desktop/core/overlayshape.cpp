/*
 * Fills a bitmap with one opaque colour and cuts such a bitmap to a rounded, anti-aliased shape.
 * Text must be in the pixels before shapeOverlay() runs, because it blends and premultiplies in
 * place: a second pass would darken the edges again.
 */
#include "desktop/core/overlayshape.h"

#include <algorithm>
#include <cmath>

namespace quillara::desktop {

namespace {
constexpr Rgb kAccent{39, 64, 122};

// Signed distance from (px, py) to a rounded rectangle of w x h with corner radius r at the origin.
float roundedRectDistance(float px, float py, float w, float h, float r) {
    // Folding the point around the centre lets one corner stand for all four. Negative means
    // inside: with w 100, h 40 and r 20, the centre (50, 20) gives qx -30, qy 0 and a result of
    // -20.
    const float qx = std::fabs(px - w / 2.0f) - (w / 2.0f - r);
    const float qy = std::fabs(py - h / 2.0f) - (h / 2.0f - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

Bitmap makeFilledBitmap(int32_t width, int32_t height, Rgb fill) {
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < bitmap.pixels.size(); i += 4) {
        bitmap.pixels[i] = fill.b;
        bitmap.pixels[i + 1] = fill.g;
        bitmap.pixels[i + 2] = fill.r;
        bitmap.pixels[i + 3] = 255;
    }
    return bitmap;
}

void shapeOverlay(Bitmap& bitmap, bool button, float s) {
    const float w = static_cast<float>(bitmap.width), h = static_cast<float>(bitmap.height);
    const float r = button ? h / 2.0f : 12.0f * s;
    const float accent[3] = {static_cast<float>(kAccent.b), static_cast<float>(kAccent.g), static_cast<float>(kAccent.r)};
    for (int32_t j = 0; j < bitmap.height; ++j) {
        for (int32_t i = 0; i < bitmap.width; ++i) {
            const float px = static_cast<float>(i) + 0.5f, py = static_cast<float>(j) + 0.5f;
            // Coverage falls from 1 half a pixel inside the edge to 0 half a pixel outside; a
            // pixel centre exactly on the edge gets 0.5.
            const float c = clamp01(0.5f - roundedRectDistance(px, py, w, h, r));
            uint8_t* p = &bitmap.pixels[(static_cast<size_t>(j) * static_cast<size_t>(bitmap.width) +
                                         static_cast<size_t>(i)) * 4];
            float ch[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
            if (!button) {
                const float dx = px - 17.0f * s, dy = py - 22.0f * s;
                const float a = clamp01(3.0f * s - std::sqrt(dx * dx + dy * dy) + 0.5f);
                const float c2 = clamp01(0.5f - roundedRectDistance(px - s, py - s, w - 2.0f * s, h - 2.0f * s, r - s));
                // The shape's coverage minus that of the same shape inset by s leaves a ring s
                // wide, at a quarter strength.
                const float b = std::max(c - c2, 0.0f) * 0.25f;
                const float t = std::max(a, b);
                for (int k = 0; k < 3; ++k) ch[k] = ch[k] + (accent[k] - ch[k]) * t;
            }
            // The old alpha byte is not read, only replaced by the coverage. At c 0.5 a channel of
            // 200 becomes 100 and alpha 128.
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(ch[k] * c + 0.5f);
            p[3] = static_cast<uint8_t>(c * 255.0f + 0.5f);
        }
    }
}

}  // namespace quillara::desktop
