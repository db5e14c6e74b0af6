// Test main for the model file tests: GoogleTest inside a QCoreApplication (the download runs on
// its event loop), with Qt's debug output captured for the tests to read.
#include "plamomodel_testing.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quillara::test {
QStringList& debugLog() {
    static QStringList lines;
    return lines;
}
}  // namespace quillara::test

namespace {
void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    quillara::test::debugLog().append(message);
}
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(capture);
    return RUN_ALL_TESTS();
}
