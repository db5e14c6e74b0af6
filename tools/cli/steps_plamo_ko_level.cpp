// `quillara-cli step` functions of the Korean speech level, the conjugation and spelling repairs
// and the kana transcription.
#include "plamo_ko/kana.h"
#include "plamo_ko/repairs.h"
#include "plamo_ko/speechlevel.h"
#include "step.h"

namespace quillara::cli {
namespace {

// A step over one text that returns a text.
#define QUILLARA_TEXT_STEP(var, fn)                 \
    const Step var{#fn, [](const Args& a) {         \
        a.expect(1);                                \
        return json(fn(a.text(0)));                 \
    }}

QUILLARA_TEXT_STEP(kDePolite, _dePolite);
QUILLARA_TEXT_STEP(kVowelStem, _vowelStem);
QUILLARA_TEXT_STEP(kConsStem, _consStem);
QUILLARA_TEXT_STEP(kRae, _rae);
QUILLARA_TEXT_STEP(kFixEumseum, _fixEumseum);
QUILLARA_TEXT_STEP(kFixRieulNeun, _fixRieulNeun);
QUILLARA_TEXT_STEP(kFixIrreg, _fixIrreg);
QUILLARA_TEXT_STEP(kFixLeftover, _fixLeftover);
QUILLARA_TEXT_STEP(kKanaToHangul, plamoKanaToHangul);
QUILLARA_TEXT_STEP(kIsPresent, _isPresent);
QUILLARA_TEXT_STEP(kIsIntent, _isIntent);
QUILLARA_TEXT_STEP(kEumKeep, _eumKeep);

#undef QUILLARA_TEXT_STEP

// keepPresent may be left out (false).
const Step kToHaeche{"plamoToHaeche", [](const Args& a) {
    a.expect(1, 2);
    return json(plamoToHaeche(a.text(0), a.has(1) && a.boolean(1)));
}};
const Step kConj{"_conj", [](const Args& a) {
    a.expect(2);
    return json(_conj(a.text(0), a.boolean(1)));
}};
const Step kVolition{"_volition", [](const Args& a) {
    a.expect(2);
    return json(_volition(a.text(0), a.text(1)));
}};
// The test pattern: whether the text contains a nominalised ending.
const Step kEumseum{"_eumseum", [](const Args& a) {
    a.expect(1);
    return json(_eumseum.test(a.text(0)));
}};
const Step kBatchim{"_batchim", [](const Args& a) {
    a.expect(2);
    const int f = a.integer(1);
    if (f < 0 || f > 27) throw StepError("argument 2 must be a final index from 0 to 27");
    return json(_batchim(a.text(0), f));
}};

}  // namespace
}  // namespace quillara::cli
