#include "text/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <bitset>
#include <mutex>
#include <stdexcept>
#ifdef _WIN32
#include <pthread.h>
#endif

#include "text/text.h"

namespace quillara::text {

namespace {

// Backtracking budget of one search. Rule patterns need a few thousand steps on real text; a
// pattern that needs more than this on some input is treated as "no match" for that input.
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 10'000;
constexpr std::size_t kJitStackMax = 1 << 20;
// Patterns whose matches can start with at most this many (folded) code units are tried unit by
// unit with an anchored search.
constexpr std::size_t kSparseFirstUnits = 64;
constexpr int kAnchoredTries = 4;

constexpr std::size_t npos = std::u16string::npos;

// ECMAScript's \s: WhiteSpace (TAB, VT, FF, SP, NBSP, ZWNBSP, the Zs category) and
// LineTerminator (LF, CR, LS, PS). Not U+0085, which ECMAScript does not count.
constexpr std::u16string_view kSpaceItems =
    u"\\t\\n\\u000B\\f\\r\\u0020\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000\\uFEFF";
// Its complement as class items, for \S inside a class (code units / code points).
constexpr std::u16string_view kNonSpaceItems =
    u"\\u0000-\\u0008\\u000E-\\u001F\\u0021-\\u009F\\u00A1-\\u167F\\u1681-\\u1FFF\\u200B-\\u2027"
    u"\\u202A-\\u202E\\u2030-\\u205E\\u2060-\\u2FFF\\u3001-\\uFEFE\\uFF00-\\uFFFF";
constexpr std::u16string_view kAstral = u"\\u{10000}-\\u{10FFFF}";
constexpr std::u16string_view kWordItems = u"0-9A-Z_a-z";
constexpr std::u16string_view kNonWordItems =
    u"\\u0000-\\u002F\\u003A-\\u0040\\u005B-\\u005E\\u0060\\u007B-\\uFFFF";
constexpr std::u16string_view kDigitItems = u"0-9";
constexpr std::u16string_view kNonDigitItems = u"\\u0000-\\u002F\\u003A-\\uFFFF";
constexpr std::u16string_view kLineEnds = u"\\n\\r\\u2028\\u2029";

bool isHex(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isDigit(char16_t c) {
    return c >= '0' && c <= '9';
}
bool isAsciiLetter(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiAlnum(char16_t c) {
    return isAsciiLetter(c) || isDigit(c);
}

unsigned hexValue(std::u16string_view s) {
    unsigned v = 0;
    for (char16_t c : s) v = v * 16 + (isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    return v;
}

bool isHexRun(std::u16string_view p, std::size_t at, std::size_t n) {
    if (at + n > p.size()) return false;
    for (std::size_t k = 0; k < n; ++k)
        if (!isHex(p[at + k])) return false;
    return true;
}

std::u16string hex4(unsigned v) {
    static const char16_t* digits = u"0123456789ABCDEF";
    std::u16string out = u"\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(digits[(v >> shift) & 0xF]);
    return out;
}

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
        return std::move(m_out);
    }

private:
    void outsideChar(char16_t c) {
        ++m_i;
        switch (c) {
            case '[':
                m_inClass = true;
                m_out.push_back('[');
                if (m_i < m_p.size() && m_p[m_i] == '^') {
                    m_out.push_back('^');
                    ++m_i;
                }
                return;
            case '.':
                m_out += u"[^";
                m_out += kLineEnds;
                m_out += u"]";
                return;
            case '^':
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
                    m_out += u"\\-";
                    return;
                }
                m_out.push_back('-');
                return;
            default:
                m_out.push_back(c);
        }
    }

    bool nextIsClassEscape() const {
        if (m_i + 1 >= m_p.size() || m_p[m_i] != '\\') return false;
        const char16_t e = m_p[m_i + 1];
        return e == 'd' || e == 'D' || e == 'w' || e == 'W' || e == 's' || e == 'S' ||
               (m_unicode && (e == 'p' || e == 'P'));
    }

    void emitClassEscape(std::u16string_view inClass, std::u16string_view outside) {
        m_out += m_inClass ? inClass : outside;
        if (m_inClass) m_lastWasClassEscape = true;
    }

    void escape() {
        const std::size_t start = m_i;
        ++m_i;  // the backslash
        if (m_i >= m_p.size()) throw std::invalid_argument("\\ at end of pattern");
        const char16_t e = m_p[m_i++];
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
                    const std::u16string boundary =
                        u"(?:(?<=" + w + u")(?!" + w + u")|(?<!" + w + u")(?=" + w + u"))";
                    const std::u16string inside =
                        u"(?:(?<=" + w + u")(?=" + w + u")|(?<!" + w + u")(?!" + w + u"))";
                    m_out += e == 'b' ? boundary : inside;
                    return;
                }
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
            case 'c':
                if (m_i < m_p.size() && isAsciiLetter(m_p[m_i])) {
                    m_out += hex4(m_p[m_i++] % 32);
                } else {
                    m_out += u"\\\\c";  // ECMAScript reads a lone \c as a backslash and "c"
                }
                return;
            case '0':
                if (m_i < m_p.size() && isDigit(m_p[m_i]) && m_unicode)
                    throw std::invalid_argument("octal escape");
                if (m_i < m_p.size() && isDigit(m_p[m_i]))
                    throw std::invalid_argument("octal escapes are not supported");
                m_out += u"\\u0000";
                return;
            case 'x':
                if (isHexRun(m_p, m_i, 2)) {
                    m_out += hex4(hexValue(m_p.substr(m_i, 2)));
                    m_i += 2;
                } else {
                    literal(u'x');
                }
                return;
            case 'u':
                unicodeEscape();
                return;
            case 'p':
            case 'P':
                if (m_unicode) {
                    property(e);
                    if (m_inClass) m_lastWasClassEscape = true;
                } else {
                    literal(e);
                }
                return;
            case 'k':
                if (m_i < m_p.size() && m_p[m_i] == '<') {
                    const std::size_t close = m_p.find('>', m_i);
                    if (close == npos) throw std::invalid_argument("unterminated \\k<name>");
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
        if (m_unicode && m_i < m_p.size() && m_p[m_i] == '{') {
            const std::size_t close = m_p.find('}', m_i);
            if (close == npos || close == m_i + 1 || !isHexRun(m_p, m_i + 1, close - m_i - 1))
                throw std::invalid_argument("bad \\u{…} escape");
            const unsigned v = hexValue(m_p.substr(m_i + 1, close - m_i - 1));
            if (v > 0x10FFFF) throw std::invalid_argument("\\u{…} above U+10FFFF");
            m_out += hexBraced(v);
            m_i = close + 1;
            return;
        }
        if (!isHexRun(m_p, m_i, 4)) {
            if (m_unicode) throw std::invalid_argument("bad \\u escape");
            literal(u'u');
            return;
        }
        unsigned v = hexValue(m_p.substr(m_i, 4));
        m_i += 4;
        if (m_unicode && v >= 0xD800 && v <= 0xDBFF && m_i + 6 <= m_p.size() && m_p[m_i] == '\\' &&
            m_p[m_i + 1] == 'u' && isHexRun(m_p, m_i + 2, 4)) {
            const unsigned lo = hexValue(m_p.substr(m_i + 2, 4));
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                m_i += 6;
                m_out += hexBraced(0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00));
                return;
            }
        }
        if (m_unicode && v >= 0xD800 && v <= 0xDFFF)
            throw std::invalid_argument("a lone surrogate escape never matches well-formed text");
        m_out += hex4(v);
    }

