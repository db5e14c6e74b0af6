// X11Overlays' text: Qt's text engine, shared with the other backends that draw with Qt.
#include "desktop/platform/qt/overlaytext.h"
#include "desktop/platform/x11/x11overlays.h"

namespace quillara::desktop::x11 {

Size X11Overlays::textExtent(OverlayFont font, double scale, const std::u16string& text, int32_t wrapWidth) {
    return qt::overlayTextExtent(font, scale, text, wrapWidth);
}

void X11Overlays::drawText(Bitmap& bitmap, OverlayFont font, double scale, const std::u16string& text,
                           Rect rect, Rgb colour, TextLayout layout) {
    qt::drawOverlayText(bitmap, font, scale, text, rect, colour, layout);
}

}  // namespace quillara::desktop::x11
