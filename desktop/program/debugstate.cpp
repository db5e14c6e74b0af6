#include "desktop/program/debugstate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <utility>

#include "app/appstate.h"
#include "app/header.h"
#include "app/historyview.h"
#include "app/modelcard.h"
#include "app/namescard.h"
#include "app/supportscreen.h"
#include "channels/desktopchannel.h"
#include "desktop/program/mainwindow.h"
#include "desktop/program/platformagent.h"

namespace quillara {

namespace {

// What ended a failed download, from its name in `model=failed:P:KIND`.
PlamoFailure parseFailure(const QString& kind) {
    if (kind == "refused") return PlamoFailure::refused;
    if (kind == "space") return PlamoFailure::space;
    if (kind == "disk") return PlamoFailure::disk;
    if (kind == "verification") return PlamoFailure::verification;
    if (kind == "busy") return PlamoFailure::busy;
    return PlamoFailure::connection;
}

std::optional<PlamoModelState> parseModel(const QString& v) {
    const QStringList parts = v.split(u':');
    const double progress = parts.size() > 1 ? parts[1].toDouble() : 0.0;
    const QString s = parts[0];
    if (s == "absent") return PlamoModelState{PlamoStatus::absent, progress};
    if (s == "checking") return PlamoModelState{PlamoStatus::checking, 0};
    if (s == "verifying") return PlamoModelState{PlamoStatus::verifying, 1};
    if (s == "ready") return PlamoModelState{PlamoStatus::ready, 0};
    if (s == "downloading") return PlamoModelState{PlamoStatus::downloading, progress};
    if (s == "failed") return PlamoModelState{PlamoStatus::failed, progress};
    return std::nullopt;
}

// Saves the screen area of the window and of every popup or dialog over it, then quits.
void shoot(MainWindow& window, const QString& file) {
    QRect area = window.frameGeometry();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &window && w->isVisible()) area |= w->frameGeometry();
    QScreen* screen = window.screen();
    area &= screen->geometry();
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    shot.save(file);
    QApplication::exit(shot.isNull() ? 3 : 0);
}

// Answers like a desktop agent with the default shortcuts; a recording runs until cancelled.
class StandInAgent : public PlatformAgent {
public:
    void handleDesktopCall(const channels::MethodCall& call, channels::Responder respond) override {
        const channels::Decoded<channels::DesktopCall> decoded = channels::decodeDesktopCall(call);
        if (!decoded.message) return respond(decoded.refusal);
        const channels::Value keys = channels::encodeShortcutList(channels::defaultShortcutList());
        std::visit(channels::Overloaded{
                       [&](const channels::HotkeysCall&) { respond(channels::Reply::success(keys)); },
                       [&](const channels::ResetHotkeysCall&) { respond(channels::Reply::success(keys)); },
                       [&](const channels::RecordHotkeyCall&) {
                           if (m_pending) m_pending(channels::Reply::success(keys));
                           m_pending = std::move(respond);
                       },
                       [&](const channels::CancelRecordCall&) {
                           if (m_pending) std::exchange(m_pending, {})(channels::Reply::success(keys));
                           respond(channels::Reply::success(nullptr));
                       },
                       [&](const channels::SetLangCall&) { respond(channels::Reply::success(nullptr)); },
                       [&](const auto&) { respond(channels::Reply::notImplemented()); },
                   },
                   *decoded.message);
    }

private:
    channels::Responder m_pending;
};

}  // namespace

// Adds entries "source>translation|…" to the history, one every 17 hours back from now (so that
// they fall on several days); a leading "*" stars one.
void addDebugHistory(AppState& state, const QString& value) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QStringList items = value.split(u'|', Qt::SkipEmptyParts);
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        QString item = items[i];
        HistoryEntry e;
        e.starred = item.startsWith(u'*');
        if (e.starred) item.remove(0, 1);
        const QStringList sides = item.split(u'>');
        e.sourceText = sides.value(0).toStdU16String();
        e.translation = sides.value(1).toStdU16String();
        e.sourceLang = state.myLang().code().toStdU16String();
        e.targetLang = state.partnerLang().code().toStdU16String();
        e.time = now - i * 17 * 3600 * 1000;
        state.history().store().add(e);
    }
    emit state.history().changed();
}

std::unique_ptr<PlatformAgent> debugAgent() {
    if (!qEnvironmentVariable("QUILLARA_DEBUG_STATE").split(u';').contains(QStringLiteral("agent=stand-in")))
        return nullptr;
    return std::make_unique<StandInAgent>();
}