    // \p{Name}, \p{Name=Value}: ECMAScript's property names in PCRE2's spelling. A bare script
    // name in PCRE2 means Script_Extensions; ECMAScript's Script= is PCRE2's sc:.
    void property(char16_t e) {
        if (m_i >= m_p.size() || m_p[m_i] != '{') throw std::invalid_argument("\\p needs {…}");
        const std::size_t close = m_p.find('}', m_i);
        if (close == npos) throw std::invalid_argument("unterminated \\p{…}");
        std::u16string_view body = m_p.substr(m_i + 1, close - m_i - 1);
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
        if (m_ignoreCase && (name == u"Lu" || name == u"Ll" || name == u"Lt" || name == u"Uppercase_Letter" ||
                             name == u"Lowercase_Letter" || name == u"Titlecase_Letter"))
            throw std::invalid_argument("\\p{" + utf8(name) + "} under ignore-case is not supported");
        m_out.push_back('\\');
        m_out.push_back(e);
        m_out.push_back('{');
        m_out += name;
        m_out.push_back('}');
    }

    std::u16string_view m_p;
    bool m_unicode;
    bool m_multiline;
    bool m_ignoreCase;
    std::size_t m_i = 0;
    bool m_inClass = false;
    bool m_lastWasClassEscape = false;
    std::u16string m_out;
};

