// quillara: the desktop program. One copy per user session; the main window with the home screen,
// the notification-area icon, the diagnostic log, the channels between the screens and the desktop
// agent. Exit codes: 0 after a normal run or when another copy already runs; 1 when the main
// window cannot be created.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/appstate.h"
#include "app/desktophotkey.h"
#ifdef QUILLARA_HAS_SPEECH
#include "desktop/program/systemspeech.h"
#endif
#include "app/screentranslate.h"
#include "app/shortcutspanel.h"
#include "app/speechclient.h"
#include "app/theme.h"
#include "app/uitexts.h"
#include "channels/qtexecutor.h"
#include "desktop/program/debugstate.h"
#include "desktop/program/desktophandler.h"
#include "desktop/program/log.h"
#include "desktop/program/mainwindow.h"
#include "desktop/program/platformagent.h"
#include "desktop/program/programbackend.h"
#include "desktop/program/tray.h"

using namespace quillara;

namespace {

// QUILLARA_MODEL_FILE: a model file to use in place of the downloaded one (development and the
// end-to-end tests, e.g. the synthetic test model); it counts as ready whatever its size, with no
// record of a verified download, and the other files in its folder are left alone.
AppStateOptions appOptions() {
    AppStateOptions options;
    const QString file = qEnvironmentVariable("QUILLARA_MODEL_FILE");
    if (!file.isEmpty()) {
        options.model.modelFile = QFileInfo(file).absoluteFilePath();
        options.model.bytes = QFileInfo(file).size();
        options.model.userFile = true;
    }
    return options;
}

// `--shortcut N`: the shortcut (1 or 2) to run, 0 without the option, -1 when N is not 1 or 2.
int shortcutOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--shortcut") != 0) continue;
        if (i + 1 < argc && (std::strcmp(argv[i + 1], "1") == 0 || std::strcmp(argv[i + 1], "2") == 0))
            return argv[i + 1][0] - '0';
        return -1;
    }
    return 0;
}

