// Line icons drawn with QPainter, so the program needs no icon theme: each returns an icon of
// `size` logical pixels in `color`.
#pragma once

#include <QColor>
#include <QIcon>

namespace quillara::icons {

QIcon speaker(const QColor& color, int size = 22);
QIcon copy(const QColor& color, int size = 22);
// A filled square: stop (reading aloud).
QIcon stop(const QColor& color, int size = 22);
QIcon swap(const QColor& color, int size = 20);
QIcon info(const QColor& color, int size = 22);
QIcon dropDown(const QColor& color, int size = 20);
QIcon add(const QColor& color, int size = 18);
QIcon close(const QColor& color, int size = 14);
// The program's own icon (window and tray): a deep-blue rounded square with two speech marks.
QIcon app();

}  // namespace quillara::icons