// Per-thread match state: PCRE2 match data, match context and JIT stack must not be shared
// between threads that match at the same time.
struct MatchState {
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* jitStack = nullptr;
    pcre2_match_data* data = nullptr;
    uint32_t pairs = 0;

    MatchState() {
        context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context, kMatchLimit);
        pcre2_set_depth_limit(context, kDepthLimit);
        jitStack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
        if (jitStack) pcre2_jit_stack_assign(context, nullptr, jitStack);
    }
    ~MatchState() {
        if (data) pcre2_match_data_free(data);
        if (jitStack) pcre2_jit_stack_free(jitStack);
        pcre2_match_context_free(context);
    }
    pcre2_match_data* dataFor(uint32_t needPairs) {
        if (needPairs > pairs) {
            if (data) pcre2_match_data_free(data);
            pairs = std::max<uint32_t>(needPairs, 16);
            data = pcre2_match_data_create(pairs, nullptr);
        }
        return data;
    }
};

#ifdef _WIN32
// MinGW runs a thread_local object's destructor after the thread's storage for it has been freed,
// so ~MatchState would read freed memory (and jump through a freed function pointer inside
// pcre2_match_context_free) whenever a thread that matched ends. There the state lives on the
// heap instead, and a thread key's destructor frees it while it is still intact.
MatchState& matchState() {
    static const pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, [](void* state) { delete static_cast<MatchState*>(state); });
        return k;
    }();
    auto* state = static_cast<MatchState*>(pthread_getspecific(key));
    if (!state) {
        state = new MatchState;
        pthread_setspecific(key, state);
    }
    return *state;
}
#else
MatchState& matchState() {
    thread_local MatchState state;
    return state;
}
#endif

// The code units a match can start with, read from the ECMAScript pattern: a search skips ahead to
// the next such unit before it asks PCRE2, whose own start-up optimisation in 16-bit mode covers
// only units below 256 (so a pattern that starts with Hangul or kana would otherwise be tried at
// every position). The reading is conservative: anything it does not understand counts as "any
// unit", and a pattern that can match the empty text gets no filter.
class FirstUnits {
public:
    static constexpr std::size_t kBits = 4096;  // units are folded onto unit mod 4096
    using Set = std::bitset<kBits>;

    FirstUnits(std::u16string_view p, unsigned options)
        : m_p(p), m_unicode(options & kUnicode), m_ignoreCase(options & kIgnoreCase) {}

