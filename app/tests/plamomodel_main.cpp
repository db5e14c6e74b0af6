// Test main for the model file tests: GoogleTest inside a QCoreApplication (the download runs on
// its event loop), with Qt's debug output captured for the tests to read.
#include "plamomodel_testing.h"

#include <QCoreApplication>

#include <cstdio>

#include <gtest/gtest.h>

namespace quillara::test {
QStringList& debugLog() {
    static QStringList lines;
    return lines;
}
}  // namespace quillara::test

namespace {
bool g_echo = false;  // QUILLARA_TEST_LOG=1 also prints every message

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    quillara::test::debugLog().append(message);
    if (g_echo) std::fprintf(stderr, "%s\n", qPrintable(message));
}
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    g_echo = qEnvironmentVariableIntValue("QUILLARA_TEST_LOG") != 0;
    qInstallMessageHandler(capture);
    return RUN_ALL_TESTS();
}
