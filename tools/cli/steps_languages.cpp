// `quillara-cli step` functions of the language table and script detection.
#include "app/languages.h"
#include "tools/cli/step.h"

namespace quillara::cli {
namespace {

// Answers lookups in the language table and script detection as JSON values. Each Step object
// enters itself into the runner's table when it is constructed at program start, and its function
// runs when a request names it. This overload copies a view into a string for the shared
// conversion; since it hides the outer json functions in this scope, the steps returning other
// types must write cli::json.
QJsonValue json(std::u16string_view s) {
    return cli::json(std::u16string(s));
}

const Step kLangByCode{
    "langByCode", [](const Args& a) {
        a.expect(1);
        const Lang* l = langByCode(a.text(0));
        if (!l) return QJsonValue(QJsonValue::Null);
        // The fields are told apart by position alone, so callers depend on this order.
        return QJsonValue(QJsonArray{json(l->code), json(l->nativeName), json(l->koreanName),
                                     json(l->japaneseName), json(l->englishName), json(l->script)});
    }};
const Step kLangCodes{"langCodes", [](const Args& a) {
                          a.expect(0);
                          return cli::json(langCodes());
                      }};
const Step kScriptOfText{"scriptOfText", [](const Args& a) {
                             a.expect(1);
                             const auto s = scriptOfText(a.text(0));
                             return s ? json(*s) : QJsonValue(QJsonValue::Null);
                         }};
const Step kWrittenIn{"writtenIn", [](const Args& a) {
                          a.expect(2);
                          return cli::json(writtenIn(a.text(0), a.text(1)));
                      }};

}  // namespace
}  // namespace quillara::cli