    // The filter, or nothing when every unit may start a match.
    std::optional<Set> run() {
        Info all = alternation();
        if (m_i != m_p.size() || all.any || all.nullable || all.set.all()) return std::nullopt;
        return all.set;
    }

private:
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
            return assertion ? zeroWidth() : inner;
        }
        if (c == '[') return characterClass();
        if (c == '^' || c == '$') {
            ++m_i;
            return zeroWidth();
        }
        if (c == '.') {
            ++m_i;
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

    Info fail() {
        m_i = m_p.size();
        return anyUnit();
    }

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
            if (haveLow && isSingle) {
                addRange(out, low, single);
                haveLow = false;
                continue;
            }
            if (haveLow) out.any = true;  // a range ending in a class escape: give up
            haveLow = false;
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
            case 's':
                for (char16_t c :
                     std::u16string_view(u"\t\n\v\f\r \u00A0\u1680\u2028\u2029\u202F\u205F\u3000\uFEFF"))
                    addRange(out, c, c);
                addRange(out, 0x2000, 0x200A);
                return out;
            case 'b':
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
            case 'c':
                if (more() && isAsciiLetter(peek())) return one(m_p[m_i++] % 32);
                return anyUnit();
            case 'x':
                if (isHexRun(m_p, m_i, 2)) {
                    m_i += 2;
                    return one(hexValue(m_p.substr(m_i - 2, 2)));
                }
                return one('x');
            case 'u': {
                if (m_unicode && peek() == '{') {
                    const std::size_t close = m_p.find('}', m_i);
                    if (close == npos || !isHexRun(m_p, m_i + 1, close - m_i - 1)) return fail();
                    const unsigned v = hexValue(m_p.substr(m_i + 1, close - m_i - 1));
                    m_i = close + 1;
                    return one(v);
                }
                if (!isHexRun(m_p, m_i, 4)) return one('u');
                unsigned v = hexValue(m_p.substr(m_i, 4));
                m_i += 4;
                if (m_unicode && v >= 0xD800 && v <= 0xDBFF && peek() == '\\' && peek(1) == 'u' &&
                    isHexRun(m_p, m_i + 2, 4)) {
                    const unsigned lo = hexValue(m_p.substr(m_i + 2, 4));
                    if (lo >= 0xDC00 && lo <= 0xDFFF) {
                        m_i += 6;
                        v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
                    }
                }
                return one(v);
            }
            case 'k':
                if (peek() == '<') {
                    const std::size_t close = m_p.find('>', m_i);
                    if (close == npos) return fail();
                    m_i = close + 1;
                    Info ref = anyUnit();
                    ref.nullable = true;
                    return ref;
                }
                return one('k');
            case 'p':
            case 'P':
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
        if (last - first >= kBits) {
            out.any = true;
            return;
        }
        for (char32_t c = first; c <= last; ++c) {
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

    static void set(Info& out, char32_t unit) { out.set.set(unit % kBits); }

    std::u16string_view m_p;
    bool m_unicode;
    bool m_ignoreCase;
    std::size_t m_i = 0;
    bool m_minZero = false;
    std::optional<char32_t> m_lastEscapeChar;
};

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::vector<const Pattern*>& registry() {
    static std::vector<const Pattern*> all;
    return all;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

RegexMatch::RegexMatch(std::u16string_view subject, std::vector<std::size_t> offsets)
    : m_subject(subject), m_offsets(std::move(offsets)) {}

std::size_t RegexMatch::position(int g) const {
    const std::size_t k = static_cast<std::size_t>(g) * 2;
    return g >= 0 && k < m_offsets.size() ? m_offsets[k] : npos;
}
std::size_t RegexMatch::end(int g) const {
    const std::size_t k = static_cast<std::size_t>(g) * 2 + 1;
    return g >= 0 && k < m_offsets.size() ? m_offsets[k] : npos;
}
std::size_t RegexMatch::length(int g) const {
    return matched(g) ? end(g) - position(g) : 0;
}
bool RegexMatch::matched(int g) const {
    return position(g) != npos;
}
std::u16string_view RegexMatch::view(int g) const {
    return matched(g) ? m_subject.substr(position(g), end(g) - position(g)) : std::u16string_view();
}
std::u16string RegexMatch::str(int g) const {
    return std::u16string(view(g));
}
int RegexMatch::groupCount() const {
    return static_cast<int>(m_offsets.size() / 2) - 1;
}

// ---------------------------------------------------------------------------------------------

struct Regex::Impl {
    std::u16string source;
    unsigned options;
    std::once_flag once;
    pcre2_code* code = nullptr;
    // The same pattern compiled anchored, for patterns that few code units can start: then each
    // such unit is tried on its own, which beats PCRE2's scan through every position.
    pcre2_code* anchored = nullptr;
    bool anchoredJit = false;
    uint32_t requiredUnit = 0;  // 0: none known
    uint32_t pairs = 0;         // capture groups + 1
    bool jit = false;
    std::optional<FirstUnits::Set> firstUnits;  // none: a match may start anywhere
    std::string error;

    ~Impl() {
        if (code) pcre2_code_free(code);
        if (anchored) pcre2_code_free(anchored);
    }

    void compile() {
        std::u16string translated;
        try {
            translated = Translator(source, options).run();
        } catch (const std::exception& e) {
            error = "pattern /" + utf8(source) + "/: " + e.what();
            return;
        }
        uint32_t flags =
            PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_NEVER_BACKSLASH_C;
        if (options & kUnicode) flags |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
        if (options & kIgnoreCase) flags |= PCRE2_CASELESS;
        // Without UTF, PCRE2 folds case only below U+0100 unless PCRE2_UCP is set; UCP's other
        // effects (\d, \w, \b, \s) are written out by the translator under ignore-case.
        if ((options & kIgnoreCase) && !(options & kUnicode)) flags |= PCRE2_UCP;
        if (!(options & kMultiline)) flags |= PCRE2_DOLLAR_ENDONLY;
        pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
        pcre2_set_compile_extra_options(cc, PCRE2_EXTRA_ALT_BSUX);
        int code_ = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(), flags,
                             &code_, &offset, cc);
        pcre2_compile_context_free(cc);
        if (!code) {
            if (code_ == PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH) {
                error = "pattern /" + utf8(source) +
                        "/: a look-behind must match a fixed number of characters in each alternative "
                        "(write it as alternatives of fixed length)";
                return;
            }
            PCRE2_UCHAR buffer[256];
            pcre2_get_error_message(code_, buffer, 256);
            error = "pattern /" + utf8(source) + "/: " + utf8(reinterpret_cast<const char16_t*>(buffer));
            return;
        }
        // Without JIT (an unsupported platform) the interpreter gives the same results, slower.
        jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
        // PCRE2 finds a known first unit, or first units below 255, on its own and faster; its
        // start bitmap stands for every unit from 255 up with one bit.
        uint32_t firstType = 0;
        const uint8_t* bitmap = nullptr;
        pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &firstType);
        pcre2_pattern_info(code, PCRE2_INFO_FIRSTBITMAP, &bitmap);
        const bool wideStart = !bitmap || (bitmap[31] & 0x80);
        // A pattern anchored at the start ("^…" without multi-line) is tried at one place anyway.
        uint32_t all = 0;
        pcre2_pattern_info(code, PCRE2_INFO_ALLOPTIONS, &all);
        if (firstType != 1 && wideStart && !(all & PCRE2_ANCHORED))
            firstUnits = FirstUnits(source, options).run();
        // A code unit that every match contains (PCRE2's "last literal"): when the text lacks it,
        // no search is needed. Whether it was found case-insensitively is not exposed, so only
        // without ignore-case.
        uint32_t lastType = 0;
        pcre2_pattern_info(code, PCRE2_INFO_LASTCODETYPE, &lastType);
        if (lastType == 1 && !(options & kIgnoreCase))
            pcre2_pattern_info(code, PCRE2_INFO_LASTCODEUNIT, &requiredUnit);
        if (firstUnits && firstUnits->count() <= kSparseFirstUnits) {
            pcre2_compile_context* acc = pcre2_compile_context_create(nullptr);
            pcre2_set_compile_extra_options(acc, PCRE2_EXTRA_ALT_BSUX);
            anchored = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                                     flags | PCRE2_ANCHORED, &code_, &offset, acc);
            pcre2_compile_context_free(acc);
            if (anchored) anchoredJit = pcre2_jit_compile(anchored, PCRE2_JIT_COMPLETE) == 0;
        }
        uint32_t groups = 0;
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
        pairs = groups + 1;
    }

    const pcre2_code* compiled() {
        std::call_once(once, [this] { compile(); });
        return code;
    }

    enum class Found { kMatch, kNone, kLimit };

    // One search from `from` (compiled() must have succeeded); on a match, *ovector holds the
    // offsets until the next search on this thread.
    Found search(std::u16string_view text, std::size_t from, PCRE2_SIZE** ovector) const {
        MatchState& st = matchState();
        pcre2_match_data* md = st.dataFor(pairs);
        const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
        auto run = [&](const pcre2_code* c, bool withJit, std::size_t at) {
            return withJit ? pcre2_jit_match(c, subject, text.size(), at, 0, md, st.context)
                           : pcre2_match(c, subject, text.size(), at, 0, md, st.context);
        };
        int rc = PCRE2_ERROR_NOMATCH;
        if (firstUnits) {
            // Before trying candidates one by one: PCRE2's own quick test for a unit every match
            // contains (it makes it inside each call, too late to save the calls).
            if (requiredUnit &&
                text.find(static_cast<char16_t>(requiredUnit), from) == std::u16string_view::npos)
                return Found::kNone;
            const FirstUnits::Set& units = *firstUnits;
            const bool unicode = options & kUnicode;
            // Anchored tries pay off while candidates are rare; after a few misses PCRE2 scans on.
            int tries = anchored ? kAnchoredTries : 0;
            for (; from < text.size(); ++from) {
                const char16_t c = text[from];
                if (!units[c % FirstUnits::kBits]) continue;
                // No match starts inside a surrogate pair in Unicode mode.
                if (unicode && c >= 0xDC00 && c <= 0xDFFF && from > 0 && text[from - 1] >= 0xD800 &&
                    text[from - 1] <= 0xDBFF)
                    continue;
                if (tries-- <= 0) break;
                rc = run(anchored, anchoredJit, from);
                if (rc != PCRE2_ERROR_NOMATCH) break;
            }
            if (from >= text.size()) return Found::kNone;
            if (tries < 0) rc = run(code, jit, from);
        } else {
            rc = run(code, jit, from);
        }
        if (rc >= 0) {
            *ovector = pcre2_get_ovector_pointer(md);
            return Found::kMatch;
        }
        return rc == PCRE2_ERROR_NOMATCH ? Found::kNone : Found::kLimit;
    }

    // ECMAScript's global scan: calls `each(ovector)` for every match left to right. Returns
    // false when a search hit a limit (the caller then discards what it collected).
    template <typename Each>
    bool scan(std::u16string_view text, Each&& each) const;
};

