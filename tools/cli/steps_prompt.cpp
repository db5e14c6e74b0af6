// `quillara-cli step` functions of the prompt format and text pieces.
#include "engine/plamo/prompt.h"
#include "tools/cli/step.h"

namespace quillara::cli {
namespace {

// Makes the prompt and text-piece functions callable one at a time from the command line. Each
// entry pairs a step name with a lambda that checks the argument count, reads the arguments by
// zero-based position and returns the engine function's result as JSON. The entries share no
// state.
const Step kPrompt{"plamoPrompt", [](const Args& a) {
                       a.expect(4);
                       // The first three arguments are read as text, the fourth as pairs.
                       return json(plamoPrompt(a.text(0), a.text(1), a.text(2), a.pairs(3)));
                   }};
const Step kContext{"plamoContext", [](const Args& a) {
                        a.expect(1);
                        return json(plamoContext(a.text(0)));
                    }};
const Step kUnspaced{"plamoUnspaced", [](const Args& a) {
                         a.expect(1);
                         return json(plamoUnspaced(a.text(0)));
                     }};
// The name differs from the function called, unlike the other entries here.
const Step kWideScript{"_wideScript", [](const Args& a) {
                           a.expect(1);
                           return json(plamoWideScript(a.text(0)));
                       }};
const Step kPieces{"plamoPieces", [](const Args& a) {
                       a.expect(2);
                       return json(plamoPieces(a.text(0), a.text(1)));
                   }};
const Step kUnloop{"plamoUnloop", [](const Args& a) {
                       a.expect(1);
                       return json(plamoUnloop(a.text(0)));
                   }};

}  // namespace
}  // namespace quillara::cli
