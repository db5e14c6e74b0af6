// Overlay sizes, positions and pixels at 96 and 144 DPI. Expected pixels are worked out by hand
// from the rounded-rectangle distance (corner radius 14 for a 28-pixel button, 12 for the bubble).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "desktop/overlay/overlay.h"

using namespace quillara::overlay;

TEST(OverlayMeasure, ButtonsAndBubbleAtBothScales) {
    struct Case {
        const char* name;
        Size got, expected;
    };
    const Case cases[] = {
        {"button 96 dpi", measureButton(1.0, 60, std::nullopt), {88, 28}},
        {"button with hint 96 dpi", measureButton(1.0, 60, 40), {136, 28}},
        {"button 144 dpi", measureButton(1.5, 90, std::nullopt), {132, 42}},
        {"button with hint 144 dpi", measureButton(1.5, 90, 60), {204, 42}},
        {"bubble one line 96 dpi", measureBubble(1.0, 18), {360, 42}},
        {"bubble no text 96 dpi", measureBubble(1.0, 0), {360, 42}},
        {"bubble three lines 96 dpi", measureBubble(1.0, 60), {360, 84}},
        {"bubble one line 144 dpi", measureBubble(1.5, 27), {540, 63}},
        {"bubble three lines 144 dpi", measureBubble(1.5, 90), {540, 126}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;

    // Extents a platform could report for absurd texts stay sizes a window can have: the sums
    // would overflow int32 (a bubble of height -2^31 + 24, a button of negative width).
    const int32_t huge = 2147483647;
    const Case clamped[] = {
        {"bubble of a huge text height", measureBubble(1.0, huge), {360, kMaxOverlaySide}},
        {"bubble of a huge text height at the largest scale",
         measureBubble(5.0, huge),
         {1800, kMaxOverlaySide}},
        {"bubble of a negative text height", measureBubble(1.0, -huge), {360, 42}},
        {"button of a huge label and hint", measureButton(1.0, huge, huge), {kMaxOverlaySide, 28}},
        {"button of a negative label", measureButton(1.0, -huge - 1, std::nullopt), {28, 28}},
        {"button of a negative hint", measureButton(1.0, 60, -huge), {96, 28}},
    };
    for (const Case& c : clamped) EXPECT_EQ(c.got, c.expected) << c.name;

    EXPECT_DOUBLE_EQ(scaleForDpi(144), 1.5);
    const Fonts f = fontHeights(1.5);
    EXPECT_EQ(f.label.height, 20);  // 19.5 rounds up
    EXPECT_EQ(f.hint.height, 18);
    EXPECT_EQ(f.text.height, 23);
    EXPECT_EQ(f.label.weight, 600);
    EXPECT_EQ(bubbleWrapWidth(1.0), 316);
    EXPECT_EQ(bubbleTextRect({360, 42}, 1.0), (Rect{28, 12, 344, 42}));
    EXPECT_EQ(buttonLabelRect({88, 28}, 1.0), (Rect{14, 0, 88, 28}));
    EXPECT_EQ(buttonHintRect({204, 42}, 1.5, 90), (Rect{21 + 90 + 12, 0, 204, 42}));
}

TEST(OverlayPlace, OffsetsAndWorkAreaClamping) {
    const Rect screen{0, 0, 1920, 1040};
    struct Case {
        const char* name;
        Point anchor;
        bool below;
        Size size;
        double scale;
        std::optional<Rect> work;
        Point expected;
    };
    const Case cases[] = {
        {"below", {500, 500}, true, {88, 28}, 1.0, screen, {508, 512}},
        {"above", {500, 500}, false, {88, 28}, 1.0, screen, {508, 466}},
        {"below 144 dpi", {500, 500}, true, {132, 42}, 1.5, screen, {512, 518}},
        // 10 px from the right edge: the window's right edge ends 4 × s inside.
        {"right edge", {1910, 500}, true, {88, 28}, 1.0, screen, {1920 - 4 - 88, 512}},
        {"right edge 144 dpi", {1910, 500}, true, {132, 42}, 1.5, screen, {1920 - 6 - 132, 518}},
        {"left edge", {-50, 500}, true, {88, 28}, 1.0, screen, {4, 512}},
        {"wider than the work area: right edge wins",
         {10, 500},
         true,
         {360, 42},
         1.0,
         Rect{0, 0, 300, 1040},
         {300 - 4 - 360, 512}},
        // Near the bottom the bubble opens above, its bottom 16 px above the anchor.
        {"bottom edge", {500, 1000}, true, {360, 84}, 1.0, screen, {508, 1000 - 84 - 16}},
        {"bottom edge 144 dpi", {500, 1000}, true, {540, 126}, 1.5, screen, {512, 1000 - 126 - 24}},
        {"exactly fits the bottom", {500, 996}, true, {88, 28}, 1.0, screen, {508, 1008}},
        {"one pixel over the bottom", {500, 997}, true, {88, 28}, 1.0, screen, {508, 997 - 28 - 16}},
        {"above at the top goes below", {500, 10}, false, {88, 28}, 1.0, screen, {508, 22}},
        {"second monitor", {1930, 300}, false, {88, 28}, 1.0, Rect{1920, 0, 3840, 1080}, {1938, 266}},
        {"no work area", {1910, 1030}, true, {88, 28}, 1.0, std::nullopt, {1918, 1042}},
        // Fits neither below nor above: as low as it fits, and never above the work area.
        {"too tall for either side", {500, 500}, true, {360, 800}, 1.0, screen, {508, 1036 - 800}},
        {"as tall as the work area", {500, 900}, true, {360, 1032}, 1.0, screen, {508, 4}},
        {"taller than the work area", {500, 100}, true, {360, 1500}, 1.0, screen, {508, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(place(c.anchor, c.below, c.size, c.scale, c.work), c.expected) << c.name;
}

TEST(OverlayMeasure, TheBubbleIsCappedAtTheWorkArea) {
    const struct {
        Size size;
        double scale;
        std::optional<Rect> work;
        Size expected;
    } cases[] = {
        {{360, 1428}, 1.0, Rect{0, 0, 1920, 1040}, {360, 1040 - 8}},
        {{540, 2000}, 1.5, Rect{0, 0, 1920, 1040}, {540, 1040 - 12}},
        {{360, 300}, 1.0, Rect{0, 0, 1920, 1040}, {360, 300}},
        {{360, 1428}, 1.0, std::nullopt, {360, 1428}},
        {{360, 100}, 1.0, Rect{0, 0, 1920, 30}, {360, 42}},  // never below the one-line height
    };
    for (const auto& c : cases) EXPECT_EQ(capBubble(c.size, c.scale, c.work), c.expected) << c.size.height;
    EXPECT_EQ(bubbleTextViewHeight({360, 1032}, 1.0), 1008);
}

namespace {

using Pixel = std::array<int, 4>;  // blue, green, red, alpha

struct Image {
    Size size;
    int32_t stride;
    std::vector<uint8_t> bytes;
    Image(Size s, int32_t padding = 0)
        : size(s), stride(s.width * 4 + padding), bytes(static_cast<size_t>(stride) * s.height, 0xEE) {}
    Canvas canvas() { return {bytes.data(), size.width, size.height, stride}; }
    Pixel at(int i, int j) const {
        const uint8_t* p = &bytes[static_cast<size_t>(j) * stride + i * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void set(int i, int j, Pixel v) {
        uint8_t* p = &bytes[static_cast<size_t>(j) * stride + i * 4];
        for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v[k]);
    }
};

Image draw(Look look, Size size, int32_t padding = 0) {
    Image img(size, padding);
    fillBackground(img.canvas(), look);
    render(img.canvas(), look);
    return img;
}

// One pixel a drawn overlay must have, BGRA premultiplied.
struct PixelCase {
    const char* name;
    int i, j;
    Pixel expected;
};

void expectPixels(const Image& img, std::span<const PixelCase> cases) {
    for (const PixelCase& c : cases) EXPECT_EQ(img.at(c.i, c.j), c.expected) << c.name;
}

}  // namespace

TEST(OverlayRender, ButtonIsAPillWithAntialiasedEnds) {
    const Image b = draw({Kind::Button, 1.0}, {100, 28});
    const Pixel clear{0, 0, 0, 0}, fill{122, 64, 39, 255};
    const PixelCase cases[] = {
        {"top-left corner", 0, 0, clear},
        {"bottom-right corner", 99, 27, clear},
        {"outside the end cap", 2, 4, clear},
        {"top edge between the caps", 50, 0, fill},
        {"centre", 50, 14, fill},
        {"left end, middle row", 0, 14, {121, 63, 39, 253}},
        {"right end, middle row", 99, 14, {121, 63, 39, 253}},
        {"on the cap's curve", 3, 4, {42, 22, 13, 87}},
        {"on the cap's curve, mirrored", 96, 23, {42, 22, 13, 87}},
        {"inside the cap's curve", 2, 6, {94, 49, 30, 196}},
    };
    expectPixels(b, cases);

    const Image hovered = draw({Kind::Button, 1.0, true}, {100, 28});
    EXPECT_EQ(hovered.at(50, 14), (Pixel{150, 82, 51, 255}));

    // At 144 DPI the button is 42 high with radius 21.
    const Image big = draw({Kind::Button, 1.5}, {150, 42});
    EXPECT_EQ(big.at(0, 0), clear);
    EXPECT_EQ(big.at(0, 21), (Pixel{121, 64, 39, 253}));
    EXPECT_EQ(big.at(3, 6), clear);
    EXPECT_EQ(big.at(75, 0), fill);
}

TEST(OverlayRender, BubbleCornersBorderAndDot) {
    const Image b = draw({Kind::Bubble, 1.0}, {360, 42});
    const Pixel clear{0, 0, 0, 0}, white{255, 255, 255, 255}, border{222, 207, 201, 255},
        accent{122, 64, 39, 255};
    const PixelCase cases[] = {
        {"top-left corner", 0, 0, clear},
        {"bottom-right corner", 359, 41, clear},
        {"inside the corner radius", 2, 2, clear},
        {"corner edge, half covered, border-tinted", 3, 3, {115, 111, 110, 122}},
        {"top border", 180, 0, border},
        {"left border", 0, 21, border},
        {"bottom border", 180, 41, border},
        {"just inside the border", 180, 1, white},
        {"interior", 200, 21, white},
        {"dot centre", 16, 21, accent},
        {"dot edge", 19, 21, {129, 73, 50, 255}},
        {"beside the dot", 21, 21, white},
    };
    expectPixels(b, cases);

    const Image big = draw({Kind::Bubble, 1.5}, {540, 63});
    EXPECT_EQ(big.at(4, 4), clear);
    EXPECT_EQ(big.at(25, 32), accent) << "dot at (25.5, 33)";
    EXPECT_EQ(big.at(270, 0), border);
    EXPECT_EQ(big.at(270, 1), (Pixel{238, 231, 228, 255}))
        << "the border is 1.5 pixels wide: half strength here";
    EXPECT_EQ(big.at(270, 2), white);
}

TEST(OverlayRender, TextPixelsSurviveAndPaddingIsUntouched) {
    // What the platform drew between the two steps is kept; its alpha byte does not matter.
    Image img({360, 42}, 8);
    const Look look{Kind::Bubble, 1.0};
    fillBackground(img.canvas(), look);
    img.set(100, 20, {139, 134, 134, 0});  // pending grey, alpha left at 0 by text drawing
    img.set(0, 20, {31, 29, 29, 0});       // a text pixel on the left border
    img.set(1, 20, {31, 29, 29, 0});       // and one just inside it
    render(img.canvas(), look);
    EXPECT_EQ(img.at(100, 20), (Pixel{139, 134, 134, 255}));
    // On the border the text pixel moves a quarter of the way to the accent (B 31→53.75,
    // G 29→37.75, R 29→31.5); inside it stays as drawn.
    EXPECT_EQ(img.at(0, 20), (Pixel{54, 38, 32, 255}));
    EXPECT_EQ(img.at(1, 20), (Pixel{31, 29, 29, 255}));
    for (int j = 0; j < 42; ++j)
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(img.bytes[static_cast<size_t>(j) * img.stride + 360 * 4 + k], 0xEE);

    // Nothing to draw: nothing touched.
    Image empty({0, 0});
    render(empty.canvas(), look);
    fillBackground(empty.canvas(), look);
}

namespace {

// The per-pixel formula written out plainly, without render's shortcut for interior pixels.
float referenceCoverage(float px, float py, float w, float h, float r) {
    const float qx = std::fabs(px - w / 2) - (w / 2 - r), qy = std::fabs(py - h / 2) - (h / 2 - r);
    const float d =
        std::sqrt(std::max(qx, 0.0f) * std::max(qx, 0.0f) + std::max(qy, 0.0f) * std::max(qy, 0.0f)) +
        std::min(std::max(qx, qy), 0.0f) - r;
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

void referenceRender(Image& img, Look look) {
    const bool bubble = look.kind == Kind::Bubble;
    const float s = static_cast<float>(look.scale), w = static_cast<float>(img.size.width),
                h = static_cast<float>(img.size.height), r = bubble ? 12 * s : h / 2;
    const float accent[3] = {122, 64, 39};
    for (int j = 0; j < img.size.height; ++j)
        for (int i = 0; i < img.size.width; ++i) {
            const Pixel in = img.at(i, j);
            const float px = i + 0.5f, py = j + 0.5f, c = referenceCoverage(px, py, w, h, r);
            float ch[3] = {float(in[0]), float(in[1]), float(in[2])};
            if (bubble) {
                const float a = std::clamp(
                    3 * s - std::sqrt((px - 17 * s) * (px - 17 * s) + (py - 22 * s) * (py - 22 * s)) + 0.5f,
                    0.0f, 1.0f);
                const float c2 = referenceCoverage(px - s, py - s, w - 2 * s, h - 2 * s, r - s);
                const float t = std::max(a, std::max(c - c2, 0.0f) * 0.25f);
                for (float& v : ch) v = v + (accent[&v - ch] - v) * t;
            }
            img.set(
                i, j,
                {int(ch[0] * c + 0.5f), int(ch[1] * c + 0.5f), int(ch[2] * c + 0.5f), int(c * 255 + 0.5f)});
        }
}

}  // namespace

TEST(OverlayRender, EveryPixelMatchesThePlainFormula) {
    struct Case {
        Look look;
        Size size;
    };
    const Case cases[] = {
        {{Kind::Bubble, 1.0}, {360, 42}},  {{Kind::Bubble, 1.5}, {540, 126}},
        {{Kind::Bubble, 1.25}, {450, 83}}, {{Kind::Bubble, 2.0}, {720, 84}},
        {{Kind::Button, 1.0}, {88, 28}},   {{Kind::Button, 1.5, true}, {204, 42}},
        {{Kind::Button, 1.25}, {101, 35}}, {{Kind::Bubble, 1.0}, {20, 10}},
        {{Kind::Button, 1.0}, {1, 1}},     {{Kind::Bubble, 1.1}, {396, 61}},
        {{Kind::Button, 1.1}, {97, 31}},   {{Kind::Bubble, 1.75}, {630, 200}},
        {{Kind::Button, 2.25}, {300, 63}},
    };
    uint32_t seed = 1;
    for (const Case& c : cases) {
        Image img(c.size);
        fillBackground(img.canvas(), c.look);
        // Scatter "text" pixels of arbitrary colour over the fill, as the platform would.
        for (int k = 0; k < c.size.width * c.size.height / 7; ++k) {
            seed = seed * 1103515245u + 12345u;
            const int i = int((seed >> 8) % uint32_t(c.size.width)),
                      j = int((seed >> 4) % uint32_t(c.size.height));
            img.set(i, j, {int(seed >> 24), int((seed >> 16) & 0xff), int((seed >> 12) & 0xff), 0});
        }
        Image expected = img;
        referenceRender(expected, c.look);
        render(img.canvas(), c.look);
        int differing = 0;
        for (int j = 0; j < c.size.height; ++j)
            for (int i = 0; i < c.size.width; ++i)
                if (img.at(i, j) != expected.at(i, j) && differing++ < 3)
                    ADD_FAILURE() << c.size.width << "x" << c.size.height << " at " << i << "," << j;
        EXPECT_EQ(differing, 0) << c.size.width << "x" << c.size.height << " scale " << c.look.scale;
    }
}

// The copy glyph and the scroll bar draw inside their places only, in the accent colour; the check
// mark is another picture than the sheets; the thumb moves with the offset; a text that fits has no bar.
TEST(OverlayRender, CopyGlyphAndScrollBar) {
    const Size size{360, 400};
    auto bubble = [&] {
        Image image(size);
        fillBackground(image.canvas(), {Kind::Bubble, 1.0});
        return image;
    };
    auto changed = [&](const Image& a, const Image& b) {
        std::vector<Point> out;
        for (int j = 0; j < size.height; ++j)
            for (int i = 0; i < size.width; ++i)
                if (a.at(i, j) != b.at(i, j)) out.push_back({i, j});
        return out;
    };
    const Image plain = bubble();
    const Rect box = bubbleCopyGlyphRect(size, 1.0);
    Image sheets = bubble(), check = bubble();
    drawCopyGlyph(sheets.canvas(), box, 1.0, false);
    drawCopyGlyph(check.canvas(), box, 1.0, true);
    for (const Image* image : {&sheets, &check}) {
        const auto px = changed(plain, *image);
        ASSERT_GT(px.size(), 20u);
        for (const Point p : px)
            EXPECT_TRUE(p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom)
                << p.x << "," << p.y;
        // Inside the text's right margin and inside the click box.
        const Rect hit = bubbleCopyHitRect(size, 1.0);
        EXPECT_GE(box.left, bubbleTextRect(size, 1.0).right);
        EXPECT_TRUE(box.left >= hit.left && box.right <= hit.right && box.top >= hit.top &&
                    box.bottom <= hit.bottom);
    }
    EXPECT_FALSE(changed(sheets, check).empty());
    // The darkest pixel of the glyph is the accent colour.
    int darkest = 255 * 3;
    Pixel darkPixel{};
    for (const Point p : changed(plain, sheets)) {
        const Pixel v = sheets.at(p.x, p.y);
        if (v[0] + v[1] + v[2] < darkest) darkest = v[0] + v[1] + v[2], darkPixel = v;
    }
    EXPECT_EQ(darkPixel, (Pixel{kAccent.b, kAccent.g, kAccent.r, 255}));

    Image fits = bubble();
    drawScrollBar(fits.canvas(), 1.0, 300, 376, 0);
    EXPECT_TRUE(changed(plain, fits).empty());
    auto thumbRows = [&](int32_t offset) {
        Image image = bubble();
        drawScrollBar(image.canvas(), 1.0, 1200, 376, offset);
        int top = size.height, bottom = -1;
        for (const Point p : changed(plain, image)) {
            EXPECT_GE(p.x, size.width - 12);  // in the right margin
            EXPECT_GE(p.y, 35);               // below the copy control
            top = std::min(top, p.y), bottom = std::max(bottom, p.y);
        }
        return std::pair{top, bottom};
    };
    const auto atTop = thumbRows(0), atEnd = thumbRows(1200 - 376);
    EXPECT_LT(atTop.second, atEnd.first) << "the thumb goes down with the text";
    EXPECT_LE(atEnd.second, size.height - 12);
}
