// Which desktop side a Linux session gets, from its variables.
#include <gtest/gtest.h>

#include "desktop/platform/wayland/desktopside.h"

namespace quillara::desktop {
namespace {

// One row of the table: the variables of a session, the side expected for them, and whether a log
// note must come with it. The story is printed on failure to tell which row broke.
struct SideCase {
    const char* story;
    SessionVariables vars;
    DesktopSide side;
    bool noted;
};

TEST(DesktopSide, SessionChoosesAndTheOverrideWins) {
    // The four strings fill SessionVariables by position: Wayland display, session type, X
    // display, override. In the nested compositor row both displays are set but the type is "x11",
    // so the Wayland condition fails and the X display decides.
    const SideCase cases[] = {
        {"Wayland session with XWayland", {"wayland-0", "wayland", ":0", ""}, DesktopSide::wayland, false},
        {"Wayland session without XWayland", {"wayland-0", "wayland", "", ""}, DesktopSide::wayland, false},
        {"X11 session", {"", "x11", ":0", ""}, DesktopSide::x11, false},
        {"compositor from a console, no session type",
         {"wayland-1", "tty", "", ""},
         DesktopSide::wayland,
         false},
        {"nested compositor inside an X11 session", {"wayland-1", "x11", ":0", ""}, DesktopSide::x11, false},
        {"X display without a session type (Xvfb)", {"", "", ":99", ""}, DesktopSide::x11, false},
        {"no display at all", {"", "tty", "", ""}, DesktopSide::none, false},
        {"override to X11 in a Wayland session",
         {"wayland-0", "wayland", ":0", "x11"},
         DesktopSide::x11,
         false},
        {"override to Wayland in an X11 session",
         {"wayland-1", "x11", ":0", "wayland"},
         DesktopSide::wayland,
         false},
        {"unknown override is ignored and said",
         {"wayland-0", "wayland", ":0", "mir"},
         DesktopSide::wayland,
         true},
    };
    for (const SideCase& c : cases) {
        const SideChoice choice = chooseDesktopSide(c.vars);
        // Compares names so that a failure prints readable words; the std::string makes it compare
        // text, not pointers.
        EXPECT_EQ(desktopSideName(choice.side), std::string(desktopSideName(c.side))) << c.story;
        EXPECT_EQ(!choice.note.empty(), c.noted) << c.story << ": " << choice.note;
    }
}

}  // namespace
}  // namespace quillara::desktop
