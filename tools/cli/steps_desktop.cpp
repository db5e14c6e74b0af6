// `quillara-cli step` functions of the desktop agent: shortcut names and the cleaning of texts read
// through accessibility.
#include "desktop/core/hotkeys.h"
#include "desktop/core/text.h"
#include "tools/cli/step.h"

namespace quillara::cli {
namespace {

const Step kKeyName{"keyName", [](const Args& a) {
                        a.expect(1);
                        return QJsonValue(QString::fromStdString(desktop::keyName(a.integer(0))));
                    }};
const Step kHotkeyNames{"hotkeyNames", [](const Args& a) {
                            a.expect(2);
                            QJsonArray names;
                            for (const auto& n : desktop::hotkeyNames({a.integer(0), a.integer(1)}))
                                names.append(QString::fromStdString(n));
                            return QJsonValue(names);
                        }};
const Step kCleanText{"cleanText", [](const Args& a) {
                          a.expect(1);
                          return json(desktop::cleanText(a.text(0)));
                      }};

}  // namespace
}  // namespace quillara::cli
