/*
 * Decides, before the main window exists, whether this process goes on or ends, by asking a
 * running copy through SingleInstance. The checks return an exit code to end with, or nothing to
 * go on. handShortcut() has to come before claimSingleInstance(), which sends the number kept
 * there, and attachMainWindow() connects only what the claim has made.
 */
#include "desktop/program/posixstartup.h"

#include <QDir>
#include <QWidget>

#include <cstdio>

#include "desktop/program/log.h"
#include "desktop/program/programbackend.h"
#include "desktop/program/singleinstance.h"

namespace quillara {

PosixStartup::PosixStartup() = default;
PosixStartup::~PosixStartup() = default;

std::optional<int> PosixStartup::checkAnyDisplay() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "quillara: no display to show the window on\n");
        return 1;
    }
    return std::nullopt;
}

QString PosixStartup::instanceName() const {
    return qEnvironmentVariable("QUILLARA_INSTANCE", QStringLiteral("Quillara"));
}

std::optional<int> PosixStartup::handShortcut(int shortcut) {
    // Kept even when no copy answers: the claim asks again, so a copy that began listening in
    // between runs shortcut 2 instead of showing its window.
    m_shortcut = shortcut;
    if (shortcut && SingleInstance::handShortcut(instanceName(), shortcut)) {
        writeLog(QStringLiteral("second start: handed shortcut %1 to the running copy").arg(shortcut));
        return 0;
    }
    return std::nullopt;
}

std::optional<int> PosixStartup::claimSingleInstance() {
    m_single = std::make_unique<SingleInstance>(instanceName());
    m_single->setShortcutRequest(m_shortcut);
    if (m_single->claim() == SingleInstance::Claim::running) {
        if (m_shortcut) {
            writeLog(QStringLiteral("second start: handed shortcut %1 to the running copy").arg(m_shortcut));
            return 0;
        }
        writeLog(QStringLiteral("second start: showed the running window"));
        std::fprintf(stderr, "quillara: already running; showed its window\n");
        return 0;
    }
    // A stale lock or silent socket was replaced, or the lock or socket could not be had; the
    // program starts in either case.
    if (!m_single->note().isEmpty()) {
        writeLog(QStringLiteral("start: ") + m_single->note());
        std::fprintf(stderr, "quillara: %s\n", qPrintable(m_single->note()));
    }
    return std::nullopt;
}

void PosixStartup::attachMainWindow(QWidget* window, std::function<void()> show,
                                    std::function<void(int)> runShortcut) {
    if (!m_single) return;
    // With the window as context, both connections end when it is destroyed.
    QObject::connect(m_single.get(), &SingleInstance::showRequested, window, std::move(show));
    QObject::connect(m_single.get(), &SingleInstance::shortcutRequested, window, std::move(runShortcut));
}

QString userStateFolder() {
    // Set but empty counts as unset: HOME=/home/u then gives /home/u/.local/state.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.isEmpty()) return state;
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) return {};
    return home + QStringLiteral("/.local/state");
}

}  // namespace quillara
