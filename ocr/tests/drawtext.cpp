/*
 * Renders sample text into an RGB32 picture in two passes: font metrics give the content size,
 * then a painter draws with the same font. Horizontal layouts go to Qt as one rectangle, while
 * vertical text is cut into columns and placed one character at a time. Flags and pitch must agree
 * between the two passes, or text is clipped.
 */
#include "ocr/tests/drawtext.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>

namespace quillara::ocr::drawing {

QImage drawText(const Drawing& d) {
    QFont font(d.family);
    font.setPixelSize(d.pixelSize);
    const QFontMetrics metrics(font);
    const int margin = metrics.height();
    QSize content;
    QStringList columns;
    if (d.layout == Layout::Vertical) {
        // `d.width` must be positive, since the loop advances by it; 7 characters at width 3 give
        // columns of 3, 3 and 1.
        for (int i = 0; i < d.text.size(); i += d.width) columns << d.text.mid(i, d.width);
        // As vertical text is set: characters close together down a column (about 1 em apart),
        // columns a line's height apart.
        content = QSize(int(columns.size() * metrics.height()), d.width * (d.pixelSize + d.pixelSize / 8));
    } else {
        const int flags = d.layout == Layout::Wrapped ? Qt::TextWordWrap : 0;
        const int width = d.layout == Layout::Wrapped ? d.width : 10000;
        content = metrics.boundingRect(QRect(0, 0, width, 10000), flags, d.text).size();
    }
    QImage image(content + QSize(2 * margin, 2 * margin), QImage::Format_RGB32);
    image.fill(d.dark ? QColor(0x20, 0x22, 0x26) : QColor(0xfa, 0xfa, 0xf7));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(d.dark ? QColor(0xe8, 0xe8, 0xe8) : QColor(0x20, 0x20, 0x20));
    if (d.layout == Layout::Vertical) {
        const int step = metrics.height();
        for (int c = 0; c < columns.size(); ++c) {
            // Column 0 starts one step inside the right margin and later ones move left, so the
            // last begins exactly at the left margin.
            const int x = image.width() - margin - (c + 1) * step;
            for (int i = 0; i < columns[c].size(); ++i) {
                const int pitch = d.pixelSize + d.pixelSize / 8;
                const QRect cell(x, margin + i * pitch, step, pitch);
                painter.drawText(cell, Qt::AlignCenter, columns[c].mid(i, 1));
            }
        }
    } else {
        const int flags = d.layout == Layout::Wrapped ? Qt::TextWordWrap : 0;
        painter.drawText(QRect(QPoint(margin, margin), content), flags, d.text);
    }
    return image;
}

}  // namespace quillara::ocr::drawing