namespace {

bool isPairAt(std::u16string_view s, std::size_t i) {
    return i + 1 < s.size() && s[i] >= 0xD800 && s[i] <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
}

std::vector<std::size_t> offsetsOf(const PCRE2_SIZE* ov, uint32_t pairs) {
    std::vector<std::size_t> out(pairs * 2);
    for (uint32_t k = 0; k < pairs * 2; ++k) out[k] = ov[k] == PCRE2_UNSET ? npos : ov[k];
    return out;
}

}  // namespace

template <typename Each>
bool Regex::Impl::scan(std::u16string_view text, Each&& each) const {
    const bool unicode = options & kUnicode;
    std::size_t at = 0;
    while (at <= text.size()) {
        PCRE2_SIZE* ov = nullptr;
        const Found f = search(text, at, &ov);
        if (f == Found::kNone) return true;
        if (f == Found::kLimit) return false;
        const std::size_t start = ov[0], end = ov[1];
        each(ov);
        if (end > start) {
            at = end;
        } else {
            at = end + (unicode && isPairAt(text, end) ? 2 : 1);
        }
    }
    return true;
}

Regex::Regex(std::u16string_view pattern, unsigned options) : m_impl(std::make_unique<Impl>()) {
    m_impl->source = pattern;
    m_impl->options = options;
}
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::ok() const {
    return m_impl->compiled() != nullptr;
}

