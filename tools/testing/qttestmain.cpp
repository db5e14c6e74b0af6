// main() of the GoogleTest programs that need Qt's event loop (quillara_add_test QT_MAIN): the
// tests run inside a QCoreApplication, or with QT_MAIN widgets inside a QApplication on the
// offscreen platform unless QT_QPA_PLATFORM names another.
#include <gtest/gtest.h>

#ifdef QUILLARA_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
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
    return RUN_ALL_TESTS();
}