void applyDebugState(MainWindow& window, AppState& state) {
    const QString states = qEnvironmentVariable("QUILLARA_DEBUG_STATE");
    const QString shot = qEnvironmentVariable("QUILLARA_DEBUG_SHOT");
    if (states.isEmpty() && shot.isEmpty()) return;
    Home* home = window.home();
    // Runs after the stored preferences have been read and the window has been shown.
    QTimer::singleShot(300, &window, [&window, &state, home, states, shot] {
        int delay = 0;
        bool whileSpeaking = false;
        for (const QString& item : states.split(u';', Qt::SkipEmptyParts)) {
            const qsizetype eq = item.indexOf(u'=');
            const QString key = eq < 0 ? item : item.left(eq);
            const QString value = eq < 0 ? QString() : item.mid(eq + 1);
            if (key == "model") {
                const QStringList parts = value.split(u':');
                if (auto s = parseModel(value))
                    state.model().force(*s, parseFailure(parts.value(2)), parts.value(3).toInt());
            } else if (key == "download") {
                home->findChild<QPushButton*>(QStringLiteral("modelDownload"))->click();
                delay = std::max(delay, 2000);
            } else if (key == "usefile") {
                auto* card = dynamic_cast<ModelCard*>(home->findChild<QWidget*>(QStringLiteral("modelCard")));
                auto* button = home->findChild<QPushButton*>(QStringLiteral("modelUseFile"));
                if (card && button) {
                    if (value != "dialog") card->setFilePicker([value] { return value; });
                    // The file dialog runs its own loop; the picture is taken while it is open.
                    QTimer::singleShot(0, button, [button] { button->click(); });
                    delay = std::max(delay, 800);
                }
            } else if (key == "input") {
                home->findChild<QPlainTextEdit*>(QStringLiteral("input"))->setPlainText(value);
            } else if (key == "translate") {
                home->findChild<QPushButton*>(QStringLiteral("translate"))->click();
                delay = std::max(delay, 1500);
            } else if (key == "listen") {
                // After the translation above has had time to show its output. A single press is
                // pictured while it speaks.
                whileSpeaking = whileSpeaking || value.isEmpty();
                for (int i = 0; i < std::max(1, value.toInt()); ++i)
                    QTimer::singleShot(2000 * (i + 1), home, [home] {
                        if (auto* listen = home->findChild<QAbstractButton*>(QStringLiteral("listen")))
                            listen->click();
                    });
            } else if (key == "output") {
                home->showDebugOutput(value);
            } else if (key == "names") {
                for (const QString& n : value.split(u'|')) {
                    const QStringList p = n.split(u'=');
                    state.names().add(p[0], p.size() > 1 ? p[1] : QString());
                }
            } else if (key == "adddialog") {
                home->namesCard()->addButton()->click();
                if (NameDialog* d = home->namesCard()->dialog()) {
                    const QStringList p = value.split(u'|');
                    d->nameField()->setText(p.value(0));
                    d->otherField()->setText(p.value(1));
                }
            } else if (key == "picker") {
                LangPick* pick =
                    value == "partner" ? home->header()->partnerPicker() : home->header()->minePicker();
                // The menu runs its own loop; the picture is taken while it is open.
                QTimer::singleShot(0, pick, [pick] { pick->click(); });
            } else if (key == "filter" || key == "weaktip") {
                // After the picker's menu has opened.
                QTimer::singleShot(100, home, [home, key, value] {
                    for (LangPick* pick : {home->header()->minePicker(), home->header()->partnerPicker()}) {
                        LangMenu* menu = pick->openMenu();
                        if (!menu) continue;
                        if (key == "filter") {
                            menu->searchField()->setText(value);
                            continue;
                        }
                        QListWidget* list = menu->list();
                        for (int i = 0; i < list->count(); ++i) {
                            QListWidgetItem* item = list->item(i);
                            if (item->isHidden() || item->toolTip().isEmpty()) continue;
                            list->scrollToItem(item);
                            const QRect r = list->visualItemRect(item);
                            QToolTip::showText(list->viewport()->mapToGlobal(r.center()), item->toolTip(),
                                               list->viewport(), r);
                            break;
                        }
                    }
                });
            } else if (key == "scroll") {
                QScrollBar* bar = home->scrollArea()->verticalScrollBar();
                QTimer::singleShot(100, bar, [home, bar, value] {
                    if (value == "names")
                        home->scrollArea()->ensureWidgetVisible(home->namesCard(), 0, 40);
                    else
                        bar->setValue(value == "bottom" ? bar->maximum() : value.toInt());
                });
            } else if (key == "page" && value == "licences") {
                window.openLicences();
            } else if (key == "page" && value == "support") {
                window.openSupport();
            } else if (key == "page" && value == "history") {
                window.openHistory();
            } else if (key == "history") {
                addDebugHistory(state, value);
            } else if (key == "historysearch") {
                if (auto* view = window.findChild<HistoryView*>()) view->searchField()->setText(value);
            } else if (key == "historypick") {
                if (auto* view = window.findChild<HistoryView*>()) {
                    view->list()->setFocus();
                    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
                    QCoreApplication::sendEvent(view->list(), &home);
                    for (int i = 0; i < value.toInt(); ++i) {
                        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                        QCoreApplication::sendEvent(view->list(), &down);
                    }
                }
            } else if (key == "historykeep" && value == "off") {
                // The question runs its own loop; the picture is taken while it is open.
                if (auto* view = window.findChild<HistoryView*>())
                    QTimer::singleShot(0, view, [view] { view->keepSwitch()->click(); });
            } else if (key == "support" && value == "send") {
                if (auto* screen = window.findChild<SupportScreen*>()) screen->sendButton()->click();
            } else if (key == "record") {
                home->record(value.toInt());
            } else if (key == "celebrate") {
                state.model().force({PlamoStatus::verifying, 1});
                state.model().force({PlamoStatus::ready, 0});
                delay = std::max(delay, 600);
            }
        }
        if (shot.isEmpty()) return;
        if (whileSpeaking) {
            // The picture is taken as soon as the button shows that it speaks (or after 10 s).
            auto* poll = new QTimer(&window);
            auto* waited = new QElapsedTimer;
            waited->start();
            QObject::connect(poll, &QTimer::timeout, &window, [&window, home, shot, poll, waited] {
                if (!home->speaking() && waited->elapsed() < 10000) return;
                poll->stop();
                delete waited;
                QTimer::singleShot(50, &window, [&window, shot] { shoot(window, shot); });
            });
            poll->start(10);
            return;
        }
        QTimer::singleShot(delay + 700, &window, [&window, shot] { shoot(window, shot); });
    });
}

}  // namespace quillara