std::string Regex::error() const {
    m_impl->compiled();
    return m_impl->error;
}

bool Regex::test(std::u16string_view text) const {
    const pcre2_code* code = m_impl->compiled();
    if (!code) return false;
    PCRE2_SIZE* ov = nullptr;
    return m_impl->search(text, 0, &ov) == Impl::Found::kMatch;
}

std::optional<RegexMatch> Regex::match(std::u16string_view text, std::size_t from) const {
    const pcre2_code* code = m_impl->compiled();
    if (!code || from > text.size()) return std::nullopt;
    PCRE2_SIZE* ov = nullptr;
    if (m_impl->search(text, from, &ov) != Impl::Found::kMatch) return std::nullopt;
    return RegexMatch(text, offsetsOf(ov, m_impl->pairs));
}

std::vector<RegexMatch> Regex::matchAll(std::u16string_view text) const {
    std::vector<RegexMatch> out;
    const pcre2_code* code = m_impl->compiled();
    if (!code) return out;
    const uint32_t pairs = m_impl->pairs;
    const bool ok =
        m_impl->scan(text, [&](const PCRE2_SIZE* ov) { out.emplace_back(text, offsetsOf(ov, pairs)); });
    if (!ok) out.clear();
    return out;
}

std::u16string Regex::replace(std::u16string_view text, std::u16string_view with) const {
    std::u16string out(text);
    replaceIn(out, with);
    return out;
}

