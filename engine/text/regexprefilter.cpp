/*
 * Works out from a pattern's text which UTF-16 units a match can start with, so that a position
 * holding some other unit can be ruled out without running the pattern. The parser reads the
 * pattern once, left to right: alternation() calls sequence(), which calls quantified() and then
 * atom(), and atom() goes back to alternation() for a group. They all advance one shared position
 * and hand a summary of their part up to the caller. Parts that are not worked out exactly are
 * widened to "any unit". For `ab|c?d` the result holds a, c and d.
 */
#include "engine/text/regexprefilter.h"

#include <string>

#include "engine/text/regex.h"
#include "engine/text/regexsyntax.h"
#include "engine/text/text.h"

namespace quillara::text {

namespace {

using namespace regexsyntax;

// A recursive descent over the pattern that keeps, for each part, the set of units it can start
// with and whether it can match the empty text.
class FirstUnits {
public:
    static constexpr std::size_t kBits = kFirstUnitBits;
    using Set = FirstUnitSet;

    // Keeps only a view of the pattern, so the pattern must outlive this object. Parsing starts at
    // m_i = 0 and nothing rewinds it, so run() is good for one call.
    FirstUnits(std::u16string_view p, unsigned options)
        : m_p(p), m_unicode(options & kUnicode), m_ignoreCase(options & kIgnoreCase) {}

    // The filter, or nothing when every unit may start a match.
    std::optional<Set> run() {
        Info all = alternation();
        // m_i stops short of the end at an unmatched `)`. A nullable pattern can match at any
        // position whatever unit stands there, and a full set would rule nothing out, so neither
        // gives a filter.
        if (m_i != m_p.size() || all.any || all.nullable || all.set.all()) return std::nullopt;
        return all.set;
    }

private:
    // What one part of the pattern can start with. When `any` is true the contents of `set` no
    // longer matter and may be incomplete.
    struct Info {
        Set set;
        bool any = false;
        bool nullable = false;
    };

    static Info anyUnit() {
        Info i;
        i.any = true;
        return i;
    }
    // Zero-width parts are nullable with an empty set, so sequence() looks past them to the next
    // item for the starting units.
    static Info zeroWidth() {
        Info i;
        i.nullable = true;
        return i;
    }

    bool more() const { return m_i < m_p.size(); }
    // The character at m_i: a code point in Unicode mode, a single code unit otherwise (where a
    // class holding an emoji holds its two halves).
    char32_t character(std::size_t* units) const {
        if (m_unicode) return codePointAt(m_p, m_i, units);
        *units = 1;
        return m_p[m_i];
    }
    // Gives 0 past the end, so callers can look ahead several units without checking bounds.
    char16_t peek(std::size_t k = 0) const { return m_i + k < m_p.size() ? m_p[m_i + k] : 0; }

    Info alternation() {
        Info out = sequence();
        while (more() && peek() == '|') {
            ++m_i;
            const Info next = sequence();
            out.set |= next.set;
            out.any |= next.any;
            out.nullable |= next.nullable;
        }
        return out;
    }

    // Items add their units only while everything before them can be empty. In `a?bc`, `a?` gives
    // a and stays nullable, b is added and ends that, and c is parsed only to move m_i along. An
    // empty sequence, as in `(|x)`, stays nullable.
    Info sequence() {
        Info out;
        out.nullable = true;
        while (more() && peek() != '|' && peek() != ')') {
            const Info item = quantified();
            if (out.nullable) {
                out.set |= item.set;
                out.any |= item.any;
                out.nullable = item.nullable;
            }
        }
        return out;
    }

    // A `+` leaves the item as it is, since one repetition is still required; only a minimum of
    // zero makes it nullable.
    Info quantified() {
        Info item = atom();
        for (;;) {
            const char16_t q = peek();
            if (q == '*' || q == '?') {
                item.nullable = true;
                ++m_i;
            } else if (q == '+') {
                ++m_i;
            } else if (q == '{' && quantifierBraces()) {
                // quantifierBraces() consumed "{n", "{n,", "{n,m}" and set m_minZero.
                if (m_minZero) item.nullable = true;
            } else {
                break;
            }
            // The lazy mark must be consumed here. In `a+?` the loop would otherwise take the `?`
            // for an optional quantifier and make the item nullable.
            if (peek() == '?') ++m_i;  // lazy
        }
        return item;
    }

    // A "{n}", "{n,}" or "{n,m}" quantifier at m_i: consumes it and records whether n is 0.
    bool quantifierBraces() {
        std::size_t k = m_i + 1;
        std::size_t digits = 0;
        bool zero = true;
        while (k < m_p.size() && m_p[k] >= '0' && m_p[k] <= '9') {
            if (m_p[k] != '0') zero = false;
            ++k;
            ++digits;
        }
        if (digits == 0) return false;
        if (k < m_p.size() && m_p[k] == ',') {
            ++k;
            while (k < m_p.size() && m_p[k] >= '0' && m_p[k] <= '9') ++k;
        }
        if (k >= m_p.size() || m_p[k] != '}') return false;
        m_i = k + 1;
        m_minZero = zero;
        return true;
    }

