#include "mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/appstate.h"
#include "app/historyview.h"
#include "app/icons.h"
#include "app/licencepage.h"
#include "app/serviceapi.h"
#include "app/supportscreen.h"
#include "app/theme.h"
#include "app/uitexts.h"

namespace quillara {

MainWindow::MainWindow(AppState& state, HomeLinks links, QWidget* parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quillara"));
    setWindowIcon(icons::app());
    setMinimumSize(520, 560);
    setGeometry(10, 10, 560, 760);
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
    const QUrl base = supportBaseUrl(m_state.prefs().value(QStringLiteral("supportUrl")).value_or(QVariant()));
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

void MainWindow::back() { m_pages->setCurrentWidget(m_home); }

void MainWindow::closeEvent(QCloseEvent* e) {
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
