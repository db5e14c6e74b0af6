/*
 * Turns an ECMAScript pattern into PCRE2 syntax in one pass from left to right. A Translator keeps
 * a cursor into the pattern, an output buffer and the state of the current character class; run()
 * looks at the unit under the cursor and passes it to the handler for escapes, for class content
 * or for the rest. A handler appends the PCRE2 spelling and moves the cursor past what it has
 * read. What both syntaxes read alike is copied, and what they read differently is written out,
 * mostly as explicit character lists. Syntax that cannot be carried over ends the pass with
 * std::invalid_argument.
 */
#include "engine/text/regexrewrite.h"

#include <stdexcept>

#include "engine/text/regex.h"
#include "engine/text/regexsyntax.h"
#include "engine/text/text.h"

namespace quillara::text {

namespace {

using namespace regexsyntax;

// ECMAScript's \s: WhiteSpace (TAB, VT, FF, SP, NBSP, ZWNBSP, the Zs category) and
// LineTerminator (LF, CR, LS, PS). Not U+0085, which ECMAScript does not count.
constexpr std::u16string_view kSpaceItems =
    u"\\t\\n\\u000B\\f\\r\\u0020\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000\\uFEFF";
// Its complement as class items, for \S inside a class (code units / code points).
constexpr std::u16string_view kNonSpaceItems =
    u"\\u0000-\\u0008\\u000E-\\u001F\\u0021-\\u009F\\u00A1-\\u167F\\u1681-\\u1FFF\\u200B-\\u2027"
    u"\\u202A-\\u202E\\u2030-\\u205E\\u2060-\\u2FFF\\u3001-\\uFEFE\\uFF00-\\uFFFF";
// Added to the complement lists in Unicode mode only: without it a pattern works on code units,
// which end at U+FFFF.
constexpr std::u16string_view kAstral = u"\\u{10000}-\\u{10FFFF}";
constexpr std::u16string_view kWordItems = u"0-9A-Z_a-z";
// The gaps between the word characters, up to U+FFFF. The ranges stop at U+005E and resume at
// U+0060 to leave out the underscore, U+005F.
constexpr std::u16string_view kNonWordItems =
    u"\\u0000-\\u002F\\u003A-\\u0040\\u005B-\\u005E\\u0060\\u007B-\\uFFFF";
constexpr std::u16string_view kDigitItems = u"0-9";
constexpr std::u16string_view kNonDigitItems = u"\\u0000-\\u002F\\u003A-\\uFFFF";
// Kept without brackets so that each use can add its own: negated for the dot, plain inside the
// look-arounds for ^ and $.
constexpr std::u16string_view kLineEnds = u"\\n\\r\\u2028\\u2029";

std::u16string hex4(unsigned v) {
    static const char16_t* digits = u"0123456789ABCDEF";
    std::u16string out = u"\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(digits[(v >> shift) & 0xF]);
    return out;
}

// Digits come out lowest first and are put in front of the earlier ones. The do-while makes sure
// that zero still gets one digit.
std::u16string hexBraced(unsigned v) {
    static const char16_t* digits = u"0123456789ABCDEF";
    std::u16string h;
    do {
        h.insert(h.begin(), digits[v & 0xF]);
        v >>= 4;
    } while (v);
    return u"\\u{" + h + u"}";
}

std::string utf8(std::u16string_view s) {
    return toUtf8(s);
}

// Rewrites an ECMAScript pattern into a PCRE2 pattern with the same meaning under the compile

// options below. Throws std::invalid_argument for syntax the layer cannot carry over.
class Translator {
public:
    Translator(std::u16string_view p, unsigned options)
        : m_p(p),
          m_unicode(options & kUnicode),
          m_multiline(options & kMultiline),
          m_ignoreCase(options & kIgnoreCase) {}

    // The loop ends only because each handler moves m_i by at least one unit. The backslash is
    // tested before the class state, since escape() serves both inside and outside a class.
    std::u16string run() {
        m_out.reserve(m_p.size() * 2);
        while (m_i < m_p.size()) {
            const char16_t c = m_p[m_i];
            if (c == '\\') {
                escape();
            } else if (m_inClass) {
                classChar(c);
            } else {
                outsideChar(c);
            }
        }
        // Moves the buffer out of the member, so an object is good for one run.
        return std::move(m_out);
    }

private:
    void outsideChar(char16_t c) {
        ++m_i;
        switch (c) {
            case '[':
                m_inClass = true;
                m_out.push_back('[');
                // The negation mark is taken here together with the bracket, so classChar() sees
                // only the content of the class.
                if (m_i < m_p.size() && m_p[m_i] == '^') {
                    m_out.push_back('^');
                    ++m_i;
                }
                return;
            // ECMAScript's dot leaves out exactly these four characters, while PCRE2's dot follows
            // its newline setting; the written-out class does not depend on that setting.
            case '.':
                m_out += u"[^";
                m_out += kLineEnds;
                m_out += u"]";
                return;
            case '^':
                // The plain ^ covers the start of the text, where the look-behind has nothing to
                // look at. In "a\r\nb" the whole matches at 0, 2 and 3, so also between CR and LF,
                // as in ECMAScript.
                if (m_multiline) {
                    m_out += u"(?:^|(?<=[";
                    m_out += kLineEnds;
                    m_out += u"]))";
                } else {
                    m_out.push_back('^');
                }
                return;
            case '$':
                if (m_multiline) {
                    // \z is needed beside the look-ahead, which cannot succeed at the end of the
                    // text because no character follows.
                    m_out += u"(?=[";
                    m_out += kLineEnds;
                    m_out += u"]|\\z)";
                } else {
                    m_out.push_back('$');  // PCRE2_DOLLAR_ENDONLY: the very end only
                }
                return;
            default:
                m_out.push_back(c);
        }
    }

    void classChar(char16_t c) {
        ++m_i;
        // Read and cleared before the switch, so that the flag speaks only of the item directly
        // before this unit.
        const bool afterClassEscape = m_lastWasClassEscape;
        m_lastWasClassEscape = false;
        switch (c) {
            case ']':
                m_inClass = false;
                m_out.push_back(']');
                return;
            case '[':
                // A literal in ECMAScript; PCRE2 would read "[:" as the start of a POSIX class.
                m_out += u"\\[";
                return;
            case '-':
                // ECMAScript reads a '-' next to a class escape (\d, \s, \p{…}) as a literal;
                // PCRE2 rejects such a range.
                if (afterClassEscape || nextIsClassEscape()) {
                    // [\d-x] gets here through the flag and [a-\d] through the look-ahead; the
                    // second comes out as [a\-\d].
                    m_out += u"\\-";
                    return;
                }
                m_out.push_back('-');
                return;
            default:
                m_out.push_back(c);
        }
    }

    // Called once the '-' has been consumed, so m_i is already at the unit after it.
    bool nextIsClassEscape() const {
        return m_i + 1 < m_p.size() && m_p[m_i] == '\\' && isClassEscape(m_p[m_i + 1], m_unicode);
    }

    // Takes two spellings because a bracketed set or a group cannot be nested in a class: inside,
    // only the bare items fit.
    void emitClassEscape(std::u16string_view inClass, std::u16string_view outside) {
        m_out += m_inClass ? inClass : outside;
        if (m_inClass) m_lastWasClassEscape = true;
    }

