#include "desktop/platform/x11/x11errors.h"

#include <X11/Xlib.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

namespace quillara::desktop::x11 {

namespace {

// One trap at a time per process; traps are only used on the UI thread (the hook thread makes no
// request that can fail).
std::atomic<int> g_caught{0};
std::atomic<int> g_watchedFd{-1};  // the connection whose loss is logged at exit

int trapHandler(Display*, XErrorEvent* event) {
    int expected = 0;
    g_caught.compare_exchange_strong(expected, event->error_code);
    return 0;
}

std::function<void(std::string_view)>& strayLog() {
    static std::function<void(std::string_view)> log;
    return log;
}

int strayHandler(Display*, XErrorEvent* event) {
    static std::atomic<uint32_t> seen{0};
    const uint32_t bit = 1u << (event->error_code & 31);
    if ((seen.fetch_or(bit) & bit) == 0 && strayLog())
        strayLog()("x11: error " + std::to_string(event->error_code) + " request " +
                   std::to_string(event->request_code));
    return 0;
}

std::function<void(std::string_view)>& lostLog() {
    static std::function<void(std::string_view)> log;
    return log;
}

void loggedLost() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (lostLog()) lostLog()("x11: connection to the X server lost");
    });
}

int ioErrorHandler(Display*) {
    loggedLost();
    // Xlib cannot recover from a lost connection; end without running destructors that would talk
    // to the dead server from two threads.
    _exit(1);
}

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* dpy) : m_dpy(dpy) {
    XSync(m_dpy, False);
    g_caught = 0;
    m_previous = reinterpret_cast<int (*)(Display*, void*)>(XSetErrorHandler(trapHandler));
}

int X11ErrorTrap::finish() {
    if (!m_finished) {
        XSync(m_dpy, False);
        m_finished = true;
    }
    return g_caught.load();
}

X11ErrorTrap::~X11ErrorTrap() {
    finish();
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_previous));
}

void connectionClosing() {
    g_watchedFd = -1;
}

void ignoreStrayErrors(std::function<void(std::string_view)> log) {
    strayLog() = std::move(log);
    XSetErrorHandler(strayHandler);
}

void onConnectionLost(std::function<void(std::string_view)> log, Display* dpy) {
    lostLog() = std::move(log);
    XSetIOErrorHandler(ioErrorHandler);
    // Qt's own connection may notice first and end the process with exit(); the line is written
    // then too, when our connection turns out to be closed by the server.
    g_watchedFd = ConnectionNumber(dpy);
    static std::once_flag registered;
    std::call_once(registered, [] {
        std::atexit([] {
            const int fd = g_watchedFd;
            if (fd < 0) return;
            pollfd p{fd, POLLIN, 0};
            char byte;
            if (poll(&p, 1, 0) > 0 &&
                (p.revents & (POLLHUP | POLLERR) || recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0))
                loggedLost();
        });
    });
}

}  // namespace quillara::desktop::x11
