// `quillara-cli step` functions of the name transliteration and the names list's entries.
#include "engine/names/detail/transliteration.h"
#include "engine/names/nameentries.h"
#include "engine/names/transliteration.h"
#include "tools/cli/step.h"

namespace quillara::cli {
namespace {

// Exposes the transliteration functions, their inner helpers and the name entries as steps that
// can be called one at a time. Each step checks its argument count first, then converts the
// arguments, calls the engine and wraps the result as JSON. The names with a leading underscore
// reach into the detail namespace, the others into the public functions. An empty "args" for this
// step, for example, is answered with "kanaToHangul: expected 1 argument".
const Step kKanaToHangul{"kanaToHangul", [](const Args& a) {
                             a.expect(1);
                             return json(kanaToHangul(a.text(0)));
                         }};
const Step kHangulToKana{"hangulToKana", [](const Args& a) {
                             a.expect(1);
                             return json(hangulToKana(a.text(0)));
                         }};
const Step kMora{"_mora", [](const Args& a) {
                     a.expect(2);
                     // Both arguments must be strings; an empty one passes the check, a null does
                     // not.
                     return json(detail::mora(a.text(0), a.text(1)));
                 }};
const Step kToKata{"_toKata", [](const Args& a) {
                       a.expect(1);
                       return json(detail::toKata(a.text(0)));
                   }};
const Step kToHira{"_toHira", [](const Args& a) {
                       a.expect(1);
                       return json(detail::toHira(a.text(0)));
                   }};
const Step kScripts{"_scripts", [](const Args& a) {
                        a.expect(1);
                        return json(detail::scripts(a.text(0)));
                    }};
const Step kIsKana{"_isKana", [](const Args& a) {
                       a.expect(1);
                       return json(detail::isKana(a.text(0)));
                   }};
const Step kNameEntries{"nameEntries", [](const Args& a) {
                            a.expect(2);
                            // The explicit TextPairs selects the json overload for pairs, so each
                            // entry is answered as a [text, text] array.
                            return json(TextPairs(nameEntries(a.text(0), a.text(1))));
                        }};

}  // namespace
}  // namespace quillara::cli