// The whole run; every object of it is gone when it returns.
int run(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    // --verbose: all of the inference library's diagnostics go to the log file, not only its
    // warnings and errors (the library reads this when it first loads).
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--verbose") == 0) qputenv("QUILLARA_ENGINE_LOG", "all");
    // --shortcut N: run shortcut N in the running copy (started first when none runs), the route a
    // desktop's own keyboard settings bind where programs cannot take keys themselves (Wayland).
    const int shortcut = shortcutOption(argc, argv);
    if (shortcut < 0) {
        std::fprintf(
            stderr, "quillara: --shortcut takes 1 (replace the typed text) or 2 (translate the selection)\n");
        return 2;
    }
    // The display, one copy per session (a second start asks the first to come forward, or hands
    // it the shortcut, and ends with 0), the console and COM: this build's backend, which outlives
    // the toolkit.
    const std::unique_ptr<ProgramBackend> backend = makeProgramBackend();
    if (auto code = backend->beforeToolkit(shortcut)) return *code;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillara"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLARA_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    // The toolkit's own strings stay in US English whatever the UI language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    if (auto code = backend->afterToolkit()) return *code;
    writeLog(QStringLiteral("start"));
    theme::apply(app);

    AppState state(appOptions());
    // The history's faults go to the log (its file name only, never a text of it).
    if (!state.history().movedAside().isEmpty())
        writeLog(
            QStringLiteral("history: the damaged history file was moved aside as %1; a new one was started")
                .arg(state.history().movedAside()));
    if (!state.history().available())
        writeLog(QStringLiteral("history off: %1").arg(state.history().problem()));
    if (!state.prefs().problem().isEmpty()) writeLog(QStringLiteral("settings: ") + state.prefs().problem());
    channels::Messenger messenger;
    channels::QtExecutor executor(&app);

    ScreenTranslate screenTranslate(state.bridge(), state.engine());
    screenTranslate.init(messenger, &executor);
    // Speech output answers the speech channel; the home screen's Listen calls it there.
#ifdef QUILLARA_HAS_SPEECH
    Speech speech(systemSpeechOptions());
    speech.install(messenger, &executor);
#endif

    Tray tray;
    auto onLang = [&tray](const std::string& lang) { tray.setLang(QString::fromStdString(lang)); };
    // The agent is there before the window, so the home screen's first calls ("setLang",
    // "axTrusted", the shortcuts) reach it.
    std::unique_ptr<PlatformAgent> agent = debugAgent();
    if (!agent)
        agent = backend->makeAgent({&messenger, &executor, [](const QString& line) { writeLog(line); }});
    messenger.setHandler(channels::kDesktopChannel, desktopHandler(agent.get(), onLang), &executor);
    DesktopHotkey hotkeys(messenger, &executor);
    SpeechClient speechClient(messenger, &executor);
    auto window = std::make_unique<MainWindow>(state, HomeLinks{&hotkeys, &speechClient});
    if (agent) {
        if (const AgentRoute route = agent->route(); route.byCommand || route.byPortal) {
            // XDG_CURRENT_DESKTOP lists the desktop's names, most specific first ("KDE", "GNOME", "sway").
            const QString desktop =
                qEnvironmentVariable("XDG_CURRENT_DESKTOP").section(QLatin1Char(':'), 0, 0);
            window->home()->shortcuts()->setRoute(
                route.byPortal ? ShortcutRoute::portal : ShortcutRoute::command, desktop,
                route.clipboardOnly);
        }
    } else if (backend->agentMissingReason() == QStringLiteral("x11"))
        window->home()->setNoX11Session(true);
    // Without a notification area a hidden window could only come back through a second start;
    // closing it then ends the program instead.
    window->setHideOnClose(tray.available());

    // A shortcut's command (`quillara --shortcut N`, here or in a later start); without an agent
    // the user hears that nothing can happen.
    auto runShortcut = [&agent](int id) {
        writeLog(QStringLiteral("shortcut %1 by command").arg(id));
        if (agent)
            agent->runShortcut(id);
        else
            QApplication::beep();
    };
    backend->attachMainWindow(
        window.get(), [&window] { window->showAndActivate(); }, runShortcut);
    QObject::connect(&tray, &Tray::openRequested, window.get(), &MainWindow::showAndActivate);
    QObject::connect(&tray, &Tray::quitRequested, window.get(), [&window] {
        window->setQuitting(true);
        window->close();
        QApplication::quit();
    });
    QObject::connect(window.get(), &MainWindow::firstPainted, window.get(), [&sinceStart] {
        writeLog(QStringLiteral("first frame after %1 ms").arg(sinceStart.elapsed()));
        if (qEnvironmentVariableIsSet("QUILLARA_REPORT_FIRST_PAINT")) {
            std::printf("first-paint %lld\n", static_cast<long long>(sinceStart.elapsed()));
            std::fflush(stdout);
        }
    });
    QObject::connect(window->home(), &Home::translated, window.get(), [](bool ok, int in, int out) {
        writeLog(QStringLiteral("translation shown: ok %1, %2 chars in, %3 chars out")
                     .arg(ok ? 1 : 0)
                     .arg(in)
                     .arg(out));
    });
    QObject::connect(&state.model(), &ModelStatus::changed, window.get(), [&state](PlamoModelState s) {
        QString line = QStringLiteral("model %1 %2")
                           .arg(QLatin1String(plamoStatusName(s.status)))
                           .arg(int(s.progress * 100));
        // A failed download says why (the server's answer, the connection, the disk, the check).
        if (s.status == PlamoStatus::failed && !state.plamoModel().lastError().isEmpty())
            line += QStringLiteral(": ") + state.plamoModel().lastError();
        writeLog(line);
    });

    // The permission answer comes back through the channel; waiting briefly for it keeps the first
    // frame from showing the accessibility warning that the answer would take away again.
    QElapsedTimer waited;
    waited.start();
    while (!window->home()->trustedAnswered() && waited.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Lay out and draw the window once before it is shown, so it appears complete.
    window->ensurePolished();
    window->grab();
    if (shortcut && tray.available()) {
        // Started by a shortcut's command: the window would take the focus from the application
        // the shortcut works on; it stays in the notification area.
        writeLog(QStringLiteral("start: for shortcut %1, window in the notification area").arg(shortcut));
    } else {
        window->showAndActivate();
    }
    if (shortcut) {
        // Once the event loop runs (the agent's first timers and the window's first frame).
        QTimer::singleShot(0, window.get(), [runShortcut, shortcut] { runShortcut(shortcut); });
    }
    applyDebugState(*window, state);
    // A data folder that cannot be written leaves the history off; the user hears it once at start
    // (the History page keeps saying it).
    if (!state.history().available())
        window->home()->showMessage(T(state.myLang().code()).historyUnavailable());

    const int code = app.exec();
    // Preference writes queued in the last moments (the window's place on Quit) still reach the file.
    QCoreApplication::processEvents();
    messenger.setHandler(channels::kDesktopChannel, {}, &executor);
    // The agent goes first: its tear-down (hooks, key grabs, overlays) needs nothing of the window.
    agent.reset();
    window.reset();
    writeLog(QStringLiteral("quit"));
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    const int code = run(argc, argv);
#ifdef QUILLARA_HAS_SPEECH
    // A speech service that stopped answering holds the speech thread inside its client library;
    // the settings and the log are written by now, so the process ends without the exit's clean-up
    // (which would unload that library's code under the thread).
    if (Speech::speechLeftRunning()) {
        writeLog(QStringLiteral("quit without waiting for the speech service"));
        // Only our own streams: the speech client may be blocked holding the lock of its own.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
#endif
    return code;
}
