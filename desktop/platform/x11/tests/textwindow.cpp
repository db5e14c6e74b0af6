// A window of known sentences for the screen-text end-to-end test: the named cases of the
// recognition table drawn as pictures side by side (wrapping at the screen's width). Once the
// window is on screen it writes each block's place on the screen to the state file, one line a
// block: "NAME X Y WIDTH HEIGHT".
//
//   quillara-x11-textwindow STATE_FILE CASE...
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "ocr/tests/textcases.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString stateFile = QString::fromLocal8Bit(argv[1]);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillara text window"));
    window.setStyleSheet(QStringLiteral("background:#808080"));
    std::vector<std::pair<QString, QLabel*>> blocks;
    int x = 20, y = 20, rowHeight = 0;
    constexpr int kGap = 40, kWidth = 1700;
    for (int i = 2; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        for (const auto& c : quillara::ocr::drawing::cases()) {
            if (name != QLatin1String(c.name)) continue;
            const QImage image = quillara::ocr::drawing::drawText(c.drawing);
            if (x + image.width() > kWidth && x > 20) {
                x = 20;
                y += rowHeight + kGap;
                rowHeight = 0;
            }
            auto* label = new QLabel(&window);
            label->setPixmap(QPixmap::fromImage(image));
            label->setGeometry(x, y, image.width(), image.height());
            blocks.emplace_back(name, label);
            x += image.width() + kGap;
            rowHeight = std::max(rowHeight, image.height());
        }
    }
    window.setGeometry(0, 0, kWidth + 40, y + rowHeight + 40);
    window.show();
    // The place on the screen once the window manager has put the window where it goes.
    QTimer::singleShot(700, &window, [&] {
        QFile out(stateFile + QStringLiteral(".tmp"));
        if (!out.open(QIODevice::WriteOnly)) return;
        for (const auto& [name, label] : blocks) {
            const QPoint p = label->mapToGlobal(QPoint(0, 0));
            out.write(QStringLiteral("%1 %2 %3 %4 %5\n")
                          .arg(name)
                          .arg(p.x())
                          .arg(p.y())
                          .arg(label->width())
                          .arg(label->height())
                          .toUtf8());
        }
        out.close();
        QFile::remove(stateFile);
        out.rename(stateFile);
    });
    return app.exec();
}
