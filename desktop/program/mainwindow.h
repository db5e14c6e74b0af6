// The main window: "Quillara", with its frame at (10, 10) and a 560 x 760 client area on the first
// run (cut to the work area on a smaller screen, never below 520 x 560), and where the user left
// it on later runs (windowplacement.h). It holds the home
// screen, with the licence page (and the support screen) pushed on top of it. Closing it hides it
// while the program keeps running in the notification area; only Quit ends the program.
#pragma once

#include <QPointer>
#include <QStackedWidget>

#include <QWidget>
#include <memory>

#include "app/home.h"
#include "desktop/program/windowplacement.h"

class QTimer;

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
    // Where the window is now: the frame's top-left corner and the client size.
    WindowPlace place() const;
    // The screens' work areas, the primary screen's first.
    static QList<QRect> workAreas();

signals:
    // The window's first frame has been painted.
    void firstPainted();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void applyPlace(const WindowPlace& place);
    // Places the window again once the window manager's real frame is known.
    void fitToFrame();
    void placeChanged();
    // Stores the place for the next run (not while minimised, maximised or full screen).
    void savePlace();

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
    std::optional<WindowPlace> m_stored;
    QMargins m_placedWith;
    QTimer* m_saveTimer;
    bool m_shownOnce = false;
};

}  // namespace quillara
