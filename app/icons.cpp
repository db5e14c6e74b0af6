/*
 * Paints icons as vector shapes. A shared helper prepares a transparent canvas for each pixel
 * density and runs an icon's drawing routine on it, so the routines deal only in coordinates of a
 * 24-unit box. Nothing is cached: every call paints afresh and returns a new icon. The program's
 * own icon bypasses the helper and paints a list of fixed sizes. Since QPixmap is used, a
 * QGuiApplication must exist before any call.
 */
#include "app/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

#include "app/theme.h"

namespace quillara::icons {

namespace {

// Draws at 1x and 2x so the icon stays sharp on high-density screens; `draw` works in a 24-unit box.
QIcon make(int size, const std::function<void(QPainter&)>& draw) {
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pm(size * scale, size * scale);
        // With the ratio set, the painter works in logical pixels: at scale 2 a 22-pixel icon gets
        // a 44-pixel pixmap, and the scaling below must not include `scale` again.
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 24.0, size / 24.0);
        draw(p);
        // Painting ends before the pixmap is handed to the icon, which keeps its own reference to
        // it.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QPen pen(const QColor& c, double w = 2.0) {
    QPen pn(c, w);
    pn.setCapStyle(Qt::RoundCap);
    pn.setJoinStyle(Qt::RoundJoin);
    return pn;
}

}  // namespace

QIcon stop(const QColor& color, int size) {
    return make(size, [color](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(6.5, 6.5, 11, 11), 2, 2);
    });
}

QIcon speaker(const QColor& color, int size) {
    return make(size, [color](QPainter& p) {
        QPainterPath body;
        body.moveTo(3, 9);
        body.lineTo(7, 9);
        body.lineTo(12, 4.5);
        body.lineTo(12, 19.5);
        body.lineTo(7, 15);
        body.lineTo(3, 15);
        body.closeSubpath();
        p.setPen(pen(color, 1.6));
        p.setBrush(color);
        p.drawPath(body);
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(color, 2));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock;
        // -60 plus a span of 120 gives a wave centred on the right.
        p.drawArc(QRectF(10, 8, 8, 8), -60 * 16, 120 * 16);
        p.drawArc(QRectF(8, 4, 14, 16), -60 * 16, 120 * 16);
    });
}

QIcon copy(const QColor& color, int size) {
    return make(size, [color](QPainter& p) {
        p.setPen(pen(color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(8, 8, 12, 13), 2.5, 2.5);
        // The back sheet is an open path of its left and top edges only, so it never crosses the
        // front sheet and nothing has to be erased.
        QPainterPath back;
        back.moveTo(4.5, 16);
        back.lineTo(4.5, 5.5);
        back.quadTo(4.5, 3.5, 6.5, 3.5);
        back.lineTo(15, 3.5);
        p.drawPath(back);
    });
}

QIcon swap(const QColor& color, int size) {
    return make(size, [color](QPainter& p) {
        p.setPen(pen(color, 2));
        p.drawLine(QPointF(4, 8), QPointF(19, 8));
        p.drawLine(QPointF(15, 4), QPointF(19, 8));
        p.drawLine(QPointF(15, 12), QPointF(19, 8));
        // The lower arrow is the upper one turned by 180 degrees about (12, 12).
        p.drawLine(QPointF(20, 16), QPointF(5, 16));
        p.drawLine(QPointF(9, 12), QPointF(5, 16));
        p.drawLine(QPointF(9, 20), QPointF(5, 16));
    });
}

QIcon info(const QColor& color, int size) {
    return make(size, [color](QPainter& p) {
        p.setPen(pen(color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(10.8, 6.6, 2.4, 2.4));
    });
}

QIcon dropDown(const QColor& color, int size) {
    return make(size, [color](QPainter& p) {
        QPainterPath tri;
        tri.moveTo(7, 10);
        tri.lineTo(17, 10);
        tri.lineTo(12, 15);
        tri.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(tri);
    });
}

QIcon add(const QColor& color, int size) {
    return make(size, [color](QPainter& p) {
        p.setPen(pen(color, 2.4));
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
    });
}

QIcon close(const QColor& color, int size) {
    return make(size, [color](QPainter& p) {
        p.setPen(pen(color, 2.6));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    });
}

QIcon app() {
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64, 128}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 24.0, size / 24.0);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::primary());
        p.drawRoundedRect(QRectF(1, 1, 22, 22), 5.5, 5.5);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(4.5, 6, 10, 7.5), 2.5, 2.5);
        // Painted last, so this mark covers the white one where they overlap.
        p.setBrush(QColor(0xF2, 0xB3, 0x3D));
        p.drawRoundedRect(QRectF(9.5, 10.5, 10, 7.5), 2.5, 2.5);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace quillara::icons
