#include "engine/plamo_tables/plamoglossary.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/text/regex.h"
#include "engine/text/text.h"

namespace quillara {

namespace {

using text::Pattern;
using text::Regex;

// An optional look-behind group without inner parentheses, e.g. "(?<=[^가-힣])?". PCRE2 cannot use
// a look-behind that is optional anyway, and dropping it keeps what the entry means.
const Pattern kOptionalLookbehind{uR"(\(\?<[=!][^()]*\)\?)", text::kCodeUnits};

constexpr std::u16string_view kExactPrefix = u"=";
constexpr std::u16string_view kPatternPrefix = u"re:";
constexpr std::u16string_view kAlternatives = u" / ";
constexpr std::u16string_view kEge = u"에게";
constexpr std::u16string_view kBlank{u"\0", 1};
constexpr std::u16string_view kFixedTitles[] = {u"호랑이에게 날개", u"빛나는 그대에게"};

std::u16string firstAlternative(std::u16string_view column) {
    return std::u16string(column.substr(0, column.find(kAlternatives)));
}

bool answerOnly(std::u16string_view column) {
    return text::startsWith(column, u"~") || text::startsWith(column, u"(");
}

// The pattern source of a "re:" term: "\d" also takes full-width digits, optional look-behinds go.
std::u16string patternSource(std::u16string_view written) {
    return kOptionalLookbehind.replace(text::replaceAll(written, uR"(\d)", u"[0-9０-９]"), u"");
}

std::u16string_view trimNewlines(std::u16string_view s) {
    while (!s.empty() && s.front() == u'\n') s.remove_prefix(1);
    while (!s.empty() && s.back() == u'\n') s.remove_suffix(1);
    return s;
}

// The adjacent code-unit pairs of a text, as a 4096-bit set indexed by a hash of the pair. A term
// whose first two units are not in the set cannot occur in the text, which spares most of the
// substring searches of a lookup over a few hundred entries.
class PairFilter {
public:
    explicit PairFilter(std::u16string_view text) {
        for (std::size_t i = 1; i < text.size(); ++i) set(slot(text[i - 1], text[i]));
    }
    bool mayContain(std::u16string_view term) const { return term.size() < 2 || has(slot(term[0], term[1])); }

private:
    static unsigned slot(char16_t a, char16_t b) { return ((a * 31u) ^ (b * 0x9E37u)) % kBits; }
    void set(unsigned i) { m_bits[i / 64] |= std::uint64_t{1} << (i % 64); }
    bool has(unsigned i) const { return (m_bits[i / 64] >> (i % 64)) & 1u; }
    static constexpr unsigned kBits = 4096;
    std::array<std::uint64_t, kBits / 64> m_bits{};
};

}  // namespace

struct PlamoGlossary::Entry {
    enum class Kind { Plain, Exact, Pattern };
    Kind kind;
    std::u16string term;  // without its "=" or "re:" prefix; for patterns the compiled source
    std::u16string column;
    std::unique_ptr<Regex> pattern;
};

PlamoGlossary::PlamoGlossary() = default;
PlamoGlossary::PlamoGlossary(PlamoGlossary&&) noexcept = default;
PlamoGlossary& PlamoGlossary::operator=(PlamoGlossary&&) noexcept = default;
PlamoGlossary::~PlamoGlossary() = default;

PlamoGlossary::Parsed PlamoGlossary::parse(std::u16string_view fileText) {
    PlamoGlossary g;
    int lineNo = 0;
    for (std::u16string& line : text::split(fileText, u"\n")) {
        ++lineNo;
        if (text::endsWith(line, u"\r")) line.pop_back();  // a file saved with CRLF line ends
        if (text::trimView(line).empty() || text::startsWith(line, u"#")) continue;
        auto fields = text::split(line, u"\t");
        if (fields.size() < 2) {
            g.m_skipped.push_back(lineNo);
            continue;
        }
        Entry e{Entry::Kind::Plain, std::move(fields[0]), std::move(fields[1]), nullptr};
        if (text::startsWith(e.term, kExactPrefix)) {
            e.kind = Entry::Kind::Exact;
            e.term.erase(0, kExactPrefix.size());
        } else if (text::startsWith(e.term, kPatternPrefix)) {
            e.kind = Entry::Kind::Pattern;
            e.term = patternSource(std::u16string_view(e.term).substr(kPatternPrefix.size()));
        }
        // An empty plain term or pattern would match every text, an empty exact term nothing useful.
        if (e.term.empty()) {
            g.m_skipped.push_back(lineNo);
            continue;
        }
        if (e.kind == Entry::Kind::Pattern) {
            e.pattern = std::make_unique<Regex>(e.term, text::kCodeUnits);
            if (!e.pattern->ok()) {
                return {std::nullopt, "line " + std::to_string(lineNo) + ": pattern " + text::toUtf8(e.term) +
                                          " does not compile: " + e.pattern->error()};
            }
        }
        g.m_entries.push_back(std::move(e));
    }

    std::vector<std::u16string> titles;
    auto addTitle = [&](std::u16string t) {
        if (std::find(titles.begin(), titles.end(), t) == titles.end()) titles.push_back(std::move(t));
    };
    for (const Entry& e : g.m_entries) {
        auto first = firstAlternative(e.column);
        if (text::contains(first, kEge)) addTitle(std::move(first));
    }
    for (auto t : kFixedTitles) addTitle(std::u16string(t));
    std::stable_sort(titles.begin(), titles.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    g.m_titlesEge = std::move(titles);
    return {std::move(g), {}};
}

PlamoEntries PlamoGlossary::hits(std::u16string_view text) const {
    PlamoEntries out;
    const std::u16string_view trimmed = text::trimView(text);
    const PairFilter pairs(text);
    for (const Entry& e : m_entries) {
        switch (e.kind) {
            case Entry::Kind::Pattern:
                if (auto m = e.pattern->match(text)) out.emplace_back(trimNewlines(m->view()), e.column);
                break;
            case Entry::Kind::Exact:
                if (trimmed == e.term) out.emplace_back(e.term, e.column);
                break;
            case Entry::Kind::Plain:
                if (pairs.mayContain(e.term) && text::contains(text, e.term))
                    out.emplace_back(e.term, e.column);
                break;
        }
    }
    return out;
}

PlamoEntries PlamoGlossary::forPrompt(std::u16string_view text) const {
    PlamoEntries candidates;
    for (auto& [term, column] : hits(text)) {
        if (!answerOnly(column)) candidates.emplace_back(std::move(term), firstAlternative(column));
    }
    // A term counts only where it occurs outside every longer candidate that contains it: 東京 is
    // not offered for 東京タワー unless 東京 also stands elsewhere in the text.
    // (Every hit term occurs in `text`, so a term that no other candidate contains is kept as is.)
    PlamoEntries kept;
    for (const auto& [term, rendering] : candidates) {
        std::optional<std::u16string> rest;  // `text` with the longer candidates blanked out by U+0000
        for (const auto& other : candidates) {
            const std::u16string& longer = other.first;
            if (longer != term && text::contains(longer, term))
                rest = text::replaceAll(rest ? *rest : text, longer, kBlank);
        }
        if (!rest || text::contains(*rest, term)) kept.emplace_back(term, rendering);
    }
    return kept;
}

std::optional<std::u16string> PlamoGlossary::exact(std::u16string_view text) const {
    for (const Entry& e : m_entries) {
        if (e.kind == Entry::Kind::Exact && e.term == text) return firstAlternative(e.column);
    }
    return std::nullopt;
}

const std::vector<std::u16string>& PlamoGlossary::titlesEge() const {
    return m_titlesEge;
}
std::size_t PlamoGlossary::size() const {
    return m_entries.size();
}
const std::vector<int>& PlamoGlossary::skippedLines() const {
    return m_skipped;
}

std::u16string namesTsv(const std::vector<std::pair<std::u16string, std::u16string>>& entries,
                        std::u16string_view sourceLang) {
    auto clean = [](std::u16string s) {
        for (char16_t& c : s) {
            if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
        }
        return text::trim(s);
    };
    std::vector<std::u16string> lines;
    for (const auto& [japanese, korean] : entries) {
        const std::u16string ja = clean(japanese), ko = clean(korean);
        if (ja.empty() || ko.empty()) continue;
        std::u16string line = sourceLang == u"ja" ? ja + u"\t" + ko : ko + u"\t" + ja;
        if (text::startsWith(line, kExactPrefix) || text::startsWith(line, kPatternPrefix)) continue;
        lines.push_back(std::move(line));
    }
    return text::join(lines, u"\n");
}

}  // namespace quillara
