// quillara-x11-testapp: the "other application" of the X11 end-to-end tests. A window with a
// one-line field, a multi-line field and a static label. Whenever a field changes, the whole state
// is written to the file named by the first argument (atomically, one "name=<hex UTF-8>" line per
// field), so the test reads what this application holds without asking it anything.
//
// Usage: quillara-x11-testapp STATE_FILE [LABEL_TEXT [LINE_TEXT [MULTI_TEXT]]]
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString stateFile = QString::fromLocal8Bit(argv[1]);
    const QString labelText =
        argc > 2 ? QString::fromUtf8(argv[2]) : QStringLiteral("The station is near the park.");

    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillara test application"));
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    window.setGeometry(qRound(1000 / ratio), qRound(60 / ratio), qRound(520 / ratio), qRound(400 / ratio));
    auto* layout = new QVBoxLayout(&window);
    auto* line = new QLineEdit(&window);
    line->setObjectName(QStringLiteral("line"));
    line->setAccessibleName(QStringLiteral("line"));
    auto* multi = new QPlainTextEdit(&window);
    multi->setObjectName(QStringLiteral("multi"));
    multi->setAccessibleName(QStringLiteral("multi"));
    auto* label = new QLabel(labelText, &window);
    label->setObjectName(QStringLiteral("label"));
    // A selectable label shows the text cursor, as labels of chat and mail applications do.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setCursor(Qt::IBeamCursor);
    QFont big = label->font();
    big.setPixelSize(22);
    label->setFont(big);
    if (argc > 3) line->setText(QString::fromUtf8(argv[3]));
    if (argc > 4) multi->setPlainText(QString::fromUtf8(argv[4]));
    layout->addWidget(line);
    layout->addWidget(multi, 1);
    layout->addWidget(label);

    QByteArray last;
    auto write = [&] {
        QByteArray out;
        out += "line=" + line->text().toUtf8().toHex() + "\n";
        out += "multi=" + multi->toPlainText().toUtf8().toHex() + "\n";
        // Where the widgets are on the screen, for the test to point at them.
        // In screen pixels: Qt's own coordinates are scaled when Xft.dpi asks for it.
        auto geo = [](QWidget* w) {
            const qreal r = w->devicePixelRatioF();
            const QPoint p = w->mapToGlobal(QPoint(0, 0));
            auto n = [r](int v) { return QByteArray::number(qRound(v * r)); };
            return n(p.x()) + "," + n(p.y()) + "," + n(w->width()) + "," + n(w->height());
        };
        out += "lineGeo=" + geo(line) + "\n";
        out += "multiGeo=" + geo(multi) + "\n";
        out += "labelGeo=" + geo(label) + "\n";
        out += "selected=" + multi->textCursor().selectedText().toUtf8().toHex() + "\n";
        out += "active=" + QByteArray(window.isActiveWindow() ? "1" : "0") + "\n";
        out += "focus=" +
               (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toUtf8()
                                            : QByteArray()) +
               "\n";
        out += "ready=1\n";
        if (out == last) return;
        QSaveFile f(stateFile);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(out);
        if (f.commit()) last = out;
    };
    QObject::connect(line, &QLineEdit::textChanged, write);
    QObject::connect(multi, &QPlainTextEdit::textChanged, write);
    window.show();
    window.activateWindow();
    line->setFocus();
    // The window manager may move the window after it appears: the places are kept up to date.
    QTimer* places = new QTimer(&window);
    QObject::connect(places, &QTimer::timeout, &window, [&] {
        if (window.isVisible() && line->mapToGlobal(QPoint(0, 0)).x() > 0) write();
    });
    places->start(20);
    return app.exec();
}
