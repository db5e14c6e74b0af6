// `quillara-cli step` functions of the Hangul syllable arithmetic.
#include "engine/text/hangul.h"
#include "tools/cli/step.h"

namespace quillara::cli {
namespace {

// Runs the Hangul helpers singly, checking argument counts and numeric ranges before the engine
// functions are called.
const Step kDec{"_dec", [](const Args& a) {
                    a.expect(1);
                    const text::Jamo j = text::decompose(a.text(0));
                    // Same order as the arguments of `_com`: initial, medial, final.
                    return QJsonValue(QJsonArray{j.initial, j.medial, j.final});
                }};
const Step kCom{"_com", [](const Args& a) {
                    a.expect(2, 3);
                    // An omitted final becomes 0, which in Unicode's numbering means no final
                    // consonant.
                    const int initial = a.integer(0), medial = a.integer(1),
                              final = a.has(2) ? a.integer(2) : 0;
                    // Unicode numbers syllables (initial * 21 + medial) * 28 + final, so 18, 20,
                    // 27 gives 11171, the last one. A medial of 21 would collide with the next
                    // initial.
                    if (initial < 0 || initial > 18 || medial < 0 || medial > 20 || final < 0 || final > 27)
                        throw StepError("indices must be initial 0–18, medial 0–20, final 0–27");
                    return json(text::compose(initial, medial, final));
                }};
const Step kBright{"_bright", [](const Args& a) {
                       a.expect(1);
                       return json(text::brightVowel(a.text(0)));
                   }};
const Step kLast{"_last", [](const Args& a) {
                     a.expect(1);
                     return json(text::lastUnit(a.text(0)));
                 }};
const Step kInit{"_init", [](const Args& a) {
                     a.expect(1, 2);
                     const int n = a.has(1) ? a.integer(1) : 1;
                     // Must precede the cast: -1 as `std::size_t` would become the largest value.
                     // Zero is accepted.
                     if (n < 0) throw StepError("argument 2 must not be negative");
                     return json(text::withoutLast(a.text(0), static_cast<std::size_t>(n)));
                 }};

}  // namespace
}  // namespace quillara::cli
