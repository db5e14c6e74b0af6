// The one main() of the GoogleTest programs that need Qt (quillara_add_test QT_MAIN): the tests
// run inside a QCoreApplication (core), or inside a QApplication on the offscreen platform unless
// QT_QPA_PLATFORM names another (widgets). Options, each a compile definition that
// quillara_add_test sets:
//   QUILLARA_TEST_WIDGETS      a QApplication (QT_MAIN widgets)
//   QUILLARA_TEST_THEME        with the program's own look (QT_THEME)
//   QUILLARA_TEST_CAPTURE_LOG  Qt's messages kept for the tests to read, quillara::test::debugLog()
//                              (QT_LOG); QUILLARA_TEST_LOG=1 prints them as well
#include <gtest/gtest.h>

#ifdef QUILLARA_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#ifdef QUILLARA_TEST_THEME
#include "app/theme.h"
#endif
#ifdef QUILLARA_TEST_CAPTURE_LOG
#include "tools/testing/testlog.h"

#include <cstdio>

namespace quillara::test {
QStringList& debugLog() {
    static QStringList lines;
    return lines;
}
}  // namespace quillara::test

namespace {
bool g_echo = false;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    quillara::test::debugLog().append(message);
    if (g_echo) std::fprintf(stderr, "%s\n", qPrintable(message));
}
}  // namespace
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifdef QUILLARA_TEST_WIDGETS
    // Also when ctest lists the tests, which it does without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
#ifdef QUILLARA_TEST_THEME
    quillara::theme::apply(app);
#endif
#ifdef QUILLARA_TEST_CAPTURE_LOG
    g_echo = qEnvironmentVariableIntValue("QUILLARA_TEST_LOG") != 0;
    qInstallMessageHandler(capture);
#endif
    return RUN_ALL_TESTS();
}
