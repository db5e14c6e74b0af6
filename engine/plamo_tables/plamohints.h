// Per-language tables outside the Korean–Japanese pair.
//
// PlamoHints supplies prompt entries the way the glossary does: when a listed term occurs in the
// source text as a whole word, (the term as found, its preferred rendering) goes into the prompt.
// PlamoNorm rewrites the source text itself, replacing listed words (chat spellings, abbreviations)
// with a standard form before the prompt is built.
//
// File format (both): UTF-8 lines split at "\n"; a line starting with "#" is a comment; otherwise
// key "\t" value [ "\t" ignored fields ], both trimmed of white space; a line with fewer than two
// fields or an empty key is skipped. Keys match case-insensitively (Unicode) and literally. Parsed
// tables are immutable and safe to share between threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/plamo_tables/plamoentries.h"

namespace quillara {

namespace text {
class Regex;
}

class PlamoHints {
public:
    // Parses a hints file. `letters`: word boundaries are any Unicode letter, mark or number (for
    // languages written with spaces); otherwise ASCII letters and digits only. `korean`: the key
    // must only not follow a Hangul syllable (particles may follow it); `letters` is then unused.
    // Never fails: malformed lines are skipped and listed in skippedLines().
    static PlamoHints parse(std::u16string_view text, bool letters, bool korean = false);

    PlamoHints(PlamoHints&&) noexcept;
    PlamoHints& operator=(PlamoHints&&) noexcept;
    ~PlamoHints();

    // For each entry in file order whose key occurs in `text`: (the first match as written in
    // `text`, value); less every hit whose matched text, lower-cased, lies inside a longer hit's.
    PlamoEntries forPrompt(std::u16string_view text) const;

    std::size_t size() const;
    // 1-based numbers of the lines that were neither a comment, blank nor an accepted entry.
    const std::vector<int>& skippedLines() const;

private:
    struct Entry;
    PlamoHints();
    std::vector<Entry> m_entries;
    std::vector<int> m_skipped;
};

class PlamoNorm {
public:
    // Parses a normalisation file. `spaced`: the language is written with spaces between words
    // (Unicode word boundaries, replacements inserted as they are); otherwise ASCII word
    // boundaries, each replacement set off by single spaces. Where two keys are equal after
    // lower-casing, the first longest one wins. Never fails.
    static PlamoNorm parse(std::u16string_view text, bool spaced);

    PlamoNorm(PlamoNorm&&) noexcept;
    PlamoNorm& operator=(PlamoNorm&&) noexcept;
    ~PlamoNorm();

    // `text` with every listed word (longest key first, case-insensitive) replaced by its standard
    // form. Unspaced: runs of spaces then collapse to one and both ends are trimmed. A table
    // without entries returns `text` unchanged.
    std::u16string apply(std::u16string_view text) const;

    bool spaced() const { return m_spaced; }
    // Number of distinct (lower-cased) keys.
    std::size_t size() const { return m_map.size(); }
    // 1-based numbers of the lines that were neither a comment, blank nor an accepted entry.
    const std::vector<int>& skippedLines() const { return m_skipped; }
    // 1-based numbers of accepted lines whose key was shadowed by an equal (lower-cased) key.
    const std::vector<int>& shadowedLines() const { return m_shadowed; }

private:
    PlamoNorm();
    std::unordered_map<std::u16string, std::u16string> m_map;  // lower-cased key -> value
    std::unique_ptr<text::Regex> m_pattern;                    // none without entries
    bool m_spaced = true;
    std::vector<int> m_skipped;
    std::vector<int> m_shadowed;
};

}  // namespace quillara
