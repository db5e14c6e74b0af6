// The program's wiring between the home screen and the channels: the home screen's links over
// `DesktopHotkey` and `vesk/photo`, and the program's own handler of `vesk/desktop`.
#pragma once

#include <functional>
#include <memory>

#include "app/desktophotkey.h"
#include "app/home.h"
#include "channels/channels.h"

namespace quillara {

class PlatformAgent;

// Links whose calls go over `hotkeys` and the `vesk/photo` channel of `messenger`.
HomeLinks channelLinks(DesktopHotkey& hotkeys, channels::Messenger& messenger, channels::Executor* executor);

// The program's handler of `vesk/desktop`. This platform's program needs no accessibility
// permission: "axTrusted" answers whether an agent runs (false in a session without X11) and
// "askAx" null. "setLang"
// relabels the tray (through `onLang`) and goes on to the agent. Every other call goes to the
// agent, or is answered "not implemented" when there is none.
channels::MethodHandler desktopHandler(PlatformAgent* agent, std::function<void(const std::string& lang)> onLang);

}  // namespace quillara
