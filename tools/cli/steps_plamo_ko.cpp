// `quillara-cli step` functions of the Korean post-editor and its casual wording. The glossary
// argument is the glossary file's text, parsed on every call.
#include "engine/plamo_ko/colloquial.h"
#include "engine/plamo_ko/detail/colloquial.h"
#include "engine/plamo_ko/detail/posteditor.h"
#include "engine/plamo_ko/posteditor.h"
#include "engine/plamo_tables/plamoglossary.h"
#include "tools/cli/step.h"

namespace quillara::cli {
namespace {

// Makes the Korean post-editor, its quick answers and its wording helpers callable one at a time.
// Steps that need a glossary get it through this helper, which takes the argument's index because
// the position differs between them, and reports a parse failure as a StepError. The glossary is
// built anew for each call and lives only as long as that call.
PlamoGlossary glossaryArg(const Args& a, int i) {
    auto parsed = PlamoGlossary::parse(a.text(i));
    if (!parsed) throw StepError("glossary: " + parsed.error);
    return std::move(*parsed.glossary);
}

const Step kPostKo{"plamoPostKo", [](const Args& a) {
                       a.expect(3);
                       // The glossary text is the third argument here, but the second in
                       // plamoQuickKo. An empty string still goes through the parser.
                       return json(plamoPostKo(a.text(0), a.text(1), glossaryArg(a, 2)));
                   }};
const Step kPostKoChat{"plamoPostKoChat", [](const Args& a) {
                           a.expect(1);
                           return json(plamoPostKoChat(a.text(0)));
                       }};
const Step kQuickKo{"plamoQuickKo", [](const Args& a) {
                        a.expect(2);
                        return json(plamoQuickKo(a.text(0), glossaryArg(a, 1)));
                    }};
const Step kLineCount{"plamoLineCount", [](const Args& a) {
                          a.expect(1);
                          // The cast settles the overload: json takes bool, int or double, and
                          // another integer type such as std::size_t would be ambiguous between
                          // them.
                          return json(static_cast<int>(plamoLineCount(a.text(0))));
                      }};
const Step kStripNl{"_stripNl", [](const Args& a) {
                        a.expect(1);
                        return json(detail::stripNl(a.text(0)));
                    }};
const Step kPolite{"_polite", [](const Args& a) {
                       a.expect(1);
                       return json(detail::polite(a.text(0)));
                   }};
const Step kColloquial{"_colloquial", [](const Args& a) {
                           a.expect(2);
                           // The second argument is an array of strings; it may be empty, but one
                           // element of another type fails the call.
                           return json(detail::colloquial(a.text(0), a.texts(1)));
                       }};
const Step kPlainPron{"_plainPron", [](const Args& a) {
                          a.expect(1);
                          return json(detail::plainPron(a.text(0)));
                      }};

}  // namespace
}  // namespace quillara::cli
