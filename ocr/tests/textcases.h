// The known texts the recognition tests draw (one table for the library's tests and the desktop's
// end-to-end test) and how far a recognised text is from one.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "ocr/tests/drawtext.h"

namespace quillara::ocr::drawing {

// Character error rate of `actual` against `expected`, white space aside (its placement is checked
// through the line structure).
double characterErrorRate(const QString& expected, const QString& actual);

struct Case {
    const char* name;
    Drawing drawing;
    std::vector<std::string> languages;
    QString expected;  // the text as it should come back: wrapped lines joined
};

extern const QString kKoFont, kJaFont, kEnFont;

// Korean, Japanese horizontal and vertical and English; Noto fonts at 13 to 24 px, light and dark.
const std::vector<Case>& cases();

}  // namespace quillara::ocr::drawing