std::u16string Regex::replace(std::u16string_view text, const Replacer& fn) const {
    std::u16string out(text);
    replaceIn(out, fn);
    return out;
}

bool Regex::replaceIn(std::u16string& text, std::u16string_view with) const {
    if (!m_impl->compiled()) return false;
    std::u16string out;
    std::size_t copied = 0;
    bool any = false;
    const std::u16string_view subject = text;
    const bool ok = m_impl->scan(subject, [&](const PCRE2_SIZE* ov) {
        if (!any) out.reserve(subject.size() + with.size());
        any = true;
        out.append(subject.substr(copied, ov[0] - copied));
        out.append(with);
        copied = ov[1];
    });
    if (!ok || !any) return false;
    out.append(subject.substr(copied));
    text = std::move(out);
    return true;
}

bool Regex::replaceIn(std::u16string& text, const Replacer& fn) const {
    if (!m_impl->compiled()) return false;
    // The replacer may run other patterns on this thread, which reuses the thread's match data:
    // collect the matches first, then call it.
    const std::vector<RegexMatch> matches = matchAll(text);
    if (matches.empty()) return false;
    std::u16string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (const auto& m : matches) {
        out.append(std::u16string_view(text).substr(copied, m.position() - copied));
        out.append(fn(m));
        copied = m.end();
    }
    out.append(std::u16string_view(text).substr(copied));
    text = std::move(out);
    return true;
}

const std::u16string& Regex::pattern() const {
    return m_impl->source;
}
unsigned Regex::options() const {
    return m_impl->options;
}

std::u16string Regex::escape(std::u16string_view literal) {
    std::u16string out;
    out.reserve(literal.size() * 2);
    for (char16_t c : literal) {
        switch (c) {
            case '^':
            case '$':
            case '\\':
            case '.':
            case '*':
            case '+':
            case '?':
            case '(':
            case ')':
            case '[':
            case ']':
            case '{':
            case '}':
            case '|':
            case '/':
                out.push_back('\\');
                break;
            default:
                break;
        }
        out.push_back(c);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

Pattern::Pattern(std::u16string_view pattern, unsigned options) : Regex(pattern, options) {
    std::lock_guard lock(registryMutex());
    registry().push_back(this);
}

std::vector<const Pattern*> registeredPatterns() {
    std::lock_guard lock(registryMutex());
    return registry();
}

}  // namespace quillara::text
