/*
 * Measures and paints overlay text with Qt. Both entry points build their font through overlayFont
 * and take alignment from flagsOf, so a measured extent matches the drawn text only when the
 * caller passes the same font and scale to both. Nothing is kept between calls.
 */
#include "desktop/platform/qt/overlaytext.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <climits>
#include <cmath>

namespace quillara::desktop::qt {

namespace {

QFont overlayFont(OverlayFont font, double scale) {
    int height = 15;
    QFont::Weight weight = QFont::Normal;
    switch (font) {
        case OverlayFont::ButtonLabel:
            height = 13;
            weight = QFont::DemiBold;
            break;
        case OverlayFont::ButtonHint:
            height = 12;
            weight = QFont::Medium;
            break;
        case OverlayFont::BubbleText:
            height = 15;
            weight = QFont::Normal;
            break;
    }
    QFont f;
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"),
                   QStringLiteral("Noto Sans CJK KR"), QStringLiteral("DejaVu Sans")});
    // Rounds to the nearest pixel: 13 at scale 1.5 is 19.5 and becomes 20. The floor of 1 is
    // needed because Qt rejects a pixel size of zero or less.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(height * scale))));
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString qtext(const std::u16string& text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

int flagsOf(TextLayout layout) {
    return layout == TextLayout::WordWrap ? int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap)
                                          : int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
}

}  // namespace

Size overlayTextExtent(OverlayFont font, double scale, const std::u16string& text, int32_t wrapWidth) {
    const QFontMetrics metrics(overlayFont(font, scale));
    if (wrapWidth <= 0) {
        // Vertical centring is masked out, since in a box this tall it would move the text far
        // down. right() is the last column inside, hence the 1 added below.
        const QRect r =
            metrics.boundingRect(QRect(0, 0, INT_MAX / 2, INT_MAX / 2),
                                 flagsOf(TextLayout::SingleLineVCentred) & ~Qt::AlignVCenter, qtext(text));
        return {r.right() + 1, metrics.height()};
    }
    const QRect r =
        metrics.boundingRect(QRect(0, 0, wrapWidth, INT_MAX / 2), flagsOf(TextLayout::WordWrap), qtext(text));
    // The width is the limit passed in, even when the wrapped lines are narrower.
    return {wrapWidth, r.height()};
}

void drawOverlayText(Bitmap& bitmap, OverlayFont font, double scale, const std::u16string& text, Rect rect,
                     Rgb colour, TextLayout layout) {
    if (bitmap.width < 1 || bitmap.height < 1) return;
    // Wraps the bitmap's memory without copying, so painting changes the caller's pixels; rows
    // must be packed at four bytes per pixel.
    QImage image(bitmap.pixels.data(), bitmap.width, bitmap.height, bitmap.width * 4,
                 QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(overlayFont(font, scale));
    painter.setPen(QColor(colour.r, colour.g, colour.b));
    const QRect box(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    painter.setClipRect(box);
    painter.drawText(box, flagsOf(layout), qtext(text));
}

}  // namespace quillara::desktop::qt