    void escape() {
        // Remembers where the backslash stands, for the escapes that are copied from the source
        // text further down.
        const std::size_t start = m_i;
        ++m_i;  // the backslash
        if (m_i >= m_p.size()) throw std::invalid_argument("\\ at end of pattern");
        const char16_t e = m_p[m_i++];
        // In [\d\n-x] the \n separates \d from the '-', which is then an ordinary range sign.
        // Class escapes set the flag again when they are emitted.
        m_lastWasClassEscape = false;
        switch (e) {
            case 's': {
                std::u16string outside = u"[";
                outside += kSpaceItems;
                outside += u"]";
                emitClassEscape(kSpaceItems, outside);
                return;
            }
            case 'S': {
                // A class cannot hold a nested [^…], so the complement is listed as ranges here,
                // while outside a class negating the space list is enough.
                std::u16string inClass(kNonSpaceItems);
                if (m_unicode) inClass += kAstral;
                std::u16string outside = u"[^";
                outside += kSpaceItems;
                outside += u"]";
                emitClassEscape(inClass, outside);
                return;
            }
            case 'd':
            case 'D':
            case 'w':
            case 'W': {
                // Under ignore-case the escapes are written out as ASCII classes: PCRE2 then
                // extends \w to U+017F and U+212A as ECMAScript's case folding does, and (with
                // PCRE2_UCP, needed for non-ASCII case folding without UTF) keeps \d ASCII.
                if (m_ignoreCase) {
                    const bool word = e == 'w' || e == 'W';
                    const bool negated = e == 'D' || e == 'W';
                    const std::u16string_view items = word ? kWordItems : kDigitItems;
                    std::u16string outside = negated ? u"[^" : u"[";
                    outside += items;
                    outside += u"]";
                    // Turns case folding off for this class alone, which keeps U+017F and U+212A
                    // out. Nothing is lost, as the items list both letter cases.
                    if (word && !m_unicode) outside = u"(?-i:" + outside + u")";
                    if (m_inClass && negated) {
                        std::u16string inClass(word ? kNonWordItems : kNonDigitItems);
                        if (m_unicode) inClass += kAstral;
                        emitClassEscape(inClass, outside);
                    } else
                        emitClassEscape(items, outside);
                    return;
                }
                const std::u16string esc{u'\\', e};
                emitClassEscape(esc, esc);
                return;
            }
            case 'v':  // ECMAScript: VT only (PCRE2's \v is all vertical space)
                m_out += u"\\u000B";
                return;
            case 'b':
            case 'B':
                if (m_ignoreCase && !m_inClass) {
                    // ECMAScript's non-Unicode ignore-case does not fold U+017F and U+212A onto
                    // s and k, so there the word test stays case-sensitive.
                    std::u16string w = u"[" + std::u16string(kWordItems) + u"]";
                    if (!m_unicode) w = u"(?-i:" + w + u")";
                    // A boundary has a word character on exactly one side. The negative
                    // look-arounds also hold at the ends of the text, so "cat" has boundaries at 0
                    // and 3.
                    const std::u16string boundary =
                        u"(?:(?<=" + w + u")(?!" + w + u")|(?<!" + w + u")(?=" + w + u"))";
                    const std::u16string inside =
                        u"(?:(?<=" + w + u")(?=" + w + u")|(?<!" + w + u")(?!" + w + u"))";
                    m_out += e == 'b' ? boundary : inside;
                    return;
                }
                // Inside a class \b is a backspace in both syntaxes, so it is copied as it stands.
                m_out.push_back('\\');
                m_out.push_back(e);
                return;
            case 'f':
            case 'n':
            case 'r':
            case 't':
                m_out.push_back('\\');
                m_out.push_back(e);
                return;
            case 'c': {
                unsigned control = 0;
                if (readControlEscape(m_p, m_i, &control)) {
                    m_out += hex4(control);
                    ++m_i;
                } else {
                    m_out += u"\\\\c";  // ECMAScript reads a lone \c as a backslash and "c"
                }
                return;
            }
            case '0':
                // \0 is NUL only when no digit follows. With one, both modes refuse the pattern
                // and only the message differs.
                if (m_i < m_p.size() && isDigit(m_p[m_i]) && m_unicode)
                    throw std::invalid_argument("octal escape");
                if (m_i < m_p.size() && isDigit(m_p[m_i]))
                    throw std::invalid_argument("octal escapes are not supported");
                m_out += u"\\u0000";
                return;
            case 'x': {
                unsigned value = 0;
                if (readHexEscape(m_p, m_i, &value)) {
                    m_out += hex4(value);
                    m_i += 2;
                } else {
                    literal(u'x');
                }
                return;
            }
            case 'u':
                unicodeEscape();
                return;
            case 'p':
            case 'P':
                if (m_unicode) {
                    property(e);
                    // property() writes straight to the output without emitClassEscape(), so the
                    // flag for a following '-' has to be set here.
                    if (m_inClass) m_lastWasClassEscape = true;
                } else {
                    literal(e);
                }
                return;
            case 'k':
                if (m_i < m_p.size() && m_p[m_i] == '<') {
                    const std::size_t close = m_p.find('>', m_i);
                    if (close == npos) throw std::invalid_argument("unterminated \\k<name>");
                    // Copied from the backslash through the '>', as PCRE2 reads this form of named
                    // reference in the same way.
                    m_out += m_p.substr(start, close + 1 - start);
                    m_i = close + 1;
                } else {
                    literal(u'k');
                }
                return;
            default:
                break;
        }
        if (isDigit(e)) {  // back-reference \1 … \99
            std::size_t end = m_i;
            while (end < m_p.size() && isDigit(m_p[end])) ++end;
            // The digit is 1 to 9 here, since \0 has returned above. PCRE2 can read a bare \12 as
            // an octal code; \g{12} can only be a reference.
            if (m_inClass) throw std::invalid_argument("back-reference inside a character class");
            m_out += u"\\g{";
            m_out += m_p.substr(start + 1, end - start - 1);
            m_out += u"}";
            m_i = end;
            return;
        }
        // Identity escape: the character itself.
        literal(e);
    }

