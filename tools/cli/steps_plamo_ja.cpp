// `quillara-cli step` functions of the source preparation: quick answers, emoticons and the Korean
// source normalisation. Table-based functions take the table's file text and parse it on every call.
#include <algorithm>

#include "engine/plamo_ja/quickja.h"
#include "engine/plamo_ko/sourcenorm.h"
#include "engine/plamo_tables/plamoglossary.h"
#include "tools/cli/step.h"

namespace quillara::cli {
namespace {

const Step kQuickJa{"plamoQuickJa", [](const Args& a) {
                        a.expect(2);
                        auto parsed = PlamoGlossary::parse(a.text(1));
                        if (!parsed) throw StepError("glossary: " + parsed.error);
                        return json(plamoQuickJa(a.text(0), *parsed.glossary));
                    }};
const Step kEmo{"_emo", [](const Args& a) {
                    a.expect(1);
                    return json(plamoEmoJa(a.text(0)));
                }};
// The won pattern: whether the text holds an amount in won.
const Step kWon{"_won", [](const Args& a) {
                    a.expect(1);
                    return json(plamoWonAmount.test(a.text(0)));
                }};
const Step kNormKo{"plamoNormKo", [](const Args& a) {
                       a.expect(1);
                       return json(plamoNormKo(a.text(0)));
                   }};
const Step kPhraseKo{"plamoPhraseKo", [](const Args& a) {
                         a.expect(2);
                         return json(plamoPhraseKo(a.text(1), plamoParsePhrase(a.text(0))));
                     }};
const Step kSlangKo{"plamoSlangKo", [](const Args& a) {
                        a.expect(2);
                        return json(plamoSlangKo(a.text(1), plamoParseSlang(a.text(0))));
                    }};
const Step kParsePhrase{"plamoParsePhrase", [](const Args& a) {
                            a.expect(1);
                            return json(TextPairs(plamoParsePhrase(a.text(0))));
                        }};
// The slang table as (token, standard form) pairs, sorted by token.
const Step kParseSlang{"plamoParseSlang", [](const Args& a) {
                           a.expect(1);
                           const auto table = plamoParseSlang(a.text(0));
                           TextPairs pairs(table.begin(), table.end());
                           std::sort(pairs.begin(), pairs.end());
                           return json(pairs);
                       }};

}  // namespace
}  // namespace quillara::cli
