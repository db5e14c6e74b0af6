/*
 * Reads tab-separated term files into two kinds of table and applies them to text. PlamoHints
 * compiles one regex per line and, for a given text, returns the terms found in it with their
 * renderings, as entries for a prompt. PlamoNorm joins all its keys into one regex and rewrites
 * the text itself, looking each match up in a map by its lower-case form. Both read their files
 * through readLines, which also reports unusable lines, and both build word boundaries with
 * wholeWord. plamoLower supplies the case-insensitive comparison outside the regexes, so map keys
 * and matches must both pass through it.
 */
#include "plamo/plamohints.h"

#include <algorithm>
#include <iterator>

#include "text/regex.h"
#include "text/text.h"

namespace quillara {

namespace {

using text::Pattern;
using text::Regex;

// Simple lower-case mappings of Unicode, as ranges {first, last, delta, stride}: every stride-th
// code point from first to last lower-cases to itself + delta. Made from ECMAScript's toLowerCase
// over every code point; U+0130 (İ), the one code point whose lower case is two, is handled apart.
struct LowerRange {
    char32_t first, last;
    int delta, stride;
};
// Must stay sorted by first and free of overlaps, because lowerSimple searches it by bisection. A
// stride of 2 covers alternating upper and lower case: in {0x0100, 0x012E, 1, 2}, U+0102 maps to
// U+0103, while U+0101 is already lower case and is left alone.
constexpr LowerRange kLower[] = {
    {0x0041, 0x005A, 32, 1},     {0x00C0, 0x00D6, 32, 1},     {0x00D8, 0x00DE, 32, 1},
    {0x0100, 0x012E, 1, 2},      {0x0132, 0x0136, 1, 2},      {0x0139, 0x0147, 1, 2},
    {0x014A, 0x0176, 1, 2},      {0x0178, 0x0178, -121, 1},   {0x0179, 0x017D, 1, 2},
    {0x0181, 0x0181, 210, 1},    {0x0182, 0x0184, 1, 2},      {0x0186, 0x0186, 206, 1},
    {0x0187, 0x0187, 1, 1},      {0x0189, 0x018A, 205, 1},    {0x018B, 0x018B, 1, 1},
    {0x018E, 0x018E, 79, 1},     {0x018F, 0x018F, 202, 1},    {0x0190, 0x0190, 203, 1},
    {0x0191, 0x0191, 1, 1},      {0x0193, 0x0193, 205, 1},    {0x0194, 0x0194, 207, 1},
    {0x0196, 0x0196, 211, 1},    {0x0197, 0x0197, 209, 1},    {0x0198, 0x0198, 1, 1},
    {0x019C, 0x019C, 211, 1},    {0x019D, 0x019D, 213, 1},    {0x019F, 0x019F, 214, 1},
    {0x01A0, 0x01A4, 1, 2},      {0x01A6, 0x01A6, 218, 1},    {0x01A7, 0x01A7, 1, 1},
    {0x01A9, 0x01A9, 218, 1},    {0x01AC, 0x01AC, 1, 1},      {0x01AE, 0x01AE, 218, 1},
    {0x01AF, 0x01AF, 1, 1},      {0x01B1, 0x01B2, 217, 1},    {0x01B3, 0x01B5, 1, 2},
    {0x01B7, 0x01B7, 219, 1},    {0x01B8, 0x01B8, 1, 1},      {0x01BC, 0x01BC, 1, 1},
    {0x01C4, 0x01C4, 2, 1},      {0x01C5, 0x01C5, 1, 1},      {0x01C7, 0x01C7, 2, 1},
    {0x01C8, 0x01C8, 1, 1},      {0x01CA, 0x01CA, 2, 1},      {0x01CB, 0x01DB, 1, 2},
    {0x01DE, 0x01EE, 1, 2},      {0x01F1, 0x01F1, 2, 1},      {0x01F2, 0x01F4, 1, 2},
    {0x01F6, 0x01F6, -97, 1},    {0x01F7, 0x01F7, -56, 1},    {0x01F8, 0x021E, 1, 2},
    {0x0220, 0x0220, -130, 1},   {0x0222, 0x0232, 1, 2},      {0x023A, 0x023A, 10795, 1},
    {0x023B, 0x023B, 1, 1},      {0x023D, 0x023D, -163, 1},   {0x023E, 0x023E, 10792, 1},
    {0x0241, 0x0241, 1, 1},      {0x0243, 0x0243, -195, 1},   {0x0244, 0x0244, 69, 1},
    {0x0245, 0x0245, 71, 1},     {0x0246, 0x024E, 1, 2},      {0x0370, 0x0372, 1, 2},
    {0x0376, 0x0376, 1, 1},      {0x037F, 0x037F, 116, 1},    {0x0386, 0x0386, 38, 1},
    {0x0388, 0x038A, 37, 1},     {0x038C, 0x038C, 64, 1},     {0x038E, 0x038F, 63, 1},
    {0x0391, 0x03A1, 32, 1},     {0x03A3, 0x03AB, 32, 1},     {0x03CF, 0x03CF, 8, 1},
    {0x03D8, 0x03EE, 1, 2},      {0x03F4, 0x03F4, -60, 1},    {0x03F7, 0x03F7, 1, 1},
    {0x03F9, 0x03F9, -7, 1},     {0x03FA, 0x03FA, 1, 1},      {0x03FD, 0x03FF, -130, 1},
    {0x0400, 0x040F, 80, 1},     {0x0410, 0x042F, 32, 1},     {0x0460, 0x0480, 1, 2},
    {0x048A, 0x04BE, 1, 2},      {0x04C0, 0x04C0, 15, 1},     {0x04C1, 0x04CD, 1, 2},
    {0x04D0, 0x052E, 1, 2},      {0x0531, 0x0556, 48, 1},     {0x10A0, 0x10C5, 7264, 1},
    {0x10C7, 0x10C7, 7264, 1},   {0x10CD, 0x10CD, 7264, 1},   {0x13A0, 0x13EF, 38864, 1},
    {0x13F0, 0x13F5, 8, 1},      {0x1C89, 0x1C89, 1, 1},      {0x1C90, 0x1CBA, -3008, 1},
    {0x1CBD, 0x1CBF, -3008, 1},  {0x1E00, 0x1E94, 1, 2},      {0x1E9E, 0x1E9E, -7615, 1},
    {0x1EA0, 0x1EFE, 1, 2},      {0x1F08, 0x1F0F, -8, 1},     {0x1F18, 0x1F1D, -8, 1},
    {0x1F28, 0x1F2F, -8, 1},     {0x1F38, 0x1F3F, -8, 1},     {0x1F48, 0x1F4D, -8, 1},
    {0x1F59, 0x1F5F, -8, 2},     {0x1F68, 0x1F6F, -8, 1},     {0x1F88, 0x1F8F, -8, 1},
    {0x1F98, 0x1F9F, -8, 1},     {0x1FA8, 0x1FAF, -8, 1},     {0x1FB8, 0x1FB9, -8, 1},
    {0x1FBA, 0x1FBB, -74, 1},    {0x1FBC, 0x1FBC, -9, 1},     {0x1FC8, 0x1FCB, -86, 1},
    {0x1FCC, 0x1FCC, -9, 1},     {0x1FD8, 0x1FD9, -8, 1},     {0x1FDA, 0x1FDB, -100, 1},
    {0x1FE8, 0x1FE9, -8, 1},     {0x1FEA, 0x1FEB, -112, 1},   {0x1FEC, 0x1FEC, -7, 1},
    {0x1FF8, 0x1FF9, -128, 1},   {0x1FFA, 0x1FFB, -126, 1},   {0x1FFC, 0x1FFC, -9, 1},
    {0x2126, 0x2126, -7517, 1},  {0x212A, 0x212A, -8383, 1},  {0x212B, 0x212B, -8262, 1},
    {0x2132, 0x2132, 28, 1},     {0x2160, 0x216F, 16, 1},     {0x2183, 0x2183, 1, 1},
    {0x24B6, 0x24CF, 26, 1},     {0x2C00, 0x2C2F, 48, 1},     {0x2C60, 0x2C60, 1, 1},
    {0x2C62, 0x2C62, -10743, 1}, {0x2C63, 0x2C63, -3814, 1},  {0x2C64, 0x2C64, -10727, 1},
    {0x2C67, 0x2C6B, 1, 2},      {0x2C6D, 0x2C6D, -10780, 1}, {0x2C6E, 0x2C6E, -10749, 1},
    {0x2C6F, 0x2C6F, -10783, 1}, {0x2C70, 0x2C70, -10782, 1}, {0x2C72, 0x2C72, 1, 1},
    {0x2C75, 0x2C75, 1, 1},      {0x2C7E, 0x2C7F, -10815, 1}, {0x2C80, 0x2CE2, 1, 2},
    {0x2CEB, 0x2CED, 1, 2},      {0x2CF2, 0x2CF2, 1, 1},      {0xA640, 0xA66C, 1, 2},
    {0xA680, 0xA69A, 1, 2},      {0xA722, 0xA72E, 1, 2},      {0xA732, 0xA76E, 1, 2},
    {0xA779, 0xA77B, 1, 2},      {0xA77D, 0xA77D, -35332, 1}, {0xA77E, 0xA786, 1, 2},
    {0xA78B, 0xA78B, 1, 1},      {0xA78D, 0xA78D, -42280, 1}, {0xA790, 0xA792, 1, 2},
    {0xA796, 0xA7A8, 1, 2},      {0xA7AA, 0xA7AA, -42308, 1}, {0xA7AB, 0xA7AB, -42319, 1},
    {0xA7AC, 0xA7AC, -42315, 1}, {0xA7AD, 0xA7AD, -42305, 1}, {0xA7AE, 0xA7AE, -42308, 1},
    {0xA7B0, 0xA7B0, -42258, 1}, {0xA7B1, 0xA7B1, -42282, 1}, {0xA7B2, 0xA7B2, -42261, 1},
    {0xA7B3, 0xA7B3, 928, 1},    {0xA7B4, 0xA7C2, 1, 2},      {0xA7C4, 0xA7C4, -48, 1},
    {0xA7C5, 0xA7C5, -42307, 1}, {0xA7C6, 0xA7C6, -35384, 1}, {0xA7C7, 0xA7C9, 1, 2},
    {0xA7CB, 0xA7CB, -42343, 1}, {0xA7CC, 0xA7DA, 1, 2},      {0xA7DC, 0xA7DC, -42561, 1},
    {0xA7F5, 0xA7F5, 1, 1},      {0xFF21, 0xFF3A, 32, 1},     {0x10400, 0x10427, 40, 1},
    {0x104B0, 0x104D3, 40, 1},   {0x10570, 0x1057A, 39, 1},   {0x1057C, 0x1058A, 39, 1},
    {0x1058C, 0x10592, 39, 1},   {0x10594, 0x10595, 39, 1},   {0x10C80, 0x10CB2, 64, 1},
    {0x10D50, 0x10D65, 32, 1},   {0x118A0, 0x118BF, 32, 1},   {0x16E40, 0x16E5F, 32, 1},
    {0x16EA0, 0x16EB8, 27, 1},   {0x1E900, 0x1E921, 34, 1},
};

// Finds the last range that begins at or before c, then checks that c lies within it and on its
// stride; otherwise c comes back unchanged. For U+0178 the range has delta -121, giving U+00FF.
// For "a" (0x61) the range found is A–Z, which ends at 0x5A, so it stays as it is.
char32_t lowerSimple(char32_t c) {
    auto it = std::upper_bound(std::begin(kLower), std::end(kLower), c,
                               [](char32_t x, const LowerRange& r) { return x < r.first; });
    if (it == std::begin(kLower)) return c;
    const LowerRange& r = *std::prev(it);
    if (c > r.last || (c - r.first) % static_cast<char32_t>(r.stride) != 0) return c;
    return static_cast<char32_t>(static_cast<int>(c) + r.delta);
}

// Word-boundary classes: any letter, mark or number for languages written with spaces; ASCII
// letters and digits for the others (where a word runs straight into the next one).
constexpr std::u16string_view kLetters = uR"(\p{L}\p{M}\p{N})";
constexpr std::u16string_view kAscii = u"A-Za-z0-9";
// The \p{…} classes in kLetters need the Unicode mode of ECMAScript regexes.
constexpr unsigned kTableOptions = text::kUnicode | text::kIgnoreCase;

const Pattern kSpaces{u" {2,}", text::kCodeUnits};

// One accepted (key, value) line of a hints or normalisation file.
struct Line {
    std::u16string key, value;
    int number;
};

// Splits the file into key and value at the first tab and ignores any further fields. Blank lines
// and lines with # in the first column are passed over silently but still counted, so the numbers
// match the file. A line without a tab, or with an empty key, goes to `skipped`; an empty value is
// accepted.
std::vector<Line> readLines(std::u16string_view fileText, std::vector<int>& skipped) {
    std::vector<Line> lines;
    int number = 0;
    for (const auto& line : text::split(fileText, u"\n")) {
        ++number;
        if (text::startsWith(line, u"#")) continue;
        if (text::trimView(line).empty()) continue;
        auto fields = text::split(line, u"\t");
        std::u16string key = fields.size() < 2 ? std::u16string() : text::trim(fields[0]);
        if (key.empty()) {
            skipped.push_back(number);
            continue;
        }
        lines.push_back({std::move(key), text::trim(fields[1]), number});
    }
    return lines;
}

// A pattern source matching `key` literally, not touching a character of class `w` on either side.
std::u16string wholeWord(std::u16string_view keys, std::u16string_view w) {
    // `keys` goes in as regex source, so the caller must escape it and must wrap alternatives in a
    // group: in a bare "a|b" the lookbehind would guard only a and the lookahead only b. The
    // guards consume nothing, so a match is the key alone. With kAscii, "cat" is found in "cat,"
    // but not in "cats".
    std::u16string p = u"(?<![";
    p += w;
    p += u"])";
    p += keys;
    p += u"(?![";
    p += w;
    p += u"])";
    return p;
}

}  // namespace

// Works by code point, so a surrogate pair is mapped as one character. Context plays no part: Σ
// becomes σ even at the end of a word, and the same input gives the same map key wherever it
// stands.
std::u16string plamoLower(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t units = 1;
        const char32_t c = text::codePointAt(s, i, &units);
        if (c == U'\u0130') {
            out += u"i\u0307";
        } else {
            text::appendCodePoint(out, lowerSimple(c));
        }
        i += units;
    }
    return out;
}

