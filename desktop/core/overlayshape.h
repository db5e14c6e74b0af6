// The overlay's pixel arithmetic: an opaque fill, then the rounded shape with anti-aliased edges
// (and, for the bubble, the faint accent border and the dot) as premultiplied BGRA.
#pragma once

#include "desktop/core/platform.h"

namespace quillara::desktop {

// A width x height bitmap filled with an opaque colour.
Bitmap makeFilledBitmap(int32_t width, int32_t height, Rgb fill);

// Recomputes every pixel of a bitmap holding the fill and the texts: a pill (button) or a rounded
// rectangle of radius 12 x scale with the accent dot and border (bubble), stored premultiplied.
void shapeOverlay(Bitmap& bitmap, bool button, float scale);

}  // namespace quillara::desktop
