// The one seam between the program and the operating system: what the program needs from the OS
// from before the toolkit starts until it ends (the display, one copy per session, the console,
// COM, the log's folder, the title bar) and the desktop agent for the session. One implementation
// per backend, chosen by the build (QUILLARA_DESKTOP_BACKEND):
//   win32  desktop/platform/win32/win32startup.cpp
//   x11    desktop/platform/x11/x11startup.cpp
//   none   desktop/platform/none/nonestartup.cpp (no desktop agent: the main window works alone)
// The Linux backends share the single-instance socket and the state folder (posixstartup.h).
//
// The program calls, in this order: beforeToolkit(), afterToolkit(), makeAgent() (before the main
// window exists, so the window's first calls reach the agent), attachMainWindow(). All on the UI
// thread.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "desktop/program/platformagent.h"

class QWidget;

namespace quillara {

class ProgramBackend {
public:
    virtual ~ProgramBackend() = default;

    // Before the toolkit starts (which would abort on a display it cannot reach). `shortcut` is
    // the N of `--shortcut N` (0 without it): a running copy is handed it. Returns the exit code to
    // end with at once (another copy runs: 0; no display: 1, after saying why on stderr); nothing
    // to go on.
    virtual std::optional<int> beforeToolkit(int shortcut) = 0;
    // Once the toolkit runs and before the main window is made; returns like beforeToolkit().
    virtual std::optional<int> afterToolkit() = 0;
    // The desktop agent on this backend, or nothing when the session cannot have one (it logs why
    // through `context.log`; agentMissingReason() names it).
    virtual std::unique_ptr<PlatformAgent> makeAgent(const PlatformAgentContext& context) = 0;
    // Why makeAgent() gave nothing, for the accessibility panel: "x11" when the session has no X11
    // display (or this build has no desktop backend); empty otherwise.
    virtual QString agentMissingReason() const = 0;
    // The main window exists (not yet shown): a second copy's show request calls `show`, its
    // shortcut request `runShortcut`, and the title bar follows the system's theme where the OS
    // draws it.
    virtual void attachMainWindow(QWidget* window, std::function<void()> show,
                                  std::function<void(int)> runShortcut) = 0;
};

// This build's backend.
std::unique_ptr<ProgramBackend> makeProgramBackend();

// The folder under which the program keeps per-user state files (the log: Quillara/Quillara.log):
// %LOCALAPPDATA% on Windows, $XDG_STATE_HOME or ~/.local/state on Linux; empty when none can be named.
QString userStateFolder();

}  // namespace quillara
