// The notification-area icon with its Open / Quit menu in the agent's language ("ko", "ja", else
// English); a left click opens the main window.
#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace quillara {

class Tray : public QObject {
    Q_OBJECT

public:
    explicit Tray(QObject* parent = nullptr);
    // Whether the session has a notification area to show the icon in.
    bool available() const;
    void setLang(const QString& lang);
    QString openText() const;
    QString quitText() const;

signals:
    void openRequested();
    void quitRequested();

private:
    QSystemTrayIcon m_icon;
    QMenu m_menu;
    QAction* m_open;
    QAction* m_quit;
};

}  // namespace quillara
