// Differential test of the regex layer against Node's RegExp, the reference ECMAScript engine.
//
// Every registered Pattern of every engine and app library linked into this program is run through
// both engines over generated inputs; the global-scan match offsets (with every group) and the
// global-replace result must agree. A disagreement is shrunk to a minimal input and reported with
// the pattern. One Node process serves all patterns.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/text/regex.h"
#include "engine/text/tests/difftest/nodejson.h"
#include "engine/text/text.h"

// POSIX leaves it to the program to declare this variable. It is handed to posix_spawnp() so that
// Node runs with the environment of the test.
extern char** environ;

namespace quillara::text {
namespace {

// Patterns that exercise each rewrite the layer makes, so that the test proves them even before any
// rule module is linked in.
const Pattern kRewriteCases[] = {
    {u"\\s+", kUnicode},
    {u"\\s", kCodeUnits},
    {u"[^\\s\\d]+", kUnicode},
    {u"[\\S]+", kUnicode},
    {u"[\\S-]+", kCodeUnits},
    {u"\\S\\s\\S", kCodeUnits},
    {u"^.+$", kMultiline | kUnicode},
    {u"^.*$", kMultiline},
    {u"^\\S*", kMultiline | kUnicode},
    {u"\\S*$", kMultiline},
    {u".$", kUnicode},
    {u"^.", kCodeUnits},
    {u"$", kCodeUnits},
    {u"(?:)", kUnicode},
    {u"(?:)", kCodeUnits},
    {u"x*", kUnicode},
    {u"\\b", kUnicode},
    {u"\\B", kCodeUnits},
    {u"(?<=[가-힣])\\s*(?=[ぁ-ん])", kUnicode},
    {u"(\\S+)(?:[ \\t]+\\1){3,}", kCodeUnits},
    {u"(a)?b\\1", kUnicode},
    {u"[\\uD800-\\uDBFF][\\uDC00-\\uDFFF]", kCodeUnits},
    {u"[😀-🙏]", kUnicode},
    {u"[\\S]", kUnicode},
    {u"[^\\S\\n]+", kUnicode},
    {u"café|[à-ÿ]+", kIgnoreCase},
    {u"\\w+|\\p{Lu}", kUnicode},
    {u"\\b\\w+\\b|[\\W\\d]", kIgnoreCase | kUnicode},
    {u"\\b(lol|lmao)\\b|\\d\\B", kIgnoreCase},
    {u"[ぁ-ゖ]+|[ァ-ヺ]", kIgnoreCase},
    {u"\\u{1F600}|\\uD83D\\uDE4F", kUnicode},
    {u"\\p{M}", kUnicode},
    {u"\\p{L}+", kUnicode},
    {u"\\p{Script=Hangul}+|\\p{sc=Han}", kUnicode},
    {u"\\P{L}", kUnicode},
    {u"[\\p{N}\\p{P}]+", kUnicode},
    {u"[^]", kCodeUnits},
    {u"\\v|\\f", kCodeUnits},
    {u"\\d+|\\w+", kUnicode},
    {u"abc|ÉCOLE|한", kIgnoreCase | kUnicode},
    {u"[a-z]+", kIgnoreCase | kUnicode},
    {u"(?<y>\\d)\\k<y>", kUnicode},
    {u"\\x27|\\u3000|\\cJ", kCodeUnits},
    {u"a+?", kCodeUnits},
    {u"(?!가)..", kUnicode},
    // Where a match can start (the layer skips ahead to those units before searching).
    {u"(?:가|)나|다{0}라|(?:마바)*사", kUnicode},
    {u"[😀-🙏]+x?|\\u{1F600}", kUnicode},
    {u"(가)?\\1나|[^가]다", kUnicode},
    {u"straße|KELVIN|ｓ", kIgnoreCase | kUnicode},
    {u"[a-c\\d-]x|\\x41|\\u0042", kIgnoreCase},
    {u"(?<=\\s)ㅋ{2,}|ㅎ+", kCodeUnits},
    {u"[😀a]|😁", kCodeUnits},
};

// --- Node ---------------------------------------------------------------------------------------

class Node {
public:
    // Starts Node with one pipe as its standard input and another as its standard output. On
    // failure it returns false with the reason in *why. It has to succeed before ask(), which uses
    // both streams without testing them.
    bool start(std::string* why) {
        const char* node = std::getenv("QUILLARA_NODE");
        // An unset or empty variable falls back to "node", which posix_spawnp() looks up in PATH.
        const std::string program = node && *node ? node : "node";
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            *why = "pipe failed";
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, the read end of the first pipe becomes descriptor 0 and the write end of
        // the second becomes descriptor 1.
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        // The child must not keep the parent's ends. While it held the write end of its own input,
        // it would never see that input end.
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        std::string script = QUILLARA_SOURCE_DIR "/engine/text/tests/difftest/regex_reference.js";
        char* argv[] = {const_cast<char*>(program.c_str()), script.data(), nullptr};
        const int rc = posix_spawnp(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up the child's ends in turn. With fromChild[1] still open here, reading
        // from a Node that has exited would block instead of reporting the end of the stream.
        close(toChild[0]);
        close(fromChild[1]);
        if (rc != 0) {
            *why = "cannot start '" + program + "' (install Node.js or set QUILLARA_NODE)";
            return false;
        }
        m_in = fdopen(toChild[1], "w");
        m_out = fdopen(fromChild[0], "r");
        return true;
    }

    ~Node() {
        // The order matters: closing the pipe to Node ends its input, and only then does waitpid()
        // block until the process is gone.
        if (m_in) fclose(m_in);
        if (m_out) fclose(m_out);
        // The test keeps a failed start from calling waitpid() with -1, which would wait for any
        // child of this process.
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    }

    // Sends one request line and returns the answer line ("" when Node went away).
    std::string ask(const std::string& line) {
        std::fputs(line.c_str(), m_in);
        std::fputc('\n', m_in);
        // The stream is buffered, so without the flush the request could stay on this side while
        // both processes wait for each other.
        std::fflush(m_in);
        std::string answer;
        char buffer[65536];
        // An answer may be longer than the buffer; fgets() then returns it in pieces, and only the
        // last piece ends in a newline.
        while (std::fgets(buffer, sizeof buffer, m_out)) {
            answer += buffer;
            if (!answer.empty() && answer.back() == '\n') {
                answer.pop_back();
                return answer;
            }
        }
        // Reached when the stream ends before a newline. What had arrived until then is returned,
        // which is empty if Node sent nothing.
        return answer;
    }

private:
    pid_t m_pid = -1;
    FILE* m_in = nullptr;
    FILE* m_out = nullptr;
};

// --- encoding -----------------------------------------------------------------------------------

std::string request(const Regex& re, const std::vector<std::u16string>& inputs) {
    // jsonString() escapes control characters, so a line break in a pattern or an input cannot
    // split the request, which has to stay on one line for ask().
    std::string line =
        "{\"src\":" + jsonString(re.pattern()) + ",\"flags\":\"" + flagsOf(re.options()) + "\",\"inputs\":[";
    for (std::size_t i = 0; i < inputs.size(); ++i) line += (i ? "," : "") + jsonString(inputs[i]);
    return line + "]}";
}

// Writes the units in hex with dots between them, so "a가" becomes 61.ac00. The result cannot
// contain the separators ';', '|' and '#' used around it.
std::string hexUnits(std::u16string_view s) {
    std::string out;
    char buffer[8];
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%s%x", i ? "." : "", unsigned(s[i]));
        out += buffer;
    }
    return out;
}

// Our side of one result, in the reference script's format.
std::string ours(const Regex& re, std::u16string_view text) {
    std::string out;
    bool first = true;
    // For (a)|b on "ab" this builds 0,1,0,1|1,2,-1,-1 and then # with 2039.203a.2039.203a. Group 0
    // is the whole match, and a group that took no part is written as -1,-1.
    for (const auto& m : re.matchAll(text)) {
        if (!first) out += '|';
        first = false;
        for (int g = 0; g <= m.groupCount(); ++g) {
            out += (g ? "," : "");
            out += m.matched(g) ? std::to_string(m.position(g)) + "," + std::to_string(m.end(g)) : "-1,-1";
        }
    }
    // Replacing every match with two fixed characters checks the replace path on its own. With no
    // match the string starts with '#', which the test uses to count hits.
    return out + "#" + hexUnits(re.replace(text, u"\u2039\u203a"));
}

// Keeps empty pieces, so the count is the number of semicolons plus one. An empty body gives one
// empty string, and the result therefore has a front element whatever comes in.
std::vector<std::string> splitAnswer(const std::string& body) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = body.find(';', start);
        out.push_back(body.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// --- inputs -------------------------------------------------------------------------------------

// Character pools, all assigned in Unicode 14 (PCRE2 10.42's version).
struct Range {
    // Both ends are included.
    char32_t first, last;
};
// The order is part of the contract: poolOfEscape() returns positions in this list, and generate()
// takes 7 and 8 as spaces and line breaks. A new pool belongs at the end, or those numbers have to
// change with it.
const std::vector<std::vector<Range>> kPools = {
    {{0xAC00, 0xD7A3}},                                                        // Hangul syllables
    {{0x1100, 0x1112}, {0x1161, 0x1175}, {0x3131, 0x318E}},                    // jamo, compatibility jamo
    {{0x3041, 0x3096}, {0x3099, 0x30FF}, {0xFF66, 0xFF9F}},                    // kana
    {{0x4E00, 0x9FFF}, {0x3400, 0x4DBF}},                                      // kanji
    {{'A', 'Z'}, {'a', 'z'}, {0xC0, 0xFF}, {0x100, 0x17F}, {0x1E00, 0x1EFF}},  // Latin
    {{'0', '9'}, {0xFF10, 0xFF19}},                                            // digits
    {{'!', '/'},
     {':', '@'},
     {'[', '`'},
     {'{', '~'},
     {0x3001, 0x3003},
     {0x3008, 0x3011},
     {0xFF01, 0xFF0F},
     {0x2010, 0x2027},
     {0x00A1, 0x00BF}},  // punctuation
    {{' ', ' '},
     {0x3000, 0x3000},
     {0xA0, 0xA0},
     {0x2000, 0x200B},
     {0x202F, 0x202F},
     {0x205F, 0x205F},
     {0xFEFF, 0xFEFF},
     {0x1680, 0x1680},
     {0x85, 0x85},
     {0x09, 0x09},
     {0x0B, 0x0C},
     {0x180E, 0x180E}},                              // spaces
    {{'\n', '\n'}, {'\r', '\r'}, {0x2028, 0x2029}},  // line breaks
    {{0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x2764, 0x2764}, {0xFE0F, 0xFE0F}, {0x200D, 0x200D}},  // emoji
    {{0x0300, 0x036F},
     {0x0E01, 0x0E3A},
     {0x0E40, 0x0E5B},
     {0x0900, 0x097F},
     {0x1780, 0x17DD}},  // marks, scripts
};

// Chooses a range first and a character second, so a short range is as likely as a long one. The
// pool must not be empty, because the upper bound is its size minus one.
std::u16string fromPool(std::mt19937& rng, const std::vector<Range>& pool) {
    const auto& r = pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
    return fromCodePoint(std::uniform_int_distribution<char32_t>(r.first, r.last)(rng));
}

bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// One element of a pattern, in source order, as something an input can contain: a literal
// character, a character range of a class, or a class escape's pool.
struct Atom {
    char32_t first = 0, last = 0;  // a literal has first == last
    int pool = -1;                 // >= 0: a character of kPools[pool] instead
    std::u16string run;            // a literal sequence outside classes (then first, last unused)
};

// Returns an index into kPools, or -2 when a character from whichever pool will do.
int poolOfEscape(char16_t e, std::u16string_view property) {
    switch (e) {
        case 'd':
            return 5;
        case 's':
            return 7;
        case 'w':
            return 4;
        case 'p':
            // Has to come before the test for "Han", which is also found in "Hangul".
            if (property.find(u"Hang") != std::u16string_view::npos) return 0;
            if (property.find(u"Han") != std::u16string_view::npos) return 3;
            if (property.find(u"Hira") != std::u16string_view::npos ||
                property.find(u"Kata") != std::u16string_view::npos)
                return 2;
            // These look for a capital letter anywhere in the escape, in this order; \p{L} has
            // none of them and falls through to the Latin pool. A poor guess only makes matching
            // inputs rarer and does not affect the comparison.
            if (property.find(u'N') != std::u16string_view::npos) return 5;
            if (property.find(u'M') != std::u16string_view::npos) return 10;
            if (property.find(u'P') != std::u16string_view::npos) return 6;
            return 4;
        default:
            return -2;  // a negated escape: any pool
    }
}

long hexAt(std::u16string_view p, std::size_t at, std::size_t n) {
    // Returns -1 for no digits, too few units or a unit that is not hex, so callers test for a
    // value of at least 0.
    if (at + n > p.size() || n == 0) return -1;
    long v = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const char16_t c = p[at + k];
        // Setting bit 0x20 folds upper case onto lower: 'A' is 0x41, becomes 0x61 and counts as
        // 10.
        const int d = c >= '0' && c <= '9'                     ? c - '0'
                      : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                               : -1;
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// The atoms of `p` in source order (a rough reading: enough to steer inputs towards matches).
std::vector<Atom> atomsOf(std::u16string_view p, std::mt19937& rng) {
    std::vector<Atom> atoms;
    bool inClass = false, pendingRange = false;
    bool adjacent = false;  // the last atom is a literal run that this character continues
    for (std::size_t i = 0; i < p.size();) {
        const bool wasAdjacent = adjacent;
        adjacent = false;
        // Each turn records its finding in three variables: v is a code point or -1, units is how
        // far to step, and pool is an index, -1 for none, -2 for a random pool or -3 for something
        // that yields no atom.
        long v = -1;
        std::size_t units = 1;
        int pool = -1;
        const char16_t c = p[i];
        if (c == '\\' && i + 1 < p.size()) {
            const char16_t e = p[i + 1];
            units = 2;
            if (e == 'u' && i + 2 < p.size() && p[i + 2] == '{') {
                const std::size_t close = p.find('}', i);
                if (close != std::u16string_view::npos) {
                    v = hexAt(p, i + 3, close - i - 3);
                    units = close - i + 1;
                }
            } else if (e == 'u' && (v = hexAt(p, i + 2, 4)) >= 0) {
                units = 6;
                const long lo = hexAt(p, i + 8, 4);
                if (v >= 0xD800 && v <= 0xDBFF && i + 7 < p.size() && p[i + 6] == '\\' && p[i + 7] == 'u' &&
                    lo >= 0xDC00 && lo <= 0xDFFF) {
                    v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
                    units = 12;
                }
            } else if (e == 'x' && (v = hexAt(p, i + 2, 2)) >= 0) {
                units = 4;
            } else if (e == 'n' || e == 'r' || e == 't') {
                v = e == 'n' ? '\n' : e == 'r' ? '\r' : '\t';
            } else if (e == 'p' || e == 'P') {
                const std::size_t close = p.find('}', i);
                // Takes in everything up to the closing brace, so that the letters of the property
                // name are not read as literals.
                units = close == std::u16string_view::npos ? 2 : close - i + 1;
                pool = e == 'p' ? poolOfEscape('p', p.substr(i, units)) : -2;
            } else if (e == 'd' || e == 's' || e == 'w' || e == 'D' || e == 'S' || e == 'W') {
                pool = poolOfEscape(e, {});
            } else if (e >= '1' && e <= '9') {
                pool = -3;  // a back-reference: handled by repetition
            } else if (!((e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z'))) {
                v = e;
            } else {
                pool = -3;
            }
        } else if (inClass && c == ']') {
            inClass = false;
            pendingRange = false;
            ++i;
            continue;
        } else if (inClass && c == '-' && !atoms.empty() && i + 1 < p.size() && p[i + 1] != ']') {
            // Marks a range whose end is still to come: in [a-c] the 'a' is already an atom, and
            // 'c' will widen it. A '-' directly before the ']' skips this branch and is read as a
            // literal.
            pendingRange = true;
            ++i;
            continue;
        } else if (!inClass && c == '[') {
            inClass = true;
            ++i;
            // The negation is dropped on purpose of the walk: the listed characters become atoms
            // either way, so inputs also contain what a negated class refuses.
            if (i < p.size() && p[i] == '^') ++i;
            continue;
        } else if (!inClass && std::u16string_view(u"^$|?*+(){}").find(c) != std::u16string_view::npos) {
            // Only the signs themselves are skipped. The ':' of (?: or the digits of {3,} become
            // atoms like other characters, which this rough reading allows.
            ++i;
            continue;
        } else if (!inClass && c == '.') {
            pool = -2;
        } else {
            v = codePointAt(p, i, &units);
        }
        i += units;
        // Leaves no atom but still ends a literal run, as adjacent was cleared at the top of the
        // loop.
        if (pool == -3) continue;
        if (pool != -1) {
            // A random pool is drawn once, here, so the atom keeps the same pool for all inputs of
            // the pattern.
            atoms.push_back({0, 0,
                             pool == -2 ? static_cast<int>(std::uniform_int_distribution<std::size_t>(
                                              0, kPools.size() - 1)(rng))
                                        : pool});
            pendingRange = false;
            continue;
        }
        // A surrogate on its own has no place in well-formed text, and a negative v means that the
        // escape could not be read.
        if (v < 0 || isSurrogate(static_cast<char32_t>(v))) continue;
        if (!inClass) {
            // A quantifier after the character applies to it alone: keep it out of the run.
            const bool quantified =
                i < p.size() && std::u16string_view(u"?*+{").find(p[i]) != std::u16string_view::npos;
            // "abc" gives one atom with the run "abc", while "ab+c" gives three: 'b' is quantified
            // and stands alone, and because it clears adjacent, 'c' starts a new run.
            if (wasAdjacent && !quantified) {
                appendCodePoint(atoms.back().run, static_cast<char32_t>(v));
            } else {
                Atom a;
                appendCodePoint(a.run, static_cast<char32_t>(v));
                atoms.push_back(a);
            }
            adjacent = !quantified;
            continue;
        }
        // Widens the last atom only if it is a single class character below v, turning 'a' into
        // 'a' to 'c'. After a pool, a finished range or a literal run, the character gets an atom
        // of its own.
        if (pendingRange && atoms.back().pool < 0 && atoms.back().run.empty() &&
            atoms.back().first == atoms.back().last && static_cast<char32_t>(v) > atoms.back().first) {
            atoms.back().last = static_cast<char32_t>(v);
        } else {
            atoms.push_back({static_cast<char32_t>(v), static_cast<char32_t>(v), -1});
        }
        pendingRange = false;
    }
    return atoms;
}

// A character the atom stands for; for ranges, now and then one just outside or at an end.
std::u16string sample(std::mt19937& rng, const Atom& a) {
    // Tested in this order because a pool atom or a run leaves first and last at zero, which would
    // otherwise look like the literal U+0000.
    if (a.pool >= 0) return fromPool(rng, kPools[a.pool]);
    if (!a.run.empty()) return a.run;
    if (a.first == a.last) return fromCodePoint(a.first);
    // One roll in ten each goes to the character below the range, the one above it, its first and
    // its last; the other six fall anywhere inside. For a-z the outside neighbours are '`' and
    // '{'.
    const int roll = std::uniform_int_distribution<int>(0, 9)(rng);
    char32_t c = roll == 0   ? a.first - 1
                 : roll == 1 ? a.last + 1
                 : roll == 2 ? a.first
                 : roll == 3 ? a.last
                             : std::uniform_int_distribution<char32_t>(a.first, a.last)(rng);
    // A step outside can land where no character may be: below U+E000 lies a surrogate, and below
    // zero the unsigned value wraps to a huge one. Both fall back to the start of the range.
    if (isSurrogate(c) || c > 0x10FFFF) c = a.first;
    return fromCodePoint(c);
}

std::u16string anyChar(std::mt19937& rng) {
    return fromPool(rng, kPools[std::uniform_int_distribution<std::size_t>(0, kPools.size() - 1)(rng)]);
}

// Inputs for one pattern: the empty text, then a mix of three kinds: walks through the pattern's
// atoms in source order (which spell out its literal sequences), random mixtures of its atoms with
// characters from every pool, and short pieces repeated with separators (for back-references and
// repetition counts).
std::vector<std::u16string> generate(const Regex& re, std::size_t count, unsigned seed) {
    // One generator drives both the atoms and the texts, so the same pattern, count and seed give
    // the same inputs again with the same standard library.
    std::mt19937 rng(seed);
    const std::vector<Atom> atoms = atomsOf(re.pattern(), rng);
    // Both bounds are included, and lo must not exceed hi.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<std::u16string> out;
    out.emplace_back();
    while (out.size() < count) {
        std::u16string text;
        // Of 100 rolls, 45 make walks, 40 mixtures and 15 repeated pieces. A pattern without atoms
        // cannot be walked, so its first 45 rolls go to mixtures too.
        const int kind = pick(0, 99);
        if (kind < 45 && !atoms.empty()) {
            // Start near the pattern's start (its first atoms are often a look-behind to skip).
            const int last = static_cast<int>(atoms.size()) - 1;
            // Two walks in five begin among the first three atoms, the others at a random one. The
            // bound by last keeps this valid for patterns with fewer atoms.
            std::size_t at = pick(0, 4) < 2 ? pick(0, std::min(2, last)) : pick(0, last);
            for (int steps = pick(1, 24); steps > 0 && at < atoms.size(); --steps) {
                // Now and then an atom is left out (optional parts, negative look-arounds) or
                // repeated (quantifiers).
                const int roll = pick(0, 99);
                // Out of 100 rolls, 15 leave the atom out, 15 repeat it two to four times and 70
                // use it once.
                const int times = roll < 15 ? 0 : roll < 30 ? pick(2, 4) : 1;
                for (int t = 0; t < times; ++t) text += sample(rng, atoms[at]);
                // Of 100 moves, 60 go to the next atom and 25 jump one to eight ahead. The
                // remaining 15 insert white space, a line break or some other character and stay,
                // so the same atom comes up again. A walk never goes back.
                const int move = pick(0, 99);
                if (move < 60) {
                    ++at;
                } else if (move < 85) {
                    at += pick(1, 8);
                } else if (move < 93) {
                    text += fromPool(rng, kPools[7 + pick(0, 1)]);
                } else {
                    text += anyChar(rng);
                }
            }
        } else if (kind < 85) {
            for (int k = pick(1, 14); k > 0; --k) {
                const int roll = pick(0, 99);
                if (roll < 45 && !atoms.empty()) {
                    text += sample(rng, atoms[pick(0, static_cast<int>(atoms.size()) - 1)]);
                } else if (roll < 55 && !text.empty()) {
                    // Repeats a part of the text built so far, which gives back-references
                    // something to find. The length is limited to what follows from, and at least
                    // one unit always does.
                    const std::size_t from = pick(0, static_cast<int>(text.size()) - 1);
                    text += std::u16string(text.substr(from, pick(1, static_cast<int>(text.size() - from))));
                } else if (roll < 65) {
                    // White space and line breaks, which many rules look for around words.
                    text += fromPool(rng, kPools[7 + pick(0, 1)]);
                } else {
                    text += anyChar(rng);
                }
            }
        } else {
            std::u16string piece;
            for (int k = pick(1, 3); k > 0; --k)
                piece += atoms.empty() || pick(0, 1)
                             ? anyChar(rng)
                             : sample(rng, atoms[pick(0, static_cast<int>(atoms.size()) - 1)]);
            // A rule such as (\S+)(?:[ \t]+\1){3,} needs at least four copies with blanks or tabs
            // between them. Two to six copies are made, and four of the six separators fit; the
            // empty one and the line break try the near misses.
            static const char16_t* separators[] = {u" ", u" ", u"\t", u"  ", u"", u"\n"};
            if (pick(0, 1)) text += anyChar(rng);
            for (int k = pick(2, 6); k > 0; --k) text += piece + separators[pick(0, 5)];
        }
        if ((re.options() & kIgnoreCase)) {
            for (char16_t& c : text) {
                // Flips the case of about half the ASCII letters, since bit 0x20 is all that
                // separates 'k' (0x6B) from 'K' (0x4B).
                if (pick(0, 1) && c < 0x80 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) c ^= 0x20;
                // PCRE2 folds U+017F, U+212A, U+212B and U+1E9E together with s, k, å and ß;
                // ECMAScript's non-Unicode ignore-case (upper-casing) does not: a known difference
                // outside the alphabets the rules meet.
                if (!(re.options() & kUnicode) && (c == 0x017F || c == 0x212A || c == 0x212B || c == 0x1E9E))
                    c = u'_';
            }
        }
        // Parts were cut out by code unit above and may have split a surrogate pair, so the
        // finished text goes through wellFormed() before it is kept.
        out.push_back(wellFormed(text));
    }
    return out;
}

// --- shrinking ----------------------------------------------------------------------------------

std::u16string withoutRange(const std::vector<char32_t>& cps, std::size_t from, std::size_t n) {
    // Both from and n count code points, so a surrogate pair is kept or removed as a whole.
    std::u16string out;
    for (std::size_t i = 0; i < cps.size(); ++i)
        if (i < from || i >= from + n) appendCodePoint(out, cps[i]);
    return out;
}

// The smallest input (by removing code points) on which the two engines still disagree.
std::u16string shrink(Node& node, const Regex& re, std::u16string input) {
    // Each round tries to drop half of the input, then a quarter and so on down to single code
    // points. The first shorter text that still disagrees becomes the new input, and the search
    // starts over. It ends because every success removes at least one code point.
    for (bool progress = true; progress;) {
        progress = false;
        const std::vector<char32_t> cps = codePoints(input);
        for (std::size_t chunk = std::max<std::size_t>(cps.size() / 2, 1); chunk >= 1 && !progress;
             chunk /= 2) {
            std::vector<std::u16string> candidates;
            // For eight code points the chunk sizes are 4, 2 and 1, giving 2, 4 and 8 candidates.
            for (std::size_t from = 0; from + chunk <= cps.size(); from += chunk)
                candidates.push_back(withoutRange(cps, from, chunk));
            if (candidates.empty()) break;
            // All candidates of one size travel in one request, which costs a single exchange with
            // Node.
            const std::string answer = node.ask(request(re, candidates));
            // Without a usable answer the search stops, and the shortest disagreeing input found
            // so far is returned.
            if (answer.rfind("ok ", 0) != 0) break;
            const auto theirs = splitAnswer(answer.substr(3));
            for (std::size_t k = 0; k < candidates.size() && k < theirs.size(); ++k) {
                if (ours(re, candidates[k]) != theirs[k]) {
                    input = candidates[k];
                    progress = true;
                    break;
                }
            }
            if (chunk == 1) break;
        }
    }
    return input;
}

std::string readable(std::u16string_view s) {
    std::string out = "\"";
    char buffer[12];
    for (std::size_t i = 0; i < s.size();) {
        std::size_t units = 1;
        const char32_t c = codePointAt(s, i, &units);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            std::snprintf(buffer, sizeof buffer, c > 0xFFFF ? "\\u{%X}" : "\\u%04X", unsigned(c));
            out += buffer;
        }
        i += units;
    }
    return out + "\"";
}

TEST(RegexDifferential, EveryRegisteredPatternAgreesWithNode) {
    Node node;
    std::string why;
    // Stops the test at once, since without Node there is nothing to compare with.
    ASSERT_TRUE(node.start(&why)) << why;
    const auto patterns = registeredPatterns();
    // Guards against a registry that lost its patterns: the loop below would then pass after
    // comparing too little.
    ASSERT_GE(patterns.size(), std::size(kRewriteCases));
    // QUILLARA_DIFFTEST_INPUTS raises the number of inputs per pattern for a deeper search.
    const char* wanted = std::getenv("QUILLARA_DIFFTEST_INPUTS");
    // A value that is not a number, or not above zero, leaves the default of 600.
    const std::size_t perPattern = wanted && std::atoi(wanted) > 0 ? std::atoi(wanted) : 600;
    std::size_t inputs = 0;
    std::vector<std::string> unreached;
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        const Pattern& re = *patterns[index];
        const std::string shown = "/" + toUtf8(re.pattern()) + "/" + flagsOf(re.options());
        if (!re.ok()) {
            // Recorded as a failure without leaving the test, so the remaining patterns are still
            // compared.
            ADD_FAILURE() << "pattern " << shown << " does not compile: " << re.error();
            continue;
        }
        // The seed depends on the position in the registry, so patterns get different inputs, and
        // a rerun with the same registration order repeats them.
        const auto generated = generate(re, perPattern, 0x9E3779B9u ^ static_cast<unsigned>(index * 7919));
        inputs += generated.size();
        const std::string answer = node.ask(request(re, generated));
        // This one ends the test, because a Node that has gone away cannot answer for the later
        // patterns either.
        ASSERT_FALSE(answer.empty()) << "Node stopped answering at pattern " << shown;
        if (answer.rfind("ok ", 0) != 0) {
            ADD_FAILURE() << "pattern " << shown << " is not valid ECMAScript: " << answer.substr(6);
            continue;
        }
        const auto theirs = splitAnswer(answer.substr(3));
        // Results are paired with inputs by index below, so the counts have to agree first.
        ASSERT_EQ(theirs.size(), generated.size()) << shown;
        // Inputs the pattern matched: a pattern that no input reaches is compared only on misses.
        const auto hits =
            std::count_if(theirs.begin(), theirs.end(), [](const std::string& r) { return r[0] != '#'; });
        if (hits == 0) unreached.push_back(shown);
        for (std::size_t k = 0; k < generated.size(); ++k) {
            if (ours(re, generated[k]) == theirs[k]) continue;
            // shrink() hands back only the input, so Node is asked once more for its result on the
            // shortened text.
            const std::u16string minimal = shrink(node, re, generated[k]);
            const std::string expected = splitAnswer(node.ask(request(re, {minimal})).substr(3)).front();
            ADD_FAILURE()
                << "pattern " << shown << " disagrees with Node on input " << readable(minimal)
                << "\n  ours: " << ours(re, minimal) << "\n  node: " << expected
                << "\n  (matches as start,end per group; then # and the replaced text in hex units)";
            // One disagreement per pattern is shrunk and reported; further ones would often repeat
            // the same cause.
            break;
        }
    }
    RecordProperty("patterns", static_cast<int>(patterns.size()));
    RecordProperty("inputs", static_cast<int>(inputs));
    std::printf("compared %zu patterns over %zu inputs\n", patterns.size(), inputs);
    // Patterns without a hit are only listed and do not fail the test. They hint at where the
    // generated inputs fall short.
    for (const auto& p : unreached) std::printf("no generated input matches %s\n", p.c_str());
}

}  // namespace
}  // namespace quillara::text
