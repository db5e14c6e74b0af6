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

#include "text/regex.h"
#include "text/text.h"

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
};

// --- Node ---------------------------------------------------------------------------------------

class Node {
public:
    bool start(std::string* why) {
        const char* node = std::getenv("QUILLARA_NODE");
        const std::string program = node && *node ? node : "node";
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            *why = "pipe failed";
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        std::string script = QUILLARA_SOURCE_DIR "/engine/text/tests/difftest/regex_reference.js";
        char* argv[] = {const_cast<char*>(program.c_str()), script.data(), nullptr};
        const int rc = posix_spawnp(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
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
        if (m_in) fclose(m_in);
        if (m_out) fclose(m_out);
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    }

    // Sends one request line and returns the answer line ("" when Node went away).
    std::string ask(const std::string& line) {
        std::fputs(line.c_str(), m_in);
        std::fputc('\n', m_in);
        std::fflush(m_in);
        std::string answer;
        char buffer[65536];
        while (std::fgets(buffer, sizeof buffer, m_out)) {
            answer += buffer;
            if (!answer.empty() && answer.back() == '\n') {
                answer.pop_back();
                return answer;
            }
        }
        return answer;
    }

private:
    pid_t m_pid = -1;
    FILE* m_in = nullptr;
    FILE* m_out = nullptr;
};

// --- encoding -----------------------------------------------------------------------------------

std::string jsonString(std::u16string_view s) {
    std::string out = "\"";
    char buffer[8];
    for (char16_t c : s) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c));
            out += buffer;
        }
    }
    return out + "\"";
}

std::string flagsOf(unsigned options) {
    std::string f;
    if (options & kUnicode) f += 'u';
    if (options & kMultiline) f += 'm';
    if (options & kIgnoreCase) f += 'i';
    return f;
}

std::string request(const Regex& re, const std::vector<std::u16string>& inputs) {
    std::string line = "{\"src\":" + jsonString(re.pattern()) + ",\"flags\":\"" + flagsOf(re.options()) +
                       "\",\"inputs\":[";
    for (std::size_t i = 0; i < inputs.size(); ++i) line += (i ? "," : "") + jsonString(inputs[i]);
    return line + "]}";
}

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
    for (const auto& m : re.matchAll(text)) {
        if (!first) out += '|';
        first = false;
        for (int g = 0; g <= m.groupCount(); ++g) {
            out += (g ? "," : "");
            out += m.matched(g) ? std::to_string(m.position(g)) + "," + std::to_string(m.end(g)) : "-1,-1";
        }
    }
    return out + "#" + hexUnits(re.replace(text, u"\u2039\u203a"));
}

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
    char32_t first, last;
};
const std::vector<std::vector<Range>> kPools = {
    {{0xAC00, 0xD7A3}},                                    // Hangul syllables
    {{0x1100, 0x1112}, {0x1161, 0x1175}, {0x3131, 0x318E}},  // jamo, compatibility jamo
    {{0x3041, 0x3096}, {0x3099, 0x30FF}, {0xFF66, 0xFF9F}},  // kana
    {{0x4E00, 0x9FFF}, {0x3400, 0x4DBF}},                    // kanji
    {{'A', 'Z'}, {'a', 'z'}, {0xC0, 0xFF}, {0x100, 0x17F}, {0x1E00, 0x1EFF}},  // Latin
    {{'0', '9'}, {0xFF10, 0xFF19}},                                          // digits
    {{'!', '/'}, {':', '@'}, {'[', '`'}, {'{', '~'}, {0x3001, 0x3003}, {0x3008, 0x3011}, {0xFF01, 0xFF0F},
     {0x2010, 0x2027}, {0x00A1, 0x00BF}},                                     // punctuation
    {{' ', ' '}, {0x3000, 0x3000}, {0xA0, 0xA0}, {0x2000, 0x200B}, {0x202F, 0x202F}, {0x205F, 0x205F},
     {0xFEFF, 0xFEFF}, {0x1680, 0x1680}, {0x85, 0x85}, {0x09, 0x09}, {0x0B, 0x0C}, {0x180E, 0x180E}},  // spaces
    {{'\n', '\n'}, {'\r', '\r'}, {0x2028, 0x2029}},                                                  // line breaks
    {{0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x2764, 0x2764}, {0xFE0F, 0xFE0F}, {0x200D, 0x200D}},  // emoji
    {{0x0300, 0x036F}, {0x0E01, 0x0E3A}, {0x0E40, 0x0E5B}, {0x0900, 0x097F}, {0x1780, 0x17DD}},       // marks, scripts
};

