// Writes PNGs of the model card, the shortcuts panel (also while recording), the accessibility
// panel, the ready dialog (with and without confetti) and the support screen (also with its
// validation errors), each in ko, ja and en, for looking at them as a user would.
//   quillara_screens_gallery OUTPUT_FOLDER      (run it under Xvfb: xvfb-run -a ...)
#include "app/appstate.h"
#include "app/desktophotkey.h"
#include "app/keyrow.h"
#include "app/modelcard.h"
#include "app/readydialog.h"
#include "app/serviceapi.h"
#include "app/shortcutspanel.h"
#include "app/supportscreen.h"
#include "app/theme.h"
#include "channels/qtexecutor.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace quillara;

namespace {

QString g_out;

void settle(int ms = 60) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void save(QWidget* w, const QString& name) {
    settle();
    const QString path = g_out + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!w->grab().save(path)) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

// A page of the home screen's colour with the column's width, holding `content`.
QWidget* page(QWidget* content, int width = 560) {
    auto* p = new QWidget;
    p->setAttribute(Qt::WA_DeleteOnClose);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, theme::page());
    p->setPalette(pal);
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(24, 20, 24, 20);
    l->addWidget(content);
    l->addStretch(1);
    p->setFixedWidth(width);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    theme::apply(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);

    // A desktop end that keeps a recording open, so the panel can be shown while recording.
    QObject context;
    channels::QtExecutor executor(&context);
    channels::Messenger messenger;
    channels::MethodChannel desktop(messenger, channels::kDesktopChannel, &executor);
    channels::Responder pending;
    desktop.setMethodCallHandler([&](const channels::MethodCall& call, channels::Responder respond) {
        if (call.method == "recordHotkey")
            pending = std::move(respond);
        else if (call.method == "hotkeys")
            respond(channels::Reply::success(
                channels::List{channels::List{"Alt", "J"}, channels::List{"Ctrl", "K"}}));
        else
            respond(channels::Reply::success(nullptr));
    });
    DesktopHotkey hotkey(messenger, &executor);
    ServiceApi api(QUrl(QStringLiteral("http://127.0.0.1:9")));

    for (const char* code : {"ko", "ja", "en"}) {
        const QString lang = QString::fromLatin1(code);
        const T t(lang);

        // Model card in each state.
        const std::pair<const char*, PlamoModelState> states[] = {
            {"absent", {PlamoStatus::absent, 0.0}},
            {"absent-partial", {PlamoStatus::absent, 0.31}},
            {"downloading", {PlamoStatus::downloading, 0.4567}},
            {"verifying", {PlamoStatus::verifying, 1.0}},
            {"failed", {PlamoStatus::failed, 0.62}},
            {"checking", {PlamoStatus::checking, 0.0}},
        };
        for (const auto& [name, state] : states) {
            ModelStatus status(nullptr);
            status.force(state);
            auto* card = new ModelCard(status, nullptr, lang);
            QWidget* p = page(card);
            p->show();
            save(p, QStringLiteral("modelcard-%1-%2").arg(QLatin1String(name), lang));
            p->close();
        }

        // Shortcuts panel, at rest (with changed keys) and while row 1 records.
        {
            auto* panel = new ShortcutsPanel(hotkey);
            panel->rebuild(t, QStringLiteral("ja"));
            panel->loadKeys();
            QWidget* p = page(panel, 728);
            p->show();
            settle(150);
            save(p, QStringLiteral("shortcuts-%1").arg(lang));
            panel->record(1);
            save(p, QStringLiteral("shortcuts-recording-%1").arg(lang));
            if (pending) std::exchange(pending, nullptr)(channels::Reply::success(nullptr));
            settle(100);
            p->close();
        }

        // Accessibility panel.
        {
            auto* ax = new AxPanel([] {});
            ax->rebuild(t);
            QWidget* p = page(ax);
            p->show();
            save(p, QStringLiteral("axpanel-%1").arg(lang));
            p->close();
        }

        // Ready dialog over a window: with confetti mid-flight, and the permission variant.
        for (bool trusted : {true, false}) {
            auto* window = new QWidget;
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->setAutoFillBackground(true);
            QPalette pal = window->palette();
            pal.setColor(QPalette::Window, theme::page());
            window->setPalette(pal);
            window->resize(560, 760);
            window->show();
            qputenv("QUILLARA_REDUCED_MOTION", trusted ? "0" : "1");
            ReadyDialog::celebrate(window, t, QStringLiteral("Alt+J"), QStringLiteral("Ctrl+K"), trusted,
                                   [] {});
            settle(trusted ? 900 : 100);
            save(window, QStringLiteral("ready-%1-%2")
                             .arg(trusted ? QStringLiteral("confetti") : QStringLiteral("ax"), lang));
            window->close();
        }

        // Support screen, empty and after Send with invalid fields, and the entry.
        {
            auto* screen = new SupportScreen(api, lang);
            screen->setAttribute(Qt::WA_DeleteOnClose);
            screen->resize(560, 760);
            screen->show();
            save(screen, QStringLiteral("support-%1").arg(lang));
            screen->emailField()->setText(QStringLiteral("kim@example"));
            screen->send();
            save(screen, QStringLiteral("support-errors-%1").arg(lang));
            screen->close();
            auto* tile = new SupportTile(nullptr, lang);
            QWidget* p = page(tile);
            p->show();
            save(p, QStringLiteral("supporttile-%1").arg(lang));
            p->close();
        }
    }
    settle(100);
    std::printf("wrote %s\n", qPrintable(g_out));
    return 0;
}
