// `quillara-cli step` functions of the Korean speech level, the conjugation and spelling repairs
// and the kana transcription.
#include "engine/plamo_ko/detail/kana.h"
#include "engine/plamo_ko/detail/repairs.h"
#include "engine/plamo_ko/detail/speechlevel.h"
#include "engine/plamo_ko/kana.h"
#include "engine/plamo_ko/repairs.h"
#include "engine/plamo_ko/speechlevel.h"
#include "tools/cli/step.h"

namespace quillara::cli {
namespace {

// A step that takes one text and passes it to `fn`.
template <auto fn>
StepFn oneText() {
    return [](const Args& a) {
        a.expect(1);
        return json(fn(a.text(0)));
    };
}

const Step kDePolite{"_dePolite", oneText<detail::dePolite>()};
const Step kIsPresent{"_isPresent", oneText<detail::isPresent>()};
const Step kVowelStem{"_vowelStem", oneText<detail::vowelStem>()};
const Step kConsStem{"_consStem", oneText<detail::consStem>()};
const Step kIsIntent{"_isIntent", oneText<detail::isIntent>()};
const Step kRae{"_rae", oneText<detail::rae>()};
const Step kFixEumseum{"_fixEumseum", oneText<detail::fixEumseum>()};
const Step kFixRieulNeun{"_fixRieulNeun", oneText<detail::fixRieulNeun>()};
const Step kFixIrreg{"_fixIrreg", oneText<detail::fixIrreg>()};
const Step kEumKeep{"_eumKeep", oneText<detail::eumKeep>()};
const Step kFixLeftover{"_fixLeftover", oneText<detail::fixLeftover>()};
const Step kKanaToHangul{"plamoKanaToHangul", oneText<plamoKanaToHangul>()};

// keepPresent may be left out (false).
const Step kToHaeche{"plamoToHaeche", [](const Args& a) {
                         a.expect(1, 2);
                         return json(plamoToHaeche(a.text(0), a.has(1) && a.boolean(1)));
                     }};
const Step kConj{"_conj", [](const Args& a) {
                     a.expect(2);
                     return json(detail::conj(a.text(0), a.boolean(1)));
                 }};
const Step kVolition{"_volition", [](const Args& a) {
                         a.expect(2);
                         return json(detail::volition(a.text(0), a.text(1)));
                     }};
// The test pattern: whether the text contains a nominalised ending.
const Step kEumseum{"_eumseum", [](const Args& a) {
                        a.expect(1);
                        return json(detail::eumseum.test(a.text(0)));
                    }};
// The final index must be one of the 28 finals (0 = none).
const Step kBatchim{"_batchim", [](const Args& a) {
                        a.expect(2);
                        const int f = a.integer(1);
                        if (f < 0 || f > 27) throw StepError("argument 2 must be a final index from 0 to 27");
                        return json(detail::batchim(a.text(0), f));
                    }};

}  // namespace
}  // namespace quillara::cli
