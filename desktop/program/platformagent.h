// The seam where the desktop agent (global shortcuts, capture, tap flow, overlays) joins the
// program. `makePlatformAgent` builds the agent for the session's platform, or nothing when there
// is none for it yet or it cannot start (no display); the program then serves the main window
// alone and answers the shortcut calls "not implemented".
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "channels/channels.h"

class QWidget;

namespace quillara {

// How the shortcuts reach the agent, for the shortcuts panel.
struct AgentRoute {
    bool byCommand = false;      // the desktop's key settings run `quillara --shortcut N` (Wayland)
    bool byPortal = false;       // the desktop's GlobalShortcuts portal holds the keys (Wayland)
    bool clipboardOnly = false;  // shortcut 2 can read neither the selection nor copy it: the clipboard
};

class PlatformAgent {
public:
    virtual ~PlatformAgent() = default;
    // One call on `vesk/desktop` ("hotkeys", "recordHotkey", "setLang", ...), on the UI thread.
    virtual void handleDesktopCall(const channels::MethodCall& call, channels::Responder respond) = 0;
    // Runs shortcut `id` (1 or 2) as if its keys were pressed: the route of `quillara --shortcut N`,
    // which a desktop's own keyboard settings can bind where no program may take a key itself.
    // An agent without shortcuts (the screenshot stand-in) ignores it.
    virtual void runShortcut(int id) { (void)id; }
    // The route of the shortcuts; keys the program takes itself unless an agent says otherwise.
    virtual AgentRoute route() const { return {}; }
};

struct PlatformAgentContext {
    channels::Messenger* messenger = nullptr;  // for the agent's `vesk/translate` caller
    channels::Executor* executor = nullptr;    // the UI thread
    QWidget* mainWindow = nullptr;
    std::function<void(const QString&)> log;   // writeLog
};

std::unique_ptr<PlatformAgent> makePlatformAgent(const PlatformAgentContext& context);

// The session's display, checked before the toolkit starts (which would abort on one it cannot
// reach). `problem` says why it cannot be opened ("cannot open display :99"); empty when it can or
// when this platform cannot tell. `hold` keeps the checking connection open until it is dropped,
// once the toolkit has connected: an X server whose only client leaves resets itself, and a
// connection made during the reset fails.
struct DisplayCheck {
    QString problem;
    std::shared_ptr<void> hold;
};
DisplayCheck checkDisplay();

// Why makePlatformAgent gave no agent, for the accessibility panel: "x11" when the session has
// no X11 display; empty otherwise.
QString platformAgentMissingReason();

}  // namespace quillara
