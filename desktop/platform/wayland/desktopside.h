// Which desktop side serves a Linux session: the X11 backend, the Wayland backend or none. A
// Wayland session runs the Wayland side even when XWayland offers an X display too (the X11 side
// would see only the X11 applications there); QUILLARA_DESKTOP=x11|wayland overrides the choice.
#pragma once

#include <string>

namespace quillara::desktop {

enum class DesktopSide { x11, wayland, none };

// The session's variables the choice reads (empty when unset).
struct SessionVariables {
    std::string waylandDisplay;   // WAYLAND_DISPLAY
    std::string sessionType;      // XDG_SESSION_TYPE
    std::string display;          // DISPLAY
    std::string desktopOverride;  // QUILLARA_DESKTOP
};

struct SideChoice {
    DesktopSide side = DesktopSide::none;
    // A line for the log when the override was ignored ("QUILLARA_DESKTOP=... is not x11 or
    // wayland; ignored"); empty otherwise.
    std::string note;
};

// The side for these variables. Never fails: a session with neither display gets `none`.
SideChoice chooseDesktopSide(const SessionVariables& vars);
// The variables of this process.
SessionVariables sessionVariables();
// "x11", "wayland" or "none", for the log.
const char* desktopSideName(DesktopSide side);

}  // namespace quillara::desktop
