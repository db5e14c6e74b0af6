#include "desktop/program/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "app/appstate.h"
#include "app/historyview.h"
#include "app/icons.h"
#include "app/licencepage.h"
#include "app/serviceapi.h"
#include "app/supportscreen.h"
#include "app/theme.h"
#include "app/uitexts.h"
#include "desktop/program/windowplacement.h"

namespace quillara {

namespace {

// Preference keys of the window's place: the frame's top-left corner and the client size.
constexpr char kPrefWindowPos[] = "windowPos";
constexpr char kPrefWindowSize[] = "windowSize";

// The frame that window managers typically draw, until the real one is known (it is only once
// the window is on the screen): a title bar and thin borders.
constexpr QMargins kGuessedFrame{1, 30, 1, 1};

}  // namespace

MainWindow::MainWindow(AppState& state, HomeLinks links, QWidget* parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quillara"));
    setWindowIcon(icons::app());
    setMinimumSize(kMinimumClientSize);
    const auto pos = state.prefs().value(QString::fromLatin1(kPrefWindowPos));
    const auto size = state.prefs().value(QString::fromLatin1(kPrefWindowSize));
    if (pos && size && pos->typeId() == QMetaType::QPoint && size->typeId() == QMetaType::QSize)
        m_stored = WindowPlace{pos->toPoint(), size->toSize()};
    m_placedWith = kGuessedFrame;
    applyPlace(placeWindow(m_stored, workAreas(), m_placedWith));
    // Moves and resizes are stored once they have settled.
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(400);
    connect(m_saveTimer, &QTimer::timeout, this, &MainWindow::savePlace);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);
    m_home = new Home(state, std::move(links), m_pages);
    m_pages->addWidget(m_home);
    connect(m_home, &Home::licencesRequested, this, &MainWindow::openLicences);
    connect(m_home, &Home::supportRequested, this, &MainWindow::openSupport);
    connect(m_home, &Home::historyRequested, this, &MainWindow::openHistory);
    m_home->installEventFilter(this);
}

MainWindow::~MainWindow() = default;

QList<QRect> MainWindow::workAreas() {
    QList<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen()) areas << primary->availableGeometry();
    for (QScreen* s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen()) areas << s->availableGeometry();
    return areas;
}

WindowPlace MainWindow::place() const {
    return {frameGeometry().topLeft(), size()};
}

void MainWindow::applyPlace(const WindowPlace& place) {
    // move() places the frame, resize() sizes the client area.
    resize(place.clientSize);
    move(place.frameTopLeft);
}

void MainWindow::fitToFrame() {
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull() || frame == m_placedWith) return;
    m_placedWith = frame;
    applyPlace(placeWindow(m_stored, workAreas(), frame));
}

void MainWindow::savePlace() {
    if (!isVisible() || isMinimized() || isMaximized() || isFullScreen()) return;
    const WindowPlace p = place();
    m_state.prefs().write(QString::fromLatin1(kPrefWindowPos), p.frameTopLeft);
    m_state.prefs().write(QString::fromLatin1(kPrefWindowSize), p.clientSize);
}

void MainWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_shownOnce) return;
    m_shownOnce = true;
    // The real frame is known shortly after the window is mapped; the place is worked out again
    // with it, so the title bar really is where it should be and the frame fits the work area.
    for (int ms : {0, 100, 300}) QTimer::singleShot(ms, this, &MainWindow::fitToFrame);
}

void MainWindow::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    placeChanged();
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeChanged();
}

void MainWindow::hideEvent(QHideEvent* e) {
    if (m_shownOnce) savePlace();
    QWidget::hideEvent(e);
}

void MainWindow::placeChanged() {
    if (m_shownOnce) m_saveTimer->start();
}

void MainWindow::showAndActivate() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MainWindow::openLicences() {
    if (!m_licences) {
        auto* page = new LicencePage(T(m_state.myLang().code()).title(), m_pages);
        connect(page, &LicencePage::back, this, &MainWindow::back);
        m_licences = page;
        m_pages->addWidget(page);
    }
    m_pages->setCurrentWidget(m_licences);
}

// Made on first use, so that a long history costs the first frame nothing.
void MainWindow::openHistory() {
    if (!m_history) {
        m_history = new HistoryView(m_state, m_pages);
        connect(m_history, &HistoryView::backRequested, this, &MainWindow::back);
        connect(m_history, &HistoryView::message, m_home, &Home::showMessage);
        connect(m_history, &HistoryView::putBackRequested, this,
                [this](const QString& input, const QString& output, const QString& lang) {
                    back();
                    m_home->putBack(input, output, lang);
                });
        m_pages->addWidget(m_history);
    }
    m_history->searchField()->clear();
    m_history->reload();
    m_pages->setCurrentWidget(m_history);
    m_history->searchField()->setFocus();
}

void MainWindow::openSupport() {
    const QUrl base =
        supportBaseUrl(m_state.prefs().value(QStringLiteral("supportUrl")).value_or(QVariant()));
    if (base.isEmpty()) return;
    if (!m_api || m_api->baseUrl() != base) m_api = std::make_unique<ServiceApi>(base);
    // The screen is made fresh each time it opens.
    delete m_support;
    auto* screen = new SupportScreen(*m_api, m_state.myLang().code(), m_pages);
    screen->setObjectName(QStringLiteral("supportScreen"));
    connect(screen, &SupportScreen::backRequested, this, &MainWindow::back);
    connect(screen, &SupportScreen::sent, this, [this](const QString& message) {
        back();
        m_home->showMessage(message);
    });
    m_support = screen;
    m_pages->addWidget(screen);
    m_pages->setCurrentWidget(screen);
}

void MainWindow::back() {
    m_pages->setCurrentWidget(m_home);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (m_shownOnce) savePlace();
    if (!m_quitting && m_hideOnClose) {
        hide();
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
    QApplication::quit();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!m_painted && watched == m_home && event->type() == QEvent::Paint) {
        m_painted = true;
        // After the paint has been handled.
        QMetaObject::invokeMethod(this, &MainWindow::firstPainted, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillara
