// Pictures of known text for the recognition tests and the benchmark, drawn with Qt and the
// installed Noto fonts. Needs a QGuiApplication.
#pragma once

#include <QImage>
#include <QString>

namespace quillara::ocr::drawing {

enum class Layout {
    Lines,     // each "\n"-separated line drawn on its own line
    Wrapped,   // one paragraph wrapped at the width
    Vertical,  // one paragraph in columns, top to bottom, columns right to left
};

struct Drawing {
    QString text;
    QString family;  // e.g. "Noto Sans CJK KR"
    int pixelSize = 16;
    bool dark = false;  // light text on a dark background
    Layout layout = Layout::Lines;
    int width = 0;  // Wrapped: the paragraph's width; Vertical: the characters a column
};

// Draws `d` with a margin of about one line around the text.
QImage drawText(const Drawing& d);

}  // namespace quillara::ocr::drawing
