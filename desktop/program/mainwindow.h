// The main window: "Quillara", 560 x 760 at (10, 10), at least 520 x 560. It holds the home
// screen, with the licence page (and the support screen) pushed on top of it. Closing it hides it
// while the program keeps running in the notification area; only Quit ends the program.
#pragma once

#include <QPointer>
#include <QStackedWidget>

#include <memory>
#include <QWidget>

#include "app/home.h"

namespace quillara {

class AppState;
class HistoryView;
class LicencePage;
class ServiceApi;

class MainWindow : public QWidget {
    Q_OBJECT

public:
    MainWindow(AppState& state, HomeLinks links, QWidget* parent = nullptr);
    ~MainWindow() override;

    Home* home() const { return m_home; }
    // Shows the window (restored when minimised) and brings it to the front.
    void showAndActivate();
    // Quit: the next close really closes.
    void setQuitting(bool quitting) { m_quitting = quitting; }
    // Whether a close only hides the window (there is a notification area to come back from).
    void setHideOnClose(bool hide) { m_hideOnClose = hide; }
    void openLicences();
    void openSupport();
    void openHistory();
    void back();
    QWidget* currentPage() const { return m_pages->currentWidget(); }

signals:
    // The window's first frame has been painted.
    void firstPainted();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppState& m_state;
    QStackedWidget* m_pages;
    Home* m_home;
    QWidget* m_licences = nullptr;
    HistoryView* m_history = nullptr;
    QPointer<QWidget> m_support;
    std::unique_ptr<ServiceApi> m_api;
    bool m_quitting = false;
    bool m_hideOnClose = true;
    bool m_painted = false;
};

}  // namespace quillara
