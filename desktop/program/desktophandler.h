// The program's own handler of `vesk/desktop`: what the program answers itself, and what it hands
// on to the desktop agent.
#pragma once

#include <functional>
#include <string>

#include "channels/channels.h"

namespace quillara {

class PlatformAgent;

// The program's handler of `vesk/desktop`. This platform's program needs no accessibility
// permission: "axTrusted" answers whether an agent runs (false in a session without X11) and
// "askAx" null. "setLang" relabels the tray (through `onLang`) and goes on to the agent. Every
// other call goes to the agent, or is answered "not implemented" when there is none.
channels::MethodHandler desktopHandler(PlatformAgent* agent,
                                       std::function<void(const std::string& lang)> onLang);

}  // namespace quillara
