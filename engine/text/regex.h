// ECMAScript regular expressions over UTF-16 text, implemented with PCRE2 (16-bit, JIT).
//
// Patterns are written in ECMAScript syntax and keep ECMAScript meaning: `\s` is Unicode white space,
// `.` stops at line terminators, `$` without multi-line matches only at the very end, multi-line
// anchors see LF, CR, U+2028 and U+2029. Each pattern is compiled once, on first use, and kept for
// the life of the process; compiled patterns are immutable and safe to use from any thread.
//
// A match that hits PCRE2's match or depth limit counts as "no match" for that call: a rule that
// cannot finish leaves its input unchanged.
//
// Known differences from ECMAScript (the differential test against Node's RegExp keeps built-in
// patterns clear of them):
// - a look-behind must have a fixed length in each alternative (PCRE2 10.42); such a pattern fails
//   to compile and error() says so;
// - a group inside a repeated group keeps its text from an earlier repetition, where ECMAScript
//   resets it: /(?:(a)|b)+/ on "ab" gives group 1 "a" here, undefined in ECMAScript;
// - \p{Lu}, \p{Ll} and \p{Lt} under ignore-case are refused (ECMAScript folds them, PCRE2 does not);
// - under ignore-case without Unicode mode, U+017F, U+212A, U+212B and U+1E9E fold together with
//   s, k, å and ß here but not in ECMAScript.
// Text must be well-formed UTF-16 (see wellFormed()): a lone surrogate never matches in Unicode
// mode here, while ECMAScript can match it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillara::text {

enum RegexOption : unsigned {
    kCodeUnits = 0,         // ECMAScript non-Unicode mode: the pattern matches UTF-16 code units
    kUnicode = 1u << 0,     // ECMAScript `u` flag: code points, \p{…}, \u{…}
    kMultiline = 1u << 1,   // ECMAScript `m` flag
    kIgnoreCase = 1u << 2,  // ECMAScript `i` flag
};

// One match: offsets into the subject it was found in (the subject must outlive the match).
class RegexMatch {
public:
    RegexMatch(std::u16string_view subject, std::vector<std::size_t> offsets);

    // Start offset of group `g` (0 = the whole match); npos when the group did not take part.
    std::size_t position(int g = 0) const;
    std::size_t end(int g = 0) const;
    std::size_t length(int g = 0) const;
    // True when group `g` took part in the match.
    bool matched(int g) const;
    // Text of group `g`; empty when it did not take part.
    std::u16string_view view(int g = 0) const;
    std::u16string str(int g = 0) const;
    // Number of capture groups in the pattern (group 0 not counted).
    int groupCount() const;
    std::u16string_view subject() const { return m_subject; }

private:
    std::u16string_view m_subject;
    std::vector<std::size_t> m_offsets;  // start, end per group; npos for groups that did not take part
};

using Replacer = std::function<std::u16string(const RegexMatch&)>;

class Regex {
public:
    // `options` is a combination of RegexOption values. Compilation waits until first use.
    Regex(std::u16string_view pattern, unsigned options);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // Compiles now if not yet compiled. False when the pattern does not compile; error() says why.
    bool ok() const;
    std::string error() const;

    // True when `text` contains a match. False on a compile error or a hit match limit.
    bool test(std::u16string_view text) const;
    // The first match starting at or after `from` (look-behinds see the text before `from`).
    std::optional<RegexMatch> match(std::u16string_view text, std::size_t from = 0) const;
    // All matches, left to right, as ECMAScript's global scan finds them (after an empty match the
    // scan steps one code point in Unicode mode, one code unit otherwise).
    std::vector<RegexMatch> matchAll(std::u16string_view text) const;
    // Every match replaced by the literal text `with` (no `$` expansion).
    std::u16string replace(std::u16string_view text, std::u16string_view with) const;
    // Every match replaced by what `fn` returns for it.
    std::u16string replace(std::u16string_view text, const Replacer& fn) const;
    // The same replacements made in place. False, with `text` untouched, when nothing matched (or a
    // limit was hit): a rule that does not apply costs no copy of the text.
    bool replaceIn(std::u16string& text, std::u16string_view with) const;
    bool replaceIn(std::u16string& text, const Replacer& fn) const;

    const std::u16string& pattern() const;
    unsigned options() const;

    // `literal` with every ECMAScript syntax character escaped, for building a pattern that
    // matches the literal text.
    static std::u16string escape(std::u16string_view literal);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A pattern that belongs to the engine's built-in rules. Declare these at namespace scope; each one
// registers itself so that the differential test can enumerate every built-in pattern.
class Pattern : public Regex {
public:
    Pattern(std::u16string_view pattern, unsigned options);
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;
};

// Every Pattern constructed so far, in construction order.
std::vector<const Pattern*> registeredPatterns();

// A rule: a pattern and a literal replacement. Tables of rules are applied in order.
struct Rule {
    Pattern pattern;
    std::u16string_view with;
};
// A rule whose replacement is computed from the match.
struct FnRule {
    Pattern pattern;
    Replacer with;
};

// `text` with each rule applied in order (each rule replaces all its matches).
template <typename Rules>
std::u16string applyRules(std::u16string text, const Rules& rules) {
    for (const auto& rule : rules) rule.pattern.replaceIn(text, rule.with);
    return text;
}

}  // namespace quillara::text