std::u16string fromPool(std::mt19937& rng, const std::vector<Range>& pool) {
    const auto& r = pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
    return fromCodePoint(std::uniform_int_distribution<char32_t>(r.first, r.last)(rng));
}

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Pieces of text that the pattern itself mentions: its literal runs, the characters of its classes
// and escapes, and the neighbours of class range ends, so that random inputs reach its matches.
std::vector<std::u16string> vocabulary(std::u16string_view p, unsigned options) {
    std::set<std::u16string> pieces;
    std::vector<char32_t> singles;
    std::u16string run;
    auto flush = [&] {
        if (!run.empty()) pieces.insert(run);
        run.clear();
    };
    auto hex = [&](std::size_t at, std::size_t n) -> long {
        if (at + n > p.size()) return -1;
        long v = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const char16_t c = p[at + k];
            const int d = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
            if (d < 0) return -1;
            v = v * 16 + d;
        }
        return v;
    };
    char32_t previous = 0;
    bool dash = false;
    for (std::size_t i = 0; i < p.size();) {
        char32_t c = 0;
        bool literal = true;
        std::size_t units = 1;
        if (p[i] == '\\' && i + 1 < p.size()) {
            const char16_t e = p[i + 1];
            long v = -1;
            if (e == 'u' && i + 2 < p.size() && p[i + 2] == '{') {
                const std::size_t close = p.find('}', i);
                v = close == std::u16string_view::npos ? -1 : hex(i + 3, close - i - 3);
                units = close - i + 1;
            } else if (e == 'u' && (v = hex(i + 2, 4)) >= 0) {
                units = 6;
                const long lo = hex(i + 8, 4);
                if (v >= 0xD800 && v <= 0xDBFF && i + 7 < p.size() && p[i + 6] == '\\' && p[i + 7] == 'u' &&
                    lo >= 0xDC00 && lo <= 0xDFFF) {
                    v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
                    units = 12;
                }
            } else if (e == 'x' && (v = hex(i + 2, 2)) >= 0) {
                units = 4;
            } else {
                units = 2;
                if (e == 'n') v = '\n';
                else if (e == 'r') v = '\r';
                else if (e == 't') v = '\t';
                else if (!((e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z') || (e >= '0' && e <= '9'))) v = e;
            }
            if (v < 0) {
                literal = false;
            } else {
                c = static_cast<char32_t>(v);
            }
        } else {
            c = codePointAt(p, i, &units);
            if (std::u16string_view(u"^$.|?*+()[]{}").find(p[i]) != std::u16string_view::npos) literal = false;
            if (p[i] == '-') {
                dash = true;
                i += units;
                flush();
                continue;
            }
        }
        i += units;
        if (!literal) {
            flush();
            dash = false;
            continue;
        }
        if (!isSurrogate(c)) {
            appendCodePoint(run, c);
            singles.push_back(c);
            if (options & kIgnoreCase && c < 0x80 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) singles.push_back(c ^ 0x20);
        }
        if (dash && previous && c > previous) {
            for (char32_t x : {previous + 1, c - 1, previous + (c - previous) / 2, previous - 1, c + 1})
                if (!isSurrogate(x) && x <= 0x10FFFF) singles.push_back(x);
        }
        dash = false;
        previous = c;
    }
    flush();
    std::vector<std::u16string> out(pieces.begin(), pieces.end());
    for (char32_t c : singles) out.push_back(fromCodePoint(c));
    return out;
}

std::vector<std::u16string> generate(const Regex& re, std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    const std::vector<std::u16string> vocab = vocabulary(re.pattern(), re.options());
    std::vector<std::u16string> out;
    out.emplace_back();
    while (out.size() < count) {
        std::u16string text;
        const int pieces = std::uniform_int_distribution<int>(1, 14)(rng);
        for (int k = 0; k < pieces; ++k) {
            const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
            if (roll < 45 && !vocab.empty()) {
                text += vocab[std::uniform_int_distribution<std::size_t>(0, vocab.size() - 1)(rng)];
            } else if (roll < 55 && !text.empty()) {
                // A copy of an earlier stretch, for back-references and repetitions.
                const std::size_t from = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng);
                const std::size_t len = std::uniform_int_distribution<std::size_t>(1, text.size() - from)(rng);
                text += std::u16string(text.substr(from, len));
            } else if (roll < 65) {
                // White space and line breaks, which many rules look for around words.
                text += fromPool(rng, kPools[7 + std::uniform_int_distribution<std::size_t>(0, 1)(rng)]);
            } else {
                text += fromPool(rng, kPools[std::uniform_int_distribution<std::size_t>(0, kPools.size() - 1)(rng)]);
            }
        }
        if ((re.options() & kIgnoreCase) && !(re.options() & kUnicode)) {
            // PCRE2 folds U+017F, U+212A, U+212B and U+1E9E together with s, k, å and ß;
            // ECMAScript's non-Unicode ignore-case (upper-casing) does not: a known difference
            // outside the alphabets the rules meet.
            for (char16_t& c : text)
                if (c == 0x017F || c == 0x212A || c == 0x212B || c == 0x1E9E) c = u'_';
        }
        out.push_back(wellFormed(text));
    }
    return out;
}

// --- shrinking ----------------------------------------------------------------------------------

std::u16string withoutRange(const std::vector<char32_t>& cps, std::size_t from, std::size_t n) {
    std::u16string out;
    for (std::size_t i = 0; i < cps.size(); ++i)
        if (i < from || i >= from + n) appendCodePoint(out, cps[i]);
    return out;
}

// The smallest input (by removing code points) on which the two engines still disagree.
std::u16string shrink(Node& node, const Regex& re, std::u16string input) {
    for (bool progress = true; progress;) {
        progress = false;
        const std::vector<char32_t> cps = codePoints(input);
        for (std::size_t chunk = std::max<std::size_t>(cps.size() / 2, 1); chunk >= 1 && !progress; chunk /= 2) {
            std::vector<std::u16string> candidates;
            for (std::size_t from = 0; from + chunk <= cps.size(); from += chunk)
                candidates.push_back(withoutRange(cps, from, chunk));
            if (candidates.empty()) break;
            const std::string answer = node.ask(request(re, candidates));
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
    ASSERT_TRUE(node.start(&why)) << why;
    const auto patterns = registeredPatterns();
    ASSERT_GE(patterns.size(), std::size(kRewriteCases));
    // QUILLARA_DIFFTEST_INPUTS raises the number of inputs per pattern for a deeper search.
    const char* wanted = std::getenv("QUILLARA_DIFFTEST_INPUTS");
    const std::size_t perPattern = wanted && std::atoi(wanted) > 0 ? std::atoi(wanted) : 400;
    std::size_t inputs = 0;
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        const Pattern& re = *patterns[index];
        const std::string shown = "/" + toUtf8(re.pattern()) + "/" + flagsOf(re.options());
        if (!re.ok()) {
            ADD_FAILURE() << "pattern " << shown << " does not compile: " << re.error();
            continue;
        }
        const auto generated = generate(re, perPattern, 0x9E3779B9u ^ static_cast<unsigned>(index * 7919));
        inputs += generated.size();
        const std::string answer = node.ask(request(re, generated));
        ASSERT_FALSE(answer.empty()) << "Node stopped answering at pattern " << shown;
        if (answer.rfind("ok ", 0) != 0) {
            ADD_FAILURE() << "pattern " << shown << " is not valid ECMAScript: " << answer.substr(6);
            continue;
        }
        const auto theirs = splitAnswer(answer.substr(3));
        ASSERT_EQ(theirs.size(), generated.size()) << shown;
        for (std::size_t k = 0; k < generated.size(); ++k) {
            if (ours(re, generated[k]) == theirs[k]) continue;
            const std::u16string minimal = shrink(node, re, generated[k]);
            const std::string expected = splitAnswer(node.ask(request(re, {minimal})).substr(3)).front();
            ADD_FAILURE() << "pattern " << shown << " disagrees with Node on input " << readable(minimal)
                          << "\n  ours: " << ours(re, minimal) << "\n  node: " << expected
                          << "\n  (matches as start,end per group; then # and the replaced text in hex units)";
            break;
        }
    }
    RecordProperty("patterns", static_cast<int>(patterns.size()));
    RecordProperty("inputs", static_cast<int>(inputs));
    std::printf("compared %zu patterns over %zu inputs\n", patterns.size(), inputs);
}

}  // namespace
}  // namespace quillara::text
