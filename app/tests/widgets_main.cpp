// GoogleTest inside a QApplication with the program's look (the tests run with the offscreen
// platform unless a display is given).
#include "app/theme.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quillara::theme::apply(app);
    return RUN_ALL_TESTS();
}