// ---- PlamoHints ----

struct PlamoHints::Entry {
    Regex pattern;
    std::u16string value;
};

// The special members are defaulted here because Entry is complete only in this source file, and
// destroying or moving the stored entries needs its full definition.
PlamoHints::PlamoHints() = default;
PlamoHints::PlamoHints(PlamoHints&&) noexcept = default;
PlamoHints& PlamoHints::operator=(PlamoHints&&) noexcept = default;
PlamoHints::~PlamoHints() = default;

PlamoHints PlamoHints::parse(std::u16string_view fileText, bool letters, bool korean) {
    PlamoHints h;
    for (auto& line : readLines(fileText, h.m_skipped)) {
        const std::u16string key = Regex::escape(line.key);
        // `korean` takes precedence over `letters` and guards only the front. Korean attaches
        // particles directly to a noun, so the key 서울 has to be found in 서울에서, but not in 남서울.
        const std::u16string source =
            korean ? u"(?<![가-힣])" + key : wholeWord(key, letters ? kLetters : kAscii);
        Regex pattern(source, kTableOptions);
        // Compiled now, so that lookups never pay for it. An escaped key always compiles; should one
        // not, its line counts as skipped rather than failing the table.
        if (!pattern.ok()) {
            h.m_skipped.push_back(line.number);
            continue;
        }
        h.m_entries.push_back({std::move(pattern), std::move(line.value)});
    }
    return h;
}

