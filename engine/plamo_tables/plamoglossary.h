// The glossary of the Korean–Japanese pair: term pairs that go into prompts, whole-text answers that
// let a trivial input skip the model, and the Korean titles the post-editor must leave alone.
//
// One glossary per source language ("ja": Japanese terms with Korean renderings; "ko": Korean terms
// with Japanese renderings). The engine parses the file text with the user's names appended
// (`namesTsv`) and rebuilds the glossary when the names change. A parsed glossary is immutable and
// safe to share between threads.
//
// File format: UTF-8 lines split at "\n" (a CRLF line end is accepted as well). Blank lines and lines
// starting with "#" are ignored. Otherwise: term "\t" rendering column [ "\t" ignored fields ]; fields
// are not trimmed. The term is "=text" (exact: only the whole trimmed input), "re:pattern" (an
// ECMAScript pattern, case-sensitive, code units; "\d" also matches full-width digits) or plain text
// (a substring). The column holds alternatives separated by " / "; the first is the rendering. A
// column starting with "~" or "(" is an answer only: never written into a prompt.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/plamo_tables/plamoentries.h"

namespace quillara {

class PlamoGlossary {
public:
    struct Parsed;

    // Parses the file text (names lines appended). Never throws: a "re:" entry whose pattern does not
    // compile makes the whole parse fail, and `error` names that line ("line N: …"). Malformed lines
    // (fewer than two fields, an empty term) are skipped and listed in skippedLines().
    static Parsed parse(std::u16string_view text);

    PlamoGlossary(PlamoGlossary&&) noexcept;
    PlamoGlossary& operator=(PlamoGlossary&&) noexcept;
    ~PlamoGlossary();

    // Every entry that applies to `text`, in file order: (matched term, whole rendering column).
    // Pattern entries give their first match (leading/trailing "\n" removed); exact entries apply
    // when `text` trimmed equals their text; plain entries when `text` contains their term.
    PlamoEntries hits(std::u16string_view text) const;

    // The entries for a prompt about `text`: hits whose column is not answer-only, as (term, first
    // alternative), less each term that occurs in `text` only inside a longer hit term.
    PlamoEntries forPrompt(std::u16string_view text) const;

    // The first alternative of the first exact entry whose text equals `text` exactly (callers trim
    // first); nothing when there is none. Answer-only columns ("~…", "(…") are returned as well.
    std::optional<std::u16string> exact(std::u16string_view text) const;

    // Protected Korean titles containing "에게" (first alternatives of the columns, plus the two
    // fixed titles), without duplicates, longest first. Fixed at parse time.
    const std::vector<std::u16string>& titlesEge() const;

    // Number of accepted entries.
    std::size_t size() const;
    // 1-based numbers of the lines that were neither blank, a comment nor an accepted entry.
    const std::vector<int>& skippedLines() const;

private:
    struct Entry;
    PlamoGlossary();
    std::vector<Entry> m_entries;
    std::vector<std::u16string> m_titlesEge;
    std::vector<int> m_skipped;
};

// Result of PlamoGlossary::parse: the glossary, or the error that stopped the parse.
struct PlamoGlossary::Parsed {
    std::optional<PlamoGlossary> glossary;
    std::string error;  // empty on success
    explicit operator bool() const { return glossary.has_value(); }
};

// Glossary lines made from the user's name entries (Japanese spelling, Korean spelling): tabs and
// line breaks inside a spelling become spaces, both are trimmed, empty ones are skipped; the line is
// "japanese\tkorean" for source language "ja" and "korean\tjapanese" otherwise. Lines that would
// start with "=" or "re:" are dropped. Lines are joined with "\n" (no final line break).
std::u16string namesTsv(const std::vector<std::pair<std::u16string, std::u16string>>& entries,
                        std::u16string_view sourceLang);

}  // namespace quillara