    Info atom() {
        const char16_t c = peek();
        if (c == '(') {
            ++m_i;
            bool assertion = false;
            if (peek() == '?') {
                if (peek(1) == '=' || peek(1) == '!') {
                    assertion = true;
                    m_i += 2;
                } else if (peek(1) == '<' && (peek(2) == '=' || peek(2) == '!')) {
                    assertion = true;
                    m_i += 3;
                } else if (peek(1) == ':') {
                    m_i += 2;
                } else if (peek(1) == '<') {
                    const std::size_t close = m_p.find('>', m_i);
                    if (close == npos) return fail();
                    m_i = close + 1;
                } else {
                    return fail();
                }
            }
            const Info inner = alternation();
            if (peek() != ')') return fail();
            ++m_i;
            // The body of an assertion is parsed only to get past it. `(?=a)b` therefore gives b,
            // and what the assertion demands does not narrow the set.
            return assertion ? zeroWidth() : inner;
        }
        if (c == '[') return characterClass();
        if (c == '^' || c == '$') {
            ++m_i;
            return zeroWidth();
        }
        if (c == '.') {
            ++m_i;
            // `.` does not match line terminators, but counting it as any unit only makes the
            // filter wider.
            return anyUnit();
        }
        if (c == '\\') return escape(false);
        std::size_t units = 1;
        const char32_t cp = character(&units);
        m_i += units;
        Info out;
        addRange(out, cp, cp);
        return out;
    }

    // Gives up on the pattern. With m_i at the end, more() is false and peek() gives 0, so the
    // enclosing loops stop and an open group fails in turn.
    Info fail() {
        m_i = m_p.size();
        return anyUnit();
    }

    // Collects the members up to the first unescaped `]`. `[]` yields an empty set that is not
    // nullable, as it can match nothing. Members of a negated class are still parsed, because that
    // is how its closing bracket is found.
    Info characterClass() {
        ++m_i;  // [
        const bool negated = peek() == '^';
        if (negated) ++m_i;
        Info out;
        bool haveLow = false;
        char32_t low = 0;
        while (more() && peek() != ']') {
            Info item;
            char32_t single = 0;
            bool isSingle = false;
            if (peek() == '\\') {
                const std::size_t before = m_i;
                item = escape(true);
                // A single escaped character can start or end a range.
                if (!item.any && item.set.count() == 1 && m_lastEscapeChar) {
                    single = *m_lastEscapeChar;
                    isSingle = true;
                }
                (void)before;
            } else {
                std::size_t units = 1;
                single = character(&units);
                m_i += units;
                isSingle = true;
                addRange(item, single, single);
            }
            // Second end of a range: for `[a-f]`, `low` was stored as a on the previous pass, and
            // now a..f is added in one go.
            if (haveLow && isSingle) {
                addRange(out, low, single);
                haveLow = false;
                continue;
            }
            if (haveLow) out.any = true;  // a range ending in a class escape: give up
            haveLow = false;
            // A `-` right before `]` is a literal member, so `[a-]` holds a and the hyphen.
            // Otherwise the low end is held back until its partner has been read.
            if (isSingle && peek() == '-' && peek(1) != ']' && peek(1) != 0) {
                ++m_i;
                low = single;
                haveLow = true;
                continue;
            }
            out.set |= item.set;
            out.any |= item.any;
        }
        if (!more()) return fail();
        ++m_i;  // ]
        if (negated) return anyUnit();
        return out;
    }

