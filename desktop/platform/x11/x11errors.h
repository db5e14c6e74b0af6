// X protocol errors and a lost server connection.
#pragma once

#include <functional>
#include <string_view>

typedef struct _XDisplay Display;

namespace quillara::desktop::x11 {

// Catches the protocol errors of the requests made while it lives (on any connection of this
// process) instead of letting the installed handler see them. `finish()` waits for the server to
// answer everything sent so far and returns the first error code caught (0 = none); the error
// handler that was installed before comes back when the trap goes away.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* dpy);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;
    int finish();

private:
    Display* m_dpy;
    int (*m_previous)(Display*, void*) = nullptr;
    bool m_finished = false;
};

// When the X server goes away, Xlib cannot go on: `log` writes the line "x11: connection to the
// X server lost" and the process ends at once with exit code 1 (no hang, no crash report). The
// line is also written when another connection of the process (Qt's) ends it first and `dpy`'s
// connection turns out to be closed.
void onConnectionLost(std::function<void(std::string_view)> log, Display* dpy);
// We close that connection ourselves: nothing to report at exit.
void connectionClosing();

}  // namespace quillara::desktop::x11

namespace quillara::desktop::x11 {
// Errors outside a trap (a requestor window gone while we answer it, ...) are written to the log
// once per kind instead of ending the process, which is what Xlib's own handler would do.
void ignoreStrayErrors(std::function<void(std::string_view)> log);
}  // namespace quillara::desktop::x11
