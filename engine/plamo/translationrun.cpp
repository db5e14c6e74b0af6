/*
 * Translates a list of texts through a generation function supplied by the caller. If a text is
 * over the piece limit, the whole list is cut into pieces that go through plamoRunMany again;
 * otherwise quick answers are taken first and the remaining texts become requests in one call.
 * Outputs are trimmed, repaired line by line if a glossary is present, and finished by direction,
 * and greetings are fitted last. Nothing is kept between runs; results are matched to texts purely
 * by position, so each step must preserve order and count.
 */
#include "engine/plamo/translationrun.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "engine/plamo/plamofinish.h"
#include "engine/plamo/prompt.h"
#include "engine/plamo/system.h"
#include "engine/plamo_ja/quickja.h"
#include "engine/plamo_ko/posteditor.h"
#include "engine/plamo_ko/sourcenorm.h"
#include "engine/plamo_tables/plamoglossary.h"
#include "engine/text/text.h"

namespace quillara {

namespace {

// Counted in UTF-16 units, inclusive. It is not passed to plamoPieces, so a change here must still
// leave that function's pieces within the limit, or the nested run would cut them again.
constexpr std::size_t kPieceLimit = 200;

// A missing map and a missing language both give null. The pointer refers into the caller's map
// and is valid only as long as that map's entry.
template <typename Table>
const Table* tableFor(const std::map<std::u16string, Table>* tables, std::u16string_view lang) {
    if (!tables) return nullptr;
    auto found = tables->find(std::u16string(lang));
    return found == tables->end() ? nullptr : &found->second;
}

std::u16string prepare(std::u16string t, std::u16string_view source, std::u16string_view target,
                       const PlamoRunTables& tables) {
    if (source == u"ko") {
        t = plamoNormKo(t);
    } else if (source == u"sr") {
        // Runs before the norm table below, so a table for Serbian sees the text in its converted
        // form.
        t = plamoSrLatin(t);
    }
    if (source != u"ko") {
        if (const auto* norm = tableFor(tables.norm, source)) t = norm->apply(t);
    }
    // Phrases are replaced before slang, on text already normalized. Korean going to Japanese
    // skips both.
    if (source == u"ko" && target != u"ja") t = plamoSlangKo(plamoPhraseKo(t));
    return t;
}

PlamoEntries entriesFor(std::u16string_view t, std::u16string_view source, std::u16string_view target,
                        const PlamoGlossary* glossary, const PlamoRunTables& tables) {
    // A glossary shuts out the hint tables even when it has no entry for this text.
    if (glossary) return glossary->forPrompt(t);
    if (target == u"ko") {
        if (const auto* hints = tableFor(tables.hints, source)) return hints->forPrompt(t);
    }
    if (source == u"ko") {
        if (const auto* hints = tableFor(tables.hintsKo, target)) return hints->forPrompt(t);
    }
    return {};
}

std::tm systemLocalTime() {
    return system::localTime(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

// Runs before lines are counted and before unlooping, so neither sees the blanks around an output.
std::vector<std::u16string> trimmedAll(std::vector<std::u16string> outputs) {
    for (auto& o : outputs) o = text::trim(o);
    return outputs;
}

// Calls `generate` and checks that it kept its promise of one output per request.
std::vector<std::u16string> generateChecked(const PlamoGenerate& generate,
                                            const std::vector<PlamoRequest>& requests) {
    auto outputs = generate(requests);
    // Later steps pair outputs with requests by index, so a wrong count would shift or overrun
    // them; it ends the run like a failed generation.
    if (outputs.size() != requests.size()) throw PlamoUnavailable("generate");
    return outputs;
}

// Path A: texts over the piece limit are cut into pieces; all non-blank pieces of all texts are
// translated in one run and put back between their followers.
std::vector<std::u16string> runPieces(const std::vector<std::u16string>& texts, std::u16string_view source,
                                      std::u16string_view target, const PlamoGlossary* glossary,
                                      const PlamoGenerate& generate, const PlamoRunTables& tables) {
    // The target decides the joiner, because it goes between translated pieces: nothing for
    // unspaced languages, a space for the others.
    const std::u16string joiner = plamoUnspaced(target) ? u"" : u" ";
    std::vector<std::vector<std::pair<std::u16string, std::u16string>>> pieces;
    std::vector<std::u16string> flat;
    for (const auto& t : texts) {
        if (t.size() <= kPieceLimit) {
            // A short text becomes one piece with an empty follower, so it is rebuilt by the same
            // loop as the long ones.
            pieces.push_back({{t, u""}});
        } else {
            pieces.push_back(plamoPieces(t, joiner));
        }
        for (const auto& [piece, follower] : pieces.back()) {
            // Must be the same blank test as in the rebuilding loop below, which advances through
            // the translations only for pieces that were sent.
            if (!text::trimView(piece).empty()) flat.push_back(piece);
        }
    }
    // Quick answers, line repair, finishing and greetings therefore work on each piece, not on the
    // rebuilt text. If all pieces are blank, the list is empty and nothing is generated.
    const auto translated = plamoRunMany(flat, source, target, glossary, generate, tables);
    std::vector<std::u16string> out;
    std::size_t next = 0;
    for (const auto& textPieces : pieces) {
        std::u16string rebuilt;
        for (const auto& [piece, follower] : textPieces) {
            rebuilt += text::trimView(piece).empty() ? piece : translated.at(next++);
            rebuilt += follower;
        }
        out.push_back(std::move(rebuilt));
    }
    return out;
}

std::u16string finish(std::u16string out, std::u16string_view sourceText, std::u16string_view source,
                      std::u16string_view target, const PlamoGlossary* glossary) {
    // Repetitions are collapsed first, so the editors below work on the shortened text.
    out = plamoUnloop(out);
    // Without a glossary the target alone picks the editor. With one, the pair is Korean–Japanese
    // and the source tells the direction.
    if (!glossary) {
        if (target == u"en") return plamoPostEn(out);
        if (target == u"ko") return plamoPostKoChat(out);
        return plamoPostOther(out, target);
    }
    if (source == u"ja") return plamoPostKo(out, sourceText, *glossary);
    // Korean to Japanese: emoticons, then the currency: an amount in won must not come out as yen.
    out = plamoEmoJa(out);
    // The replacement hits every 円 in the output, so it is done only if the source has a won
    // amount and no mention of yen: "3만원 줘" turns 3万円 into 3万ウォン, while a source naming both keeps
    // 円.
    if (plamoWonAmount.test(sourceText) && !text::contains(sourceText, u"엔"))
        out = text::replaceAll(out, u"円", u"ウォン");
    return out;
}

// Japanese greetings fitted to the time of day (Korean to Japanese only), the clock read once.
void fitGreetings(std::vector<std::u16string>& out, const std::vector<std::u16string>& texts,
                  std::u16string_view source, std::u16string_view target, const PlamoRunTables& tables) {
    if (source != u"ko" || target != u"ja") return;
    const std::tm now = tables.localTime ? tables.localTime() : systemLocalTime();
    // Expects `out` and `texts` to have the same length and order.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = plamoGreetingJa(texts[i], out[i], now);
}

}  // namespace

PlamoRequest plamoRequest(std::u16string_view text, std::u16string_view source, std::u16string_view target,
                          const PlamoGlossary* glossary, const PlamoRunTables& tables) {
    const std::u16string t = prepare(std::u16string(text), source, target, tables);
    // Entries are looked up in the prepared text, the same one that goes into the prompt.
    const auto entries = entriesFor(t, source, target, glossary, tables);
    const std::size_t perUnit = plamoWideScript(target) ? 10 : 4;
    // Ten units allow 72 tokens, or 132 in a wide script. The cap takes effect from 100 units in a
    // wide script and from 249 in others, and it keeps the value within an int.
    const std::size_t limit = std::clamp<std::size_t>(t.size() * perUnit + 32, 32, 1024);
    return {plamoPrompt(t, source, target, entries), static_cast<int>(limit)};
}

std::vector<std::u16string> plamoRunMany(const std::vector<std::u16string>& texts, std::u16string_view source,
                                         std::u16string_view target, const PlamoGlossary* glossary,
                                         const PlamoGenerate& generate, const PlamoRunTables& tables) {
    if (std::any_of(texts.begin(), texts.end(), [](const auto& t) { return t.size() > kPieceLimit; })) {
        return runPieces(texts, source, target, glossary, generate, tables);
    }

    // An empty slot means not yet answered; `pending` keeps the indexes of those slots, and
    // requests and outputs below follow its order.
    std::vector<std::optional<std::u16string>> results(texts.size());
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Quick answers see the text as given, before any preparation.
        if (glossary)
            results[i] =
                source == u"ja" ? plamoQuickKo(texts[i], *glossary) : plamoQuickJa(texts[i], *glossary);
        if (!results[i]) pending.push_back(i);
    }

    if (!pending.empty()) {
        std::vector<PlamoRequest> requests;
        for (auto i : pending) requests.push_back(plamoRequest(texts[i], source, target, glossary, tables));
        auto outputs = trimmedAll(generateChecked(generate, requests));

        // Lost lines: with a glossary, an output with fewer non-blank lines than its source is
        // translated again line by line, in one more generation call.
        if (glossary) {
            std::vector<std::size_t> marked;  // indexes into `pending`
            std::vector<PlamoRequest> lineRequests;
            for (std::size_t k = 0; k < pending.size(); ++k) {
                const auto& source_ = texts[pending[k]];
                // An output with as many lines or more is kept. An empty output for a one-line
                // text counts as lost too and is requested again.
                if (plamoLineCount(outputs[k]) >= plamoLineCount(source_)) continue;
                marked.push_back(k);
                for (const auto& line : text::split(source_, u"\n")) {
                    if (!text::trimView(line).empty())
                        lineRequests.push_back(plamoRequest(line, source, target, glossary, tables));
                }
            }
            if (!marked.empty()) {
                // One list holds the lines of all marked texts; `next` runs on across them, so
                // both loops must visit texts and lines in the same order and skip the same blank
                // lines. These outputs are not checked for lost lines again.
                const auto lineOutputs = trimmedAll(generateChecked(generate, lineRequests));
                std::size_t next = 0;
                for (auto k : marked) {
                    // Starts from the source's own lines, so blank ones keep their place and the
                    // line count matches the source.
                    auto lines = text::split(texts[pending[k]], u"\n");
                    for (auto& line : lines) {
                        if (!text::trimView(line).empty()) line = lineOutputs.at(next++);
                    }
                    outputs[k] = text::join(lines, u"\n");
                }
            }
        }

        for (std::size_t k = 0; k < pending.size(); ++k) {
            const auto i = pending[k];
            results[i] = finish(std::move(outputs[k]), texts[i], source, target, glossary);
        }
    }

    std::vector<std::u16string> out;
    out.reserve(texts.size());
    // Each slot is filled by now, by a quick answer or by the loop above, so it can be
    // dereferenced.
    for (auto& r : results) out.push_back(std::move(*r));
    // Comes after the merge so that quick answers get their greetings fitted as well.
    fitGreetings(out, texts, source, target, tables);
    return out;
}

bool plamoWhole(std::u16string_view text) {
    return text.size() <= kPieceLimit;
}

std::u16string plamoFinishPartial(std::u16string_view raw, std::u16string_view text,
                                  std::u16string_view source, std::u16string_view target,
                                  const PlamoGlossary* glossary, const PlamoRunTables& tables) {
    // No quick answer or line repair happens here, so the final translation can still differ from
    // the last partial one.
    std::vector<std::u16string> out = {finish(text::trim(raw), text, source, target, glossary)};
    fitGreetings(out, {std::u16string(text)}, source, target, tables);
    return std::move(out[0]);
}

std::u16string plamoRun(std::u16string_view text, std::u16string_view source, std::u16string_view target,
                        const PlamoGlossary* glossary, const PlamoGenerateOne& generate,
                        const PlamoRunTables& tables) {
    // Sends the requests of a list one after another. An exception from `generate` passes straight
    // through and ends the run, dropping the outputs gathered so far.
    const PlamoGenerate each = [&](const std::vector<PlamoRequest>& requests) {
        std::vector<std::u16string> outputs;
        for (const auto& r : requests) outputs.push_back(generate(r));
        return outputs;
    };
    return plamoRunMany({std::u16string(text)}, source, target, glossary, each, tables).at(0);
}

}  // namespace quillara
