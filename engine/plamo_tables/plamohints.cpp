#include "engine/plamo_tables/plamohints.h"

#include <algorithm>
#include <iterator>

#include "engine/text/regex.h"
#include "engine/text/text.h"

namespace quillara {

namespace {

using text::Pattern;
using text::Regex;

// Word-boundary classes: any letter, mark or number for languages written with spaces; ASCII
// letters and digits for the others (where a word runs straight into the next one).
constexpr std::u16string_view kLetters = uR"(\p{L}\p{M}\p{N})";
constexpr std::u16string_view kAscii = u"A-Za-z0-9";
constexpr unsigned kTableOptions = text::kUnicode | text::kIgnoreCase;

const Pattern kSpaces{u" {2,}", text::kCodeUnits};

// One accepted (key, value) line of a hints or normalisation file.
struct Line {
    std::u16string key, value;
    int number;
};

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

// ---- PlamoHints ----

struct PlamoHints::Entry {
    Regex pattern;
    std::u16string value;
};

PlamoHints::PlamoHints() = default;
PlamoHints::PlamoHints(PlamoHints&&) noexcept = default;
PlamoHints& PlamoHints::operator=(PlamoHints&&) noexcept = default;
PlamoHints::~PlamoHints() = default;

PlamoHints PlamoHints::parse(std::u16string_view fileText, bool letters, bool korean) {
    PlamoHints h;
    for (auto& line : readLines(fileText, h.m_skipped)) {
        const std::u16string key = Regex::escape(line.key);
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
        if (auto m = e.pattern.match(text)) found.emplace_back(m->str(), e.value);
    }
    // Hits are compared by their matched texts, not by position: "York" goes whenever "New York"
    // was found, even if York also stands alone elsewhere.
    std::vector<std::u16string> lower;
    lower.reserve(found.size());
    for (const auto& hit : found) lower.push_back(text::toLower(hit.first));
    PlamoEntries kept;
    for (std::size_t i = 0; i < found.size(); ++i) {
        bool inside = false;
        for (std::size_t j = 0; j < found.size() && !inside; ++j) {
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
        if (!n.m_map.try_emplace(text::toLower(line.key), std::move(line.value)).second)
            n.m_shadowed.push_back(line.number);
        escaped.push_back(Regex::escape(line.key));
    }
    std::sort(n.m_shadowed.begin(), n.m_shadowed.end());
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
        auto found = m_map.find(text::toLower(m.view()));
        std::u16string value = found != m_map.end() ? found->second : m.str();
        return m_spaced ? value : u" " + value + u" ";
    });
    if (m_spaced) return out;
    return text::trim(kSpaces.replace(out, u" "));
}

}  // namespace quillara