    // A character that stands for itself, written so that PCRE2 reads it literally too.
    void literal(char16_t c) {
        // Letters and digits stay bare because a backslash could turn them into an escape. Other
        // ASCII characters get one, which strips a special meaning such as that of '*' or ']'.
        if (isAsciiAlnum(c)) {
            m_out.push_back(c);
        } else if (c < 0x80) {
            m_out.push_back('\\');
            m_out.push_back(c);
        } else {
            m_out.push_back(c);
        }
    }

    void unicodeEscape() {
        const UnicodeEscape u = readUnicodeEscape(m_p, m_i, m_unicode);
        switch (u.kind) {
            case UnicodeEscape::kLiteralU:
                literal(u'u');
                return;
            case UnicodeEscape::kMalformed:
            case UnicodeEscape::kLoneSurrogate:
                throw std::invalid_argument(u.error);
            case UnicodeEscape::kValue:
                m_out += u.wide ? hexBraced(u.value) : hex4(u.value);
                m_i = u.end;
                return;
        }
    }

    // \p{Name}, \p{Name=Value}: ECMAScript's property names in PCRE2's spelling. A bare script
    // name in PCRE2 means Script_Extensions; ECMAScript's Script= is PCRE2's sc:.
    void property(char16_t e) {
        if (m_i >= m_p.size() || m_p[m_i] != '{') throw std::invalid_argument("\\p needs {…}");
        const std::size_t close = m_p.find('}', m_i);
        if (close == npos) throw std::invalid_argument("unterminated \\p{…}");
        std::u16string_view body = m_p.substr(m_i + 1, close - m_i - 1);
        // The cursor moves past the closing brace before the name is looked at, as body already
        // holds the text between the braces.
        m_i = close + 1;
        std::u16string name;
        const std::size_t eq = body.find('=');
        if (eq == npos) {
            name = body;
        } else {
            const std::u16string_view key = body.substr(0, eq), value = body.substr(eq + 1);
            if (key == u"General_Category" || key == u"gc") {
                name = value;
            } else if (key == u"Script" || key == u"sc") {
                name = u"sc:" + std::u16string(value);
            } else if (key == u"Script_Extensions" || key == u"scx") {
                name = u"scx:" + std::u16string(value);
            } else {
                throw std::invalid_argument("unknown property " + utf8(key));
            }
        }
        // Tested after the key has been resolved, so \p{gc=Lu} is refused just like \p{Lu}.
        if (m_ignoreCase && (name == u"Lu" || name == u"Ll" || name == u"Lt" || name == u"Uppercase_Letter" ||
                             name == u"Lowercase_Letter" || name == u"Titlecase_Letter"))
            throw std::invalid_argument("\\p{" + utf8(name) + "} under ignore-case is not supported");
        m_out.push_back('\\');
        // Writes back the p or P that was read, which keeps the negation of \P.
        m_out.push_back(e);
        m_out.push_back('{');
        m_out += name;
        m_out.push_back('}');
    }

    // A view, not a copy: the caller's pattern has to stay alive until run() returns.
    std::u16string_view m_p;
    bool m_unicode;
    bool m_multiline;
    bool m_ignoreCase;
    // Index of the next unit not yet read.
    std::size_t m_i = 0;
    bool m_inClass = false;
    bool m_lastWasClassEscape = false;
    std::u16string m_out;
};

}  // namespace

std::u16string rewritePattern(std::u16string_view pattern, unsigned options) {
    return Translator(pattern, options).run();
}

}  // namespace quillara::text