PlamoEntries PlamoHints::forPrompt(std::u16string_view text) const {
    PlamoEntries found;
    for (const Entry& e : m_entries) {
        // Only the first match of each entry counts, and it is kept as the text spells it, not as
        // the file does. Hits therefore come in file order, whatever their order in the text.
        if (auto m = e.pattern.match(text)) found.emplace_back(m->str(), e.value);
    }
    // Hits are compared by their matched texts, not by position: "York" goes whenever "New York"
    // was found, even if York also stands alone elsewhere.
    std::vector<std::u16string> lower;
    lower.reserve(found.size());
    for (const auto& hit : found) lower.push_back(plamoLower(hit.first));
    PlamoEntries kept;
    for (std::size_t i = 0; i < found.size(); ++i) {
        bool inside = false;
        for (std::size_t j = 0; j < found.size() && !inside; ++j) {
            // The other hit must be strictly longer, so no hit removes itself and two entries with
            // the same term both stay. The comparison runs over all of found, including hits that
            // are dropped themselves; that changes nothing, since whatever contains them also
            // contains the shorter term.
            inside = found[j] != found[i] && found[j].first.size() > found[i].first.size() &&
                     text::contains(lower[j], lower[i]);
        }
        if (!inside) kept.push_back(found[i]);
    }
    return kept;
}

