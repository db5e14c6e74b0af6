// The desktop agent (global shortcuts, capture, tap flow, overlays) as the program sees it: one
// object that answers the `vesk/desktop` calls. This build's backend makes it
// (ProgramBackend::makeAgent, programbackend.h), or gives none when the session cannot have one;
// the program then serves the main window alone and answers the shortcut calls "not implemented".
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "channels/channels.h"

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
    std::function<void(const QString&)> log;   // writeLog
};

}  // namespace quillara
