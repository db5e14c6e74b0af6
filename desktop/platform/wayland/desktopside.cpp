#include "desktop/platform/wayland/desktopside.h"

#include <cstdlib>

namespace quillara::desktop {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

SideChoice chooseDesktopSide(const SessionVariables& vars) {
    SideChoice choice;
    if (vars.desktopOverride == "x11") {
        choice.side = DesktopSide::x11;
        return choice;
    }
    if (vars.desktopOverride == "wayland") {
        choice.side = DesktopSide::wayland;
        return choice;
    }
    if (!vars.desktopOverride.empty())
        choice.note = "QUILLARA_DESKTOP=" + vars.desktopOverride + " is not x11 or wayland; ignored";
    const bool wayland = !vars.waylandDisplay.empty();
    const bool x11 = !vars.display.empty();
    // A compositor started without a login manager may leave the session type unset (or "tty");
    // with no X display beside it the Wayland one is the session's.
    if (wayland && (vars.sessionType == "wayland" || !x11))
        choice.side = DesktopSide::wayland;
    else if (x11)
        choice.side = DesktopSide::x11;
    else
        choice.side = DesktopSide::none;
    return choice;
}

SessionVariables sessionVariables() {
    return {variable("WAYLAND_DISPLAY"), variable("XDG_SESSION_TYPE"), variable("DISPLAY"),
            variable("QUILLARA_DESKTOP")};
}

const char* desktopSideName(DesktopSide side) {
    switch (side) {
        case DesktopSide::x11:
            return "x11";
        case DesktopSide::wayland:
            return "wayland";
        case DesktopSide::none:
            break;
    }
    return "none";
}

}  // namespace quillara::desktop
