// The translation run: turns a list of source texts into finished translations. It tries quick
// answers, cuts long texts into pieces, builds each request (prepared text, prompt entries, prompt,
// token limit), calls the generation function it is given, repairs outputs that lost lines, collapses
// runaway repetitions, finishes each output by direction and fits Japanese greetings to the time of
// day. Apart from the generation function and the clock it is given, it is a pure function of its
// arguments and the tables it is handed.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/plamo_tables/plamohints.h"

namespace quillara {

class PlamoGlossary;

// The error of a translation the engine cannot serve. `reason` is "no_model", "load " followed by
// the library's status, or "generate"; `detail` says what is wrong when it is known (the model
// file's problem after a failed load). what() is "PlamoUnavailable(" + reason + ")", or
// "PlamoUnavailable(" + reason + ": " + detail + ")" with a detail.
class PlamoUnavailable : public std::runtime_error {
public:
    explicit PlamoUnavailable(std::string reason, std::string detail = {})
        : std::runtime_error("PlamoUnavailable(" + reason + (detail.empty() ? "" : ": " + detail) + ")"),
          m_reason(std::move(reason)),
          m_detail(std::move(detail)) {}
    const std::string& reason() const { return m_reason; }
    const std::string& detail() const { return m_detail; }

private:
    std::string m_reason;
    std::string m_detail;
};

// One generation request: the prompt text and the most tokens to generate.
struct PlamoRequest {
    std::u16string prompt;
    int maxTokens;
    bool operator==(const PlamoRequest&) const = default;
};

// Takes a list of requests and returns one output per request, in order; throws the engine's error
// (PlamoUnavailable) on failure, which ends the whole run.
using PlamoGenerate = std::function<std::vector<std::u16string>(const std::vector<PlamoRequest>&)>;
// The single-request form, used by plamoRun.
using PlamoGenerateOne = std::function<std::u16string(const PlamoRequest&)>;

// The per-language tables the engine has loaded before the run (keyed by language code), and the
// local clock, read once per run for the greeting fix.
struct PlamoRunTables {
    const std::map<std::u16string, PlamoHints>* hints = nullptr;    // source language -> Korean
    const std::map<std::u16string, PlamoHints>* hintsKo = nullptr;  // Korean -> target language
    const std::map<std::u16string, PlamoNorm>* norm = nullptr;      // source language
    std::function<std::tm()> localTime;                             // defaults to the system clock
};

// The request for one text (a whole text or one piece).
PlamoRequest plamoRequest(std::u16string_view text, std::u16string_view source, std::u16string_view target,
                          const PlamoGlossary* glossary, const PlamoRunTables& tables);

// Translations of `texts` from `source` (may be empty) into `target`, one per text, in order.
// `glossary` is present exactly for the Korean–Japanese pair.
std::vector<std::u16string> plamoRunMany(const std::vector<std::u16string>& texts, std::u16string_view source,
                                         std::u16string_view target, const PlamoGlossary* glossary,
                                         const PlamoGenerate& generate, const PlamoRunTables& tables);

// True when `text` is translated whole (not cut into pieces), so that the raw output of its first
// request is its translation.
bool plamoWhole(std::u16string_view text);

// What the user sees of a translation still arriving: `raw`, the output so far of the request for
// the whole `text`, trimmed and finished as the run finishes the complete output.
std::u16string plamoFinishPartial(std::u16string_view raw, std::u16string_view text,
                                  std::u16string_view source, std::u16string_view target,
                                  const PlamoGlossary* glossary, const PlamoRunTables& tables);

// The single-text form: plamoRunMany over one text, its requests sent one at a time in order.
std::u16string plamoRun(std::u16string_view text, std::u16string_view source, std::u16string_view target,
                        const PlamoGlossary* glossary, const PlamoGenerateOne& generate,
                        const PlamoRunTables& tables);

}  // namespace quillara
