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

class PlatformAgent {
public:
    virtual ~PlatformAgent() = default;
    // One call on `vesk/desktop` ("hotkeys", "recordHotkey", "setLang", ...), on the UI thread.
    virtual void handleDesktopCall(const channels::MethodCall& call, channels::Responder respond) = 0;
};

struct PlatformAgentContext {
    channels::Messenger* messenger = nullptr;  // for the agent's `vesk/translate` caller
    channels::Executor* executor = nullptr;    // the UI thread
    std::function<void(const QString&)> log;   // writeLog
};

}  // namespace quillara
