/*
 * Holds the texts, fonts and drawing settings of the recognition tests in one table, and scores a
 * recognised text against the expected one. The score strips white space from both strings, counts
 * the single code point edits between them and divides by the length of the expected text. Tests
 * take the shared table through cases() and pass a case's expected text with their result to
 * characterErrorRate().
 */
#include "ocr/tests/textcases.h"

#include <algorithm>

namespace quillara::ocr::drawing {

namespace {

// Edit distance between the code points of `a` and `b`.
int distance(const std::u32string& a, const std::u32string& b) {
    // One row of the edit table is enough. After pass i, row[j] is the distance from the first i
    // code points of a to the first j of b; before the first pass that is j insertions.
    std::vector<int> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = int(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Keeps the old row[j] before it is overwritten, as the next column needs it as its
            // diagonal. For "abc" against "abd" only the last diagonal step costs 1, so the result
            // is 1.
            const int up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

std::u32string withoutSpaces(const QString& s) {
    std::u32string out;
    for (char32_t c : s.toStdU32String())
        if (!QChar::isSpace(c)) out.push_back(c);
    return out;
}

}  // namespace

// One wrong character among four expected gives 0.25. Extra characters can push the rate above 1.
// With nothing expected the divisor is 1, so the result is the number of characters recognised.
double characterErrorRate(const QString& expected, const QString& actual) {
    const auto e = withoutSpaces(expected);
    return double(distance(e, withoutSpaces(actual))) / double(std::max<std::size_t>(1, e.size()));
}

const QString kKoFont = QStringLiteral("Noto Sans CJK KR");
const QString kJaFont = QStringLiteral("Noto Sans CJK JP");
const QString kEnFont = QStringLiteral("Noto Sans");

// The line break is white space, so it does not count in the error rate.
const QString kKoLines = QStringLiteral("오늘 저녁에 같이 영화 볼래요?\n내일은 일찍 일어나야 해서 안 돼요.");
const QString kKoParagraph = QStringLiteral(
    "주말에 친구들과 바다에 가기로 했는데 날씨가 좋으면 좋겠어요. 사진을 많이 찍어서 보내 줄게요.");
const QString kJaLines = QStringLiteral("明日の会議は午後三時からです。\n資料は事前に送ってください。");
const QString kJaParagraph = QStringLiteral(
    "昨日は雨が降っていたので、一日中家で本を読んでいました。今日は天気が良いので散歩に行きます。");
const QString kJaVertical = QStringLiteral("春の夜の夢のごとし静かな月の光が庭を照らしていた");
const QString kEnLines = QStringLiteral("See you at the station at noon.\nBring the tickets, please.");
const QString kEnParagraph = QStringLiteral(
    "The meeting has been moved to Thursday afternoon because the room was booked by another team.");

const std::vector<Case>& cases() {
    // Built on the first call and copied from the constants above, so call it only once this
    // file's globals are initialised, not from another file's static initialiser.
    static const std::vector<Case> all = {
        {"ko_lines_16_light", {kKoLines, kKoFont, 16, false, Layout::Lines}, {"ko", "ja"}, kKoLines},
        {"ko_lines_13_dark", {kKoLines, kKoFont, 13, true, Layout::Lines}, {"ko", "ja"}, kKoLines},
        {"ko_paragraph_24_dark",
         {kKoParagraph, kKoFont, 24, true, Layout::Wrapped, 420},
         {"ko", "ja"},
         kKoParagraph},
        {"ko_paragraph_14_light",
         {kKoParagraph, kKoFont, 14, false, Layout::Wrapped, 260},
         {"ko", "ja"},
         kKoParagraph},
        {"ja_lines_14_light", {kJaLines, kJaFont, 14, false, Layout::Lines}, {"ja", "ko"}, kJaLines},
        {"ja_paragraph_20_dark",
         {kJaParagraph, kJaFont, 20, true, Layout::Wrapped, 400},
         {"ja", "ko"},
         kJaParagraph},
        {"ja_vertical_18_light",
         {kJaVertical, kJaFont, 18, false, Layout::Vertical, 12},
         {"ja", "ko"},
         kJaVertical},
        {"ja_vertical_24_dark",
         {kJaVertical, kJaFont, 24, true, Layout::Vertical, 12},
         {"ja", "ko"},
         kJaVertical},
        {"en_lines_13_dark", {kEnLines, kEnFont, 13, true, Layout::Lines}, {"en", "ko"}, kEnLines},
        {"en_paragraph_16_light",
         {kEnParagraph, kEnFont, 16, false, Layout::Wrapped, 300},
         {"en", "ko"},
         kEnParagraph},
    };
    return all;
}

}  // namespace quillara::ocr::drawing
