// Size, position and pixels of the overlay windows: the white result bubble and the dark-blue
// pill buttons. Pure arithmetic shared by every platform backend (no OS headers).
//
// Drawing an overlay of size `size` takes three steps, in this order:
//   1. fillBackground(canvas, look): the whole buffer becomes the opaque fill colour.
//   2. The platform draws the texts onto the buffer with a transparent background, in the fonts of
//      fontHeights() and the colours below, inside the rectangles of buttonLabelRect /
//      buttonHintRect or bubbleTextRect (GDI into a DIB section, X11 into an image of the buffer).
//      Only the blue, green and red bytes of the buffer are read afterwards; text drawing may leave
//      any value in the alpha byte.
//   3. render(canvas, look): every pixel is recomputed: the rounded shape is cut out with an
//      anti-aliased edge, the bubble gets its faint border and accent dot, and the buffer becomes
//      premultiplied BGRA, ready for a per-pixel-alpha window.
#pragma once

#include <cstdint>
#include <optional>

namespace quillara::overlay {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Edges in screen pixels; right and bottom are exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class Kind { Bubble, Button };

inline constexpr Rgb kButtonFill{39, 64, 122};
inline constexpr Rgb kButtonFillHovered{51, 82, 150};
inline constexpr Rgb kButtonLabel{255, 255, 255};
inline constexpr Rgb kButtonHint{173, 182, 204};
inline constexpr Rgb kBubbleFill{255, 255, 255};
inline constexpr Rgb kBubbleTextPending{134, 134, 139};
inline constexpr Rgb kBubbleTextFinal{29, 29, 31};
inline constexpr Rgb kAccent{39, 64, 122};

// The scale of a monitor: its DPI / 96.
inline double scaleForDpi(int dpi) {
    return dpi / 96.0;
}

// The highest monitor DPI taken as real (a scale of 5, the largest Windows offers); tools that take a
// DPI from their input refuse more.
inline constexpr int kMaxDpi = 480;
// The longest side an overlay may have, in pixels: more than any screen shows (an 8K monitor is
// 7680 wide). The measured sizes are clamped to it, so a huge measured text cannot overflow them.
inline constexpr int32_t kMaxOverlaySide = 8192;

// [n]: n × scale rounded to the nearest integer (halves away from zero).
int32_t scaled(double n, double scale);

// Character heights (a font's negative height) and weights of the three fonts ("Segoe UI" on
// Windows; the backend's closest sans-serif elsewhere).
struct Font {
    int32_t height;
    int weight;
};
struct Fonts {
    Font label;  // button label
    Font hint;   // button hint
    Font text;   // bubble text
};
Fonts fontHeights(double scale);

// The width in which the platform wraps the bubble text (like an edit control) to measure it.
int32_t bubbleWrapWidth(double scale);

// A button's size from the label's width in the label font and, when there is a hint, the hint's
// width in the hint font (both single-line extents measured by the platform at this scale).
// Negative extents count as 0; both sizes are clamped to 1..kMaxOverlaySide.
Size measureButton(double scale, int32_t labelWidth, std::optional<int32_t> hintWidth);
// The bubble's size from the height of its wrapped text in the bubble font (bubbleWrapWidth wide).
Size measureBubble(double scale, int32_t textHeight);
// The bubble's height kept to the work area less [4] above and below (when the work area is known);
// the text that does not fit then scrolls inside it.
Size capBubble(Size size, double scale, std::optional<Rect> workArea);
// The part of the bubble that shows its text: from [12] below the top to [12] above the bottom.
int32_t bubbleTextViewHeight(Size size, double scale);

// Top-left corner of an overlay of `size` anchored at `anchor`, below or above it, kept inside the
// work area of the anchor's monitor (when that is known: without it, the unclamped position). An
// overlay that fits neither below nor above the anchor is pushed up until its bottom is [4] inside
// the work area (its top stays [4] inside).
Point place(Point anchor, bool below, Size size, double scale, std::optional<Rect> workArea);

// Where the platform draws the texts, in the overlay's own pixels (single line, vertically
// centred, no prefix processing for the button; word-wrapped for the bubble).
Rect buttonLabelRect(Size size, double scale);
Rect buttonHintRect(Size size, double scale, int32_t labelWidth);
Rect bubbleTextRect(Size size, double scale);
// The bubble's copy control, in its top right corner (in the margin right of the text): the box the
// glyph is drawn in, and the larger box that takes the click.
Rect bubbleCopyGlyphRect(Size size, double scale);
Rect bubbleCopyHitRect(Size size, double scale);

// A 32-bit top-down buffer: byte order blue, green, red, alpha per pixel; `stride` bytes per row.
struct Canvas {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t stride;
};

// What the drawing depends on besides the texts.
struct Look {
    Kind kind;
    double scale;
    bool hovered = false;  // buttons only: the lighter fill
};

// The fill colour for this look.
Rgb fillColour(const Look& look);
// Step 1: the whole buffer in the opaque fill colour. Does nothing when it is empty.
void fillBackground(const Canvas& canvas, const Look& look);
// Between steps 2 and 3, on the bubble: the copy glyph (two overlapping sheets, or a check mark
// once the text was copied) in the accent colour, inside `box`.
void drawCopyGlyph(const Canvas& canvas, Rect box, double scale, bool copied);
// Before the glyph, while the pointer is over the control: a faint rounded square behind it.
void drawCopyHighlight(const Canvas& canvas, Rect box, double scale);
// Between steps 2 and 3, on a bubble whose text scrolls: a thin bar in the right margin below the
// copy control whose thumb shows which part of `contentHeight` pixels of text the `viewHeight`
// pixels from `offset` on are.
void drawScrollBar(const Canvas& canvas, double scale, int32_t contentHeight, int32_t viewHeight,
                   int32_t offset);
// Step 3: cut out the shape and premultiply (single-precision arithmetic throughout). Does nothing
// when the width or the height is smaller than 1.
void render(const Canvas& canvas, const Look& look);

}  // namespace quillara::overlay
