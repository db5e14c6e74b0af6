// Qt's messages as a test program saw them (quillara_add_test QT_MAIN ... QT_LOG: the test main
// installs the handler that keeps them).
#pragma once

#include <QStringList>

namespace quillara::test {

// Every message written to Qt's debug output since the program began (or the test cleared it).
QStringList& debugLog();

}  // namespace quillara::test
