// `quillara-cli step` functions of the glossary, the hints and normalisation tables and the output
// finishers. Table-based functions take the table's file text and parse it on every call.
#include <string>

#include "engine/plamo/plamofinish.h"
#include "engine/plamo_tables/plamoglossary.h"
#include "engine/plamo_tables/plamohints.h"
#include "tools/cli/step.h"

namespace quillara::cli {
namespace {

// Runs the glossary, hint and normalisation tables and the output finishers on data carried
// entirely by the request. Steps that need a table build it from its text, use it for one call and
// discard it, so no table state passes from one input line to the next. For the glossary steps
// this helper parses argument 1, turns a parse failure into a StepError with the parser's message,
// and moves the result out of the local parse object.
PlamoGlossary glossary(const Args& a) {
    auto parsed = PlamoGlossary::parse(a.text(0));
    if (!parsed) throw StepError("glossary: " + parsed.error);
    return std::move(*parsed.glossary);
}

// "HH:MM" (hour 0–23, minute 0–59) as a local time of which only the hour and minute are set.
std::tm clockTime(const std::u16string& hhmm) {
    // The -100 for a non-digit outweighs whatever the other digit adds: "1a" gives 10 - 100 = -90,
    // which the range check below refuses.
    auto digit = [&](std::size_t i) { return hhmm[i] >= u'0' && hhmm[i] <= u'9' ? hhmm[i] - u'0' : -100; };
    std::tm t{};
    // The length is tested first, so the indexing here and in digit stays within the five
    // characters.
    if (hhmm.size() == 5 && hhmm[2] == u':') {
        t.tm_hour = digit(0) * 10 + digit(1);
        t.tm_min = digit(3) * 10 + digit(4);
    } else {
        // A wrong shape such as "9:05" (four characters) is given an impossible hour, so it ends
        // in the same error as "24:00".
        t.tm_hour = -1;
    }
    if (t.tm_hour < 0 || t.tm_hour > 23 || t.tm_min < 0 || t.tm_min > 59)
        throw StepError("time must be HH:MM");
    return t;
}

const Step kGlossaryHits{"PlamoGlossary.hits", [](const Args& a) {
                             a.expect(2);
                             return json(glossary(a).hits(a.text(1)));
                         }};
const Step kGlossaryForPrompt{"PlamoGlossary.forPrompt", [](const Args& a) {
                                  a.expect(2);
                                  return json(glossary(a).forPrompt(a.text(1)));
                              }};
const Step kGlossaryExact{"PlamoGlossary.exact", [](const Args& a) {
                              a.expect(2);
                              return json(glossary(a).exact(a.text(1)));
                          }};
const Step kGlossaryTitlesEge{"PlamoGlossary.titlesEge", [](const Args& a) {
                                  a.expect(1);
                                  return json(glossary(a).titlesEge());
                              }};
const Step kNamesTsv{"namesTsv", [](const Args& a) {
                         a.expect(2);
                         // The pairs come first and the text second; an element that is not
                         // exactly two strings fails the whole call.
                         return json(namesTsv(a.pairs(0), a.text(1)));
                     }};
const Step kHintsForPrompt{
    "PlamoHints.forPrompt", [](const Args& a) {
        a.expect(4);
        // The table text and its two flags come first, the text to look up last. The flags must be
        // real booleans: 0 or 1 is refused.
        return json(PlamoHints::parse(a.text(0), a.boolean(1), a.boolean(2)).forPrompt(a.text(3)));
    }};
const Step kNormApply{"PlamoNorm.apply", [](const Args& a) {
                          a.expect(3);
                          return json(PlamoNorm::parse(a.text(0), a.boolean(1)).apply(a.text(2)));
                      }};
const Step kPostEn{"plamoPostEn", [](const Args& a) {
                       a.expect(1);
                       return json(plamoPostEn(a.text(0)));
                   }};
const Step kPostOther{"plamoPostOther", [](const Args& a) {
                          a.expect(2);
                          return json(plamoPostOther(a.text(0), a.text(1)));
                      }};
const Step kSrLatin{"plamoSrLatin", [](const Args& a) {
                        a.expect(1);
                        return json(plamoSrLatin(a.text(0)));
                    }};
const Step kGreetingJa{"plamoGreetingJa", [](const Args& a) {
                           a.expect(3);
                           // The time comes from the request and this step reads no clock itself,
                           // so a caller can ask for any hour of the day.
                           return json(plamoGreetingJa(a.text(0), a.text(1), clockTime(a.text(2))));
                       }};

}  // namespace
}  // namespace quillara::cli