std::size_t PlamoHints::size() const {
    return m_entries.size();
}
const std::vector<int>& PlamoHints::skippedLines() const {
    return m_skipped;
}

// ---- PlamoNorm ----

PlamoNorm::PlamoNorm() = default;
PlamoNorm::PlamoNorm(PlamoNorm&&) noexcept = default;
PlamoNorm& PlamoNorm::operator=(PlamoNorm&&) noexcept = default;
PlamoNorm::~PlamoNorm() = default;

PlamoNorm PlamoNorm::parse(std::u16string_view fileText, bool spaced) {
    PlamoNorm n;
    n.m_spaced = spaced;
    auto lines = readLines(fileText, n.m_skipped);
    // Longest key first, so that the alternation prefers "colours" to "colour"; among keys of
    // equal length the file order stays.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.key.size() > b.key.size(); });
    std::vector<std::u16string> escaped;
    for (auto& line : lines) {
        if (!n.m_map.try_emplace(plamoLower(line.key), std::move(line.value)).second)
            n.m_shadowed.push_back(line.number);
        escaped.push_back(Regex::escape(line.key));
    }
    // The loop ran in order of key length, so the numbers need sorting back into file order.
    std::sort(n.m_shadowed.begin(), n.m_shadowed.end());
    // Without keys the alternation would be empty and match everywhere; m_pattern stays null
    // instead, and apply() returns its text unchanged.
    if (!escaped.empty()) {
        const std::u16string alternatives = u"(?:" + text::join(escaped, u"|") + u")";
        n.m_pattern =
            std::make_unique<Regex>(wholeWord(alternatives, spaced ? kLetters : kAscii), kTableOptions);
        if (!n.m_pattern->ok()) n.m_pattern.reset();  // escaped keys always compile; never fail a lookup
    }
    return n;
}

std::u16string PlamoNorm::apply(std::u16string_view text) const {
    if (!m_pattern) return std::u16string(text);
    std::u16string out = m_pattern->replace(text, [this](const text::RegexMatch& m) {
        auto found = m_map.find(plamoLower(m.view()));
        // The regex can match more than plamoLower equates: under Unicode case folding ſ matches
        // s, yet ſ lower-cases to itself. Such a match has no map entry and is put back as it was.
        std::u16string value = found != m_map.end() ? found->second : m.str();
        // Where words run together, a replacement gets spaces so that it does not merge with its
        // neighbours: with KTV mapped to karaoke, "去KTV吧" becomes "去 karaoke 吧".
        return m_spaced ? value : u" " + value + u" ";
    });
    if (m_spaced) return out;
    // Two adjacent replacements leave a double space between them, and one at either end leaves a
    // stray space there. The clean-up covers the whole text, so spaces it already had are
    // collapsed and trimmed too, even when no key matched.
    return text::trim(kSpaces.replace(out, u" "));
}

}  // namespace quillara
