/*
 * Turns a tray icon's menu actions and clicks into the openRequested and quitRequested signals,
 * leaving it to the receiver to act on them. Both menu labels are rewritten by setLang, which can
 * be called again at run time.
 */
#include "desktop/program/tray.h"

#include "app/icons.h"

namespace quillara {

Tray::Tray(QObject* parent) : QObject(parent) {
    m_icon.setIcon(icons::app());
    m_icon.setToolTip(QStringLiteral("Quillara"));
    m_open = m_menu.addAction(QString());
    m_quit = m_menu.addAction(QString());
    connect(m_open, &QAction::triggered, this, &Tray::openRequested);
    connect(m_quit, &QAction::triggered, this, &Tray::quitRequested);
    m_icon.setContextMenu(&m_menu);
    // Other activation reasons, such as Context or MiddleClick, emit nothing.
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit openRequested();
    });
    // Must come after both addAction calls, since setLang writes through m_open and m_quit; the
    // actions have empty texts until it runs.
    setLang(QStringLiteral("ko"));
    if (available()) m_icon.show();
}

bool Tray::available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void Tray::setLang(const QString& lang) {
    if (lang == QLatin1String("ko")) {
        m_open->setText(QString::fromUtf8("열기"));
        m_quit->setText(QString::fromUtf8("종료"));
    } else if (lang == QLatin1String("ja")) {
        m_open->setText(QString::fromUtf8("開く"));
        m_quit->setText(QString::fromUtf8("終了"));
    } else {
        m_open->setText(QStringLiteral("Open"));
        m_quit->setText(QStringLiteral("Quit"));
    }
}

QString Tray::openText() const {
    return m_open->text();
}
QString Tray::quitText() const {
    return m_quit->text();
}

}  // namespace quillara
