// Text in the overlays, measured and drawn with Qt's text engine (fontconfig picks the CJK
// fallbacks) into the core's premultiplied BGRA buffer: the text half of Platform for the
// backends that draw with Qt (X11, Wayland).
#pragma once

#include <string>

#include "desktop/core/platform.h"

namespace quillara::desktop::qt {

// Platform::textExtent.
Size overlayTextExtent(OverlayFont font, double scale, const std::u16string& text, int32_t wrapWidth);
// Platform::drawText.
void drawOverlayText(Bitmap& bitmap, OverlayFont font, double scale, const std::u16string& text, Rect rect,
                     Rgb colour, TextLayout layout);

}  // namespace quillara::desktop::qt