    // An escape at m_i (the backslash); m_lastEscapeChar is set when it stands for one character.
    Info escape(bool inClass) {
        // Cleared first, so that an escape for a set of characters, such as `\d`, does not leave
        // the character of an earlier escape behind.
        m_lastEscapeChar.reset();
        ++m_i;
        if (!more()) return fail();
        const char16_t e = m_p[m_i++];
        Info out;
        auto one = [&](char32_t cp) {
            m_lastEscapeChar = cp;
            addRange(out, cp, cp);
            return out;
        };
        switch (e) {
            case 'd':
                addRange(out, '0', '9');
                return out;
            case 'w':
                addRange(out, '0', '9');
                addRange(out, 'A', 'Z');
                addRange(out, 'a', 'z');
                addRange(out, '_', '_');
                return out;
            // Under ignore-case, U+1680 counts as possibly cased in mayHaveCase(), so the whole
            // escape becomes any unit.
            case 's':
                for (char16_t c :
                     std::u16string_view(u"\t\n\v\f\r \u00A0\u1680\u2028\u2029\u202F\u205F\u3000\uFEFF"))
                    addRange(out, c, c);
                addRange(out, 0x2000, 0x200A);
                return out;
            case 'b':
                // Inside a class `\b` is the backspace character; outside it is a word boundary
                // and takes up no text.
                if (inClass) return one(0x08);
                return zeroWidth();
            case 'B':
                return zeroWidth();
            case 'n':
                return one('\n');
            case 'r':
                return one('\r');
            case 't':
                return one('\t');
            case 'v':
                return one(0x0B);
            case 'f':
                return one(0x0C);
            case '0':
                return one(0);
            case 'c': {
                unsigned control = 0;
                if (!readControlEscape(m_p, m_i, &control)) return anyUnit();
                ++m_i;
                return one(control);
            }
            case 'x': {
                unsigned value = 0;
                // Without two hex digits this is a literal x. m_i still stands just after it, so
                // what follows is parsed as ordinary pattern text.
                if (!readHexEscape(m_p, m_i, &value)) return one('x');
                m_i += 2;
                return one(value);
            }
            case 'u': {
                const UnicodeEscape u = readUnicodeEscape(m_p, m_i, m_unicode);
                if (u.kind == UnicodeEscape::kLiteralU) return one('u');
                if (u.kind == UnicodeEscape::kMalformed) return fail();
                m_i = u.end;
                return one(u.value);
            }
            case 'k':
                if (peek() == '<') {
                    const std::size_t close = m_p.find('>', m_i);
                    if (close == npos) return fail();
                    m_i = close + 1;
                    // The text captured by a group is not tracked, so a reference may start with
                    // any unit and may also be empty.
                    Info ref = anyUnit();
                    ref.nullable = true;
                    return ref;
                }
                return one('k');
            case 'p':
            case 'P':
                // Property tables are not consulted, so a property counts as any unit. Outside
                // Unicode mode `\p` is just the letter p, and the brace after it is read as
                // ordinary text.
                if (m_unicode && peek() == '{') {
                    const std::size_t close = m_p.find('}', m_i);
                    if (close == npos) return fail();
                    m_i = close + 1;
                    return anyUnit();
                }
                return one(e);
            case 'D':
            case 'W':
            case 'S':
                return anyUnit();
            default:
                break;
        }
        if (e >= '1' && e <= '9') {
            while (more() && peek() >= '0' && peek() <= '9') ++m_i;
            Info ref = anyUnit();  // a back-reference: the group's text, possibly empty
            ref.nullable = true;
            return ref;
        }
        // An identity escape; a surrogate pair after the backslash is one character.
        --m_i;
        std::size_t units = 1;
        const char32_t cp = character(&units);
        m_i += units;
        return one(cp);
    }

    // Adds the first units of the characters first..last.
    void addRange(Info& out, char32_t first, char32_t last) {
        if (m_ignoreCase) {
            // Case variants: ASCII letters pair up (with U+017F and U+212A, which fold onto s
            // and k); any other cased script is left unfiltered.
            for (char32_t c = first; c <= last && c < 0x80; ++c) {
                if (isAsciiLetter(static_cast<char16_t>(c))) {
                    set(out, c | 0x20);
                    set(out, c & ~0x20u);
                    if ((c | 0x20) == 's') set(out, 0x017F);
                    if ((c | 0x20) == 'k') set(out, 0x212A);
                }
            }
            if (last >= 0x80 && mayHaveCase(first, last)) {
                out.any = true;
                return;
            }
        }
        // kBits consecutive values would fill every bit. A reversed range such as z..a also ends
        // here, because the unsigned subtraction wraps to a huge number.
        if (last - first >= kBits) {
            out.any = true;
            return;
        }
        for (char32_t c = first; c <= last; ++c) {
            // Beyond the BMP the first unit is the high surrogate: U+1F600 gives 0xD800 + (0xF600
            // >> 10) = 0xD83D.
            if (c > 0xFFFF) {
                set(out, 0xD800 + ((c - 0x10000) >> 10));
            } else {
                set(out, c);
            }
        }
    }

    // True unless first..last lies in scripts without case (CJK, kana, Hangul and the like).
    static bool mayHaveCase(char32_t first, char32_t last) {
        struct Span {
            char32_t a, b;
        };
        static constexpr Span kCaseless[] = {{0x2E80, 0x9FFF}, {0xAC00, 0xD7A3}, {0x1100, 0x11FF},
                                             {0xFF61, 0xFFDC}, {0x3130, 0x318F}, {0x1F000, 0x1FAFF}};
        for (const auto& s : kCaseless)
            if (first >= s.a && last <= s.b) return false;
        return !(last < 0xC0);
    }

    // Units that differ by a multiple of kBits share a bit. A set bit therefore means "may start a
    // match", and code testing the set must reduce its unit the same way.
    static void set(Info& out, char32_t unit) { out.set.set(unit % kBits); }

    std::u16string_view m_p;
    bool m_unicode;
    bool m_ignoreCase;
    std::size_t m_i = 0;
    // Meaningful only right after quantifierBraces() has returned true.
    bool m_minZero = false;
    std::optional<char32_t> m_lastEscapeChar;
};

}  // namespace

std::optional<FirstUnitSet> firstUnits(std::u16string_view pattern, unsigned options) {
    return FirstUnits(pattern, options).run();
}

}  // namespace quillara::text
