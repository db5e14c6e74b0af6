/*
 * Drives a private X server and the programs under test from one harness connection. The
 * constructor forks Xvfb, learns its display number through a pipe, opens m_display and starts a
 * window manager; start() then hands each program that display and the session's own folders
 * through env(). Simulated input ends in XSync, so the server has handled it when the call
 * returns. What programs make of it shows up later, so the tests poll the log, the state file, the
 * window tree or the clipboard with waitUntil(). Check ok() before using the connection: the
 * constructor returns early on failure, and killServer() clears m_display.
 */
#include "desktop/platform/x11/tests/x11session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace quillara::x11test {

static QString windowName(Display* dpy, Window w);

// Runs in the test's own environment and not in env(), so no session is needed. A failed start and
// a timeout both give an empty string.
QString expectedTranslation(const QString& text, const QString& me, const QString& partner) {
    QProcess p;
    p.start(QStringLiteral(QUILLARA_CLI), {"translate", "--model", QStringLiteral(QUILLARA_TEST_MODEL),
                                           "--me", me, "--partner", partner, text});
    // The synthetic model writes until its token limit: minutes on a loaded machine.
    if (!p.waitForFinished(600000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// once more after the last sleep. Handling events in between keeps Qt objects of the test process,
// such as its QProcess instances, up to date while it waits.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (done()) return true;
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(10);
    }
}

X11Session::X11Session(int dpi, const QString& myLang, const QString& partnerLang) {
    int fds[2];
    if (pipe(fds) != 0) return;
    m_xvfb = fork();
    if (m_xvfb == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        // The server's own messages stay out of the test output. The pipe's write end survives the
        // exec because pipe() sets no close-on-exec flag.
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
               "-dpi", "96", static_cast<char*>(nullptr));
        // Reached only when the exec fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent; the pipe then closes without a byte and the parent sees an empty
        // number.
        _exit(127);
    }
    // While the parent kept its own write end open, a dying Xvfb would cause no end of file, and
    // the loop below would sit out its whole timeout.
    close(fds[1]);
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Reads up to the newline, so "12\n" ends as the display name ":12". The 20 seconds apply to
    // each byte, and a timeout or end of file leaves the loop as well.
    while (poll(&p, 1, 20000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) return;
    m_displayName = ":" + QString::fromStdString(number);
    m_display = XOpenDisplay(m_displayName.toLocal8Bit().constData());
    if (!m_display) return;
    if (dpi > 0) {
        // A dpi of 144 becomes the resource line "Xft.dpi:\t144\n" on the root window. It is
        // written before the first client starts, so that clients find it when they read their
        // resources at startup.
        const std::string db = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
        XChangeProperty(m_display, DefaultRootWindow(m_display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(db.data()),
                        static_cast<int>(db.size()));
    }
    int opcode, error, major = XkbMajorVersion, minor = XkbMinorVersion;
    // m_xkbEvent receives the extension's event number, by which bells() recognises its events.
    if (XkbQueryExtension(m_display, &opcode, &m_xkbEvent, &error, &major, &minor))
        XkbSelectEvents(m_display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(m_display, False);
    QDir(m_dir.path()).mkpath("config");
    QFile conf(m_dir.filePath("config/Quillara.conf"));
    if (conf.open(QIODevice::WriteOnly))
        conf.write(("[General]\nmyLang=" + myLang + "\npartnerLang=" + partnerLang + "\n").toUtf8());
    m_stateFile = m_dir.filePath("testapp.state");
    // A window manager gives the session click-to-focus, _NET_ACTIVE_WINDOW and _NET_WORKAREA.
    if (start("openbox", {"--sm-disable"}, "openbox")) {
        // A started process is not yet a working window manager. This property appears on the root
        // window once the manager has taken over, so the session waits for it; running into the
        // timeout is not reported.
        const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        waitUntil(
            [&] {
                Atom type;
                int format;
                unsigned long items = 0, after;
                unsigned char* data = nullptr;
                XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False,
                                   AnyPropertyType, &type, &format, &items, &after, &data);
                if (data) XFree(data);
                return items > 0;
            },
            10000);
    }
}

QString X11Session::activeWindowName() const {
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(m_display, DefaultRootWindow(m_display),
                       XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW, &type,
                       &format, &items, &after, &data);
    // Xlib delivers format 32 properties as an array of C long, even where long has 64 bits, hence
    // the cast through long. Without the property, items stays 0 and the name is empty.
    Window w = items && data ? static_cast<Window>(*reinterpret_cast<long*>(data)) : 0;
    if (data) XFree(data);
    return w ? windowName(m_display, w) : QString();
}

// The order matters: clients stop first, while their server still runs, then the harness
// connection closes, and the server goes last. Each process gets 3 seconds to follow the polite
// request before it is killed.
X11Session::~X11Session() {
    for (auto& [name, process] : m_processes) {
        if (process->state() == QProcess::NotRunning) continue;
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    m_processes.clear();
    if (m_display) XCloseDisplay(m_display);
    if (m_xvfb > 0) {
        kill(m_xvfb, SIGTERM);
        // 300 rounds of 10 ms give Xvfb about 3 seconds to exit. waitpid also reaps it, so no
        // zombie stays behind in the test process.
        for (int i = 0; i < 300; ++i) {
            if (waitpid(m_xvfb, nullptr, WNOHANG) == m_xvfb) return;
            QThread::msleep(10);
        }
        kill(m_xvfb, SIGKILL);
        waitpid(m_xvfb, nullptr, 0);
    }
}

void X11Session::killServer() {
    if (m_xvfb <= 0) return;
    kill(m_xvfb, SIGKILL);
    waitpid(m_xvfb, nullptr, 0);
    // Keeps the destructor from signalling a process id that has been reaped and may belong to
    // another process by then.
    m_xvfb = 0;
    // The harness connection is dead as well; Xlib must not be asked anything on it again.
    m_display = nullptr;
}

QProcessEnvironment X11Session::env() const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", m_displayName);
    e.insert("XDG_STATE_HOME", m_dir.filePath("state"));
    e.insert("QUILLARA_CONFIG_DIR", m_dir.filePath("config"));
    e.insert("QUILLARA_DATA_DIR", dataDir());
    // mid(1) drops the colon, so display ":12" gives the instance name "quillara-test-12" and
    // sessions running side by side get different names.
    e.insert("QUILLARA_INSTANCE", "quillara-test-" + m_displayName.mid(1));
    e.insert("QT_QPA_PLATFORM", "xcb");
    e.insert("QUILLARA_MODEL_FILE", QStringLiteral(QUILLARA_TEST_MODEL));
    // Toolkits that prefer Wayland would otherwise open their windows on the developer's desktop
    // and not in Xvfb.
    e.remove("WAYLAND_DISPLAY");
    // m_busAddress is empty until startAccessibilityBus() has run, so programs meant to use the
    // bus must be started after it. Without a bus of its own the session also hides the inherited
    // one, which keeps test programs off the developer's desktop bus.
    if (!m_busAddress.isEmpty()) {
        e.insert("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
        e.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        e.insert("NO_AT_BRIDGE", "0");
    } else {
        e.remove("DBUS_SESSION_BUS_ADDRESS");
        e.insert("NO_AT_BRIDGE", "1");
    }
    return e;
}

// The returned pointer belongs to m_processes. Starting another program under the same name
// destroys the earlier QProcess, which kills its process and leaves old pointers dangling. On
// failure nothing is stored.
QProcess* X11Session::start(const QString& program, const QStringList& args, const QString& name,
                            const QStringList& extraEnv) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment e = env();
    // Splits at the first '=' only, so "A=b=c" sets A to "b=c". These entries come after env() and
    // override it.
    for (const QString& item : extraEnv) e.insert(item.section('=', 0, 0), item.section('=', 1));
    process->setProcessEnvironment(e);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, args);
    if (!process->waitForStarted(10000)) return nullptr;
    QProcess* raw = process.get();
    m_processes[name] = std::move(process);
    return raw;
}

QString X11Session::settings() const {
    QFile f(m_dir.filePath("config/Quillara.conf"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Each log line gets its own 20 seconds. waitLog() matches anywhere in the log, not just in what
// was written since this start.
bool X11Session::startQuillara(const QStringList& extraEnv) {
    m_quillara = start(QStringLiteral(QUILLARA_PROGRAM), {}, "quillara", extraEnv);
    return m_quillara && waitLog("desktop agent: x11", 20000) && waitLog("first frame", 20000);
}

// Reads the whole file afresh on each call. A log that does not exist yet counts as empty, so
// waitLog() can begin polling before the program has created it.
QString X11Session::log() const {
    QFile f(m_dir.filePath("state/Quillara/Quillara.log"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

bool X11Session::waitLog(const QString& line, int timeoutMs) {
    return waitUntil([&] { return log().contains(line); }, timeoutMs);
}

int X11Session::logCount(const QString& line) const {
    return static_cast<int>(log().count(line));
}

bool X11Session::startTestApp(const QString& label, const QString& line, const QString& multi) {
    if (!start(QStringLiteral(QUILLARA_TESTAPP), {m_stateFile, label, line, multi}, "testapp")) return false;
    // The application receives the state file's path as its first argument; a "ready" key in that
    // file means it is up.
    return waitUntil([&] { return state().count("ready") == 1; }, 20000);
}

std::map<QString, QString> X11Session::state() const {
    std::map<QString, QString> out;
    QFile f(m_stateFile);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& l : f.readAll().split('\n')) {
        const int eq = static_cast<int>(l.indexOf('='));
        // Lines are key=value, split at the first '='. Lines without a key are skipped, and for a
        // repeated key the last one wins.
        if (eq > 0) out[QString::fromUtf8(l.left(eq))] = QString::fromUtf8(l.mid(eq + 1));
    }
    return out;
}

// Field values are stored as hex of their UTF-8 bytes, which keeps line breaks in a text from
// breaking the line format: "6869" reads back as "hi".
QString X11Session::field(const QString& name) const {
    const auto s = state();
    const auto it = s.find(name);
    return it == s.end() ? QString() : QString::fromUtf8(QByteArray::fromHex(it->second.toLatin1()));
}

// An entry "okGeo=10,20,300,40" gives x 10, y 20, width 300 and height 40 for the name "ok". Here
// viewable says only that a complete entry was found, not that the widget is on the screen.
Geometry X11Session::widget(const QString& name) const {
    const auto s = state();
    const auto it = s.find(name + "Geo");
    if (it == s.end()) return {};
    const QStringList p = it->second.split(',');
    if (p.size() != 4) return {};
    return {p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt(), true};
}

bool X11Session::startAccessibilityBus() {
    QProcess bus;
    bus.setProcessEnvironment(env());
    bus.start("dbus-daemon", {"--session", "--fork", "--print-address=1", "--print-pid=1"});
    if (!bus.waitForFinished(10000)) return false;
    const QStringList out = QString::fromUtf8(bus.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (out.size() < 2) return false;
    // Must be set before the second env() call below, since that is how the launcher learns of the
    // new bus.
    m_busAddress = out[0].trimmed();
    const pid_t pid = static_cast<pid_t>(out[1].trimmed().toInt());
    // The daemon forked itself away; a stand-in process ends it with the session.
    auto holder = std::make_unique<QProcess>();
    // The shell lives as long as the daemon does. When the destructor terminates it, the trap
    // kills the daemon, and the loop ends at its next check, at most about a second later and so
    // within the 3 seconds allowed.
    holder->start(
        "sh",
        {"-c", QString("trap 'kill %1' TERM; while kill -0 %1 2>/dev/null; do sleep 1; done").arg(pid)});
    holder->waitForStarted(5000);
    m_processes["dbus"] = std::move(holder);
    QProcess launcher;
    launcher.setProcessEnvironment(env());
    // Starts org.a11y.Bus (at-spi-bus-launcher) and the registry through bus activation.
    launcher.start("dbus-send", {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                 "org.a11y.Bus.GetAddress"});
    return launcher.waitForFinished(10000) && launcher.exitCode() == 0;
}

void X11Session::move(int x, int y) {
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XSync(m_display, False);
}

void X11Session::button(int b, bool down) {
    XTestFakeButtonEvent(m_display, static_cast<unsigned>(b), down ? True : False, CurrentTime);
    XSync(m_display, False);
}

// The pairs follow each other without a pause, so a count of 2 is quick enough to pass for a
// double click.
void X11Session::click(int x, int y, int count) {
    move(x, y);
    for (int i = 0; i < count; ++i) {
        button(1, true);
        button(1, false);
    }
}

// Moves in ten steps so that the target sees a motion and not one jump. Multiplying before
// dividing puts the last step exactly on the end point: from 100 to 200 the steps are 110, 120 and
// so on up to 200.
void X11Session::drag(int x0, int y0, int x1, int y1) {
    move(x0, y0);
    button(1, true);
    for (int i = 1; i <= 10; ++i) {
        move(x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10);
        QThread::msleep(5);
    }
    button(1, false);
}

void X11Session::closeWindow(unsigned long window) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window. That client decides whether to close, so the window may still exist when this
    // returns.
    XSendEvent(m_display, window, False, NoEventMask, &ev);
    XSync(m_display, False);
}

void X11Session::chord(const QStringList& keys, int holdMs) {
    std::vector<KeyCode> codes;
    for (const QString& k : keys)
        codes.push_back(XKeysymToKeycode(m_display, XStringToKeysym(k.toLatin1().constData())));
    for (KeyCode c : codes) XTestFakeKeyEvent(m_display, c, True, CurrentTime);
    // The sync pushes the presses out before the sleep. Otherwise they could wait in Xlib's buffer
    // and reach the server together with the releases.
    if (holdMs > 0) {
        XSync(m_display, False);
        QThread::msleep(static_cast<unsigned long>(holdMs));
    }
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
    XSync(m_display, False);
}

void X11Session::type(const QString& text) {
    for (QChar ch : text) {
        const char c = ch.toLatin1();
        // Letters and digits are their own keysym names; these three characters have names that
        // differ. XTest sends keys and not characters, so "A" goes out as Shift_L with "a".
        QString name = ch == ' ' ? "space" : ch == '.' ? "period" : ch == ',' ? "comma" : QString(ch);
        if (ch.isUpper()) {
            chord({"Shift_L", name.toLower()});
        } else {
            chord({name});
        }
        (void)c;
    }
}

bool X11Session::grabKey(const char* keysym, unsigned int modifiers) {
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysym));
    // A key grab matches its modifiers exactly, so with Caps Lock or Num Lock (usually Mod2) on, a
    // single grab would miss the key. The four variants cover both locks in either state. A
    // conflict arrives as an X error, not through the return value.
    for (unsigned int lock : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(m_display, code, modifiers | lock, DefaultRootWindow(m_display), False, GrabModeAsync,
                 GrabModeAsync);
    XSync(m_display, False);
    return true;
}

// _NET_WM_NAME (UTF-8), or WM_NAME of any type.
static QString windowName(Display* dpy, Window w) {
    for (const char* prop : {"_NET_WM_NAME", "WM_NAME"}) {
        Atom type;
        int format;
        unsigned long items = 0, after;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so up to 4096 bytes are read. A missing or empty
        // property moves on to the next name.
        if (XGetWindowProperty(dpy, w, XInternAtom(dpy, prop, False), 0, 1024, False, AnyPropertyType, &type,
                               &format, &items, &after, &data) == Success &&
            data && items > 0) {
            QString name =
                QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(items));
            XFree(data);
            return name;
        }
        if (data) XFree(data);
    }
    return {};
}

// A window manager puts client windows inside frames of its own, so a titled window is often not a
// direct child of the root. A depth of 2 covers three levels: children, grandchildren and their
// children. Each window is compared before its descendants, and the first match ends the search.
static unsigned long findIn(Display* dpy, Window w, const QString& name, int depth) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (windowName(dpy, children[i]) == name) found = children[i];
        if (!found && depth > 0) found = findIn(dpy, children[i], name, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

bool X11Session::grabKeyExactly(const char* keysym, unsigned int modifiers) {
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysym));
    XGrabKey(m_display, code, modifiers, DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync);
    XSync(m_display, False);
    return true;
}

// An Xlib error handler gets no user pointer, so the code travels through this static. The default
// handler would end the test process.
static int g_grabError = 0;
static int grabErrorHandler(Display*, XErrorEvent* e) {
    g_grabError = e->error_code;
    return 0;
}

bool X11Session::keyGrabbable(const char* keysym, unsigned int modifiers) {
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysym));
    // Errors of earlier requests must reach the previous handler, not be taken for a failed grab.
    XSync(m_display, False);
    g_grabError = 0;
    auto* previous = XSetErrorHandler(grabErrorHandler);
    XGrabKey(m_display, code, modifiers, DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync);
    // XGrabKey reports nothing itself; a combination held by another client comes back as an
    // error, which has surely arrived once this sync returns. The ungrab below also releases a
    // grab the harness itself holds on the same combination.
    XSync(m_display, False);
    const bool free = g_grabError == 0;
    XUngrabKey(m_display, code, modifiers, DefaultRootWindow(m_display));
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return free;
}

unsigned long X11Session::findWindow(const QString& name) const {
    return findIn(m_display, DefaultRootWindow(m_display), name, 2);
}

Geometry X11Session::geometry(unsigned long window) const {
    XWindowAttributes a;
    if (!window || !XGetWindowAttributes(m_display, window, &a)) return {};
    int x = 0, y = 0;
    Window child;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's origin is translated to the root window for screen coordinates.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height, a.map_state == IsViewable};
}

bool X11Session::viewable(const QString& overlay) const {
    return this->overlay(overlay).viewable;
}

Geometry X11Session::overlay(const QString& name) const {
    return geometry(findWindow("Quillara " + name));
}

// Reads the root window, so the result is what the screen shows there, including other windows on
// top. The rectangle must lie within the screen, or the X server answers with an error. Pixels
// come row by row: (x, y) is at y * width + x.
std::vector<uint32_t> X11Session::pixels(const Geometry& g) const {
    std::vector<uint32_t> out;
    if (g.width <= 0 || g.height <= 0) return out;
    XImage* image =
        XGetImage(m_display, DefaultRootWindow(m_display), g.x, g.y, static_cast<unsigned>(g.width),
                  static_cast<unsigned>(g.height), AllPlanes, ZPixmap);
    if (!image) return out;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
    return out;
}

bool X11Session::savePng(const Geometry& g, const QString& file) const {
    const std::vector<uint32_t> px = pixels(g);
    if (px.empty()) return false;
    QImage image(g.width, g.height, QImage::Format_RGB32);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) image.setPixel(x, y, px[static_cast<size_t>(y * g.width + x)]);
    return image.save(file);
}

// Empties the event queue of the harness connection and drops whatever is not a bell. The result
// is a running total, so compare the values from before and after an action.
int X11Session::bells() {
    while (XPending(m_display) > 0) {
        XEvent ev;
        XNextEvent(m_display, &ev);
        if (ev.type == m_xkbEvent && reinterpret_cast<XkbEvent&>(ev).any.xkb_type == XkbBellNotify) ++m_bells;
    }
    return m_bells;
}

bool X11Session::ownClipboard(const QByteArray& bytes, const QString& target) {
    // -quiet keeps xclip in the foreground, so it remains the process that the destructor stops.
    // The map's size in the name gives each owner its own entry, so a new one does not replace an
    // older one.
    QProcess* p = start("xclip", {"-quiet", "-selection", "clipboard", "-t", target, "-i"},
                        "xclip-" + QString::number(m_processes.size()));
    if (!p) return false;
    p->write(bytes);
    // xclip reads its input to the end before it offers the data, so the channel must be closed.
    p->closeWriteChannel();
    return waitUntil([&] { return readClipboard(target) == bytes; }, 5000);
}

std::optional<QByteArray> X11Session::readClipboard(const QString& target) const {
    QProcess p;
    p.setProcessEnvironment(env());
    p.start("xclip", {"-selection", "clipboard", "-t", target, "-o"});
    // The limit matters with an owner that never answers, as after ownClipboardAndHang(). No value
    // means a failed read; an empty array means the target was read and held nothing.
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    if (p.exitCode() != 0) return std::nullopt;
    return p.readAllStandardOutput();
}

}  // namespace quillara::x11test

namespace quillara::x11test {

bool X11Session::ownClipboardAndHang() {
    const Window w = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(m_display, "CLIPBOARD", False);
    XSetSelectionOwner(m_display, clipboard, w, CurrentTime);
    XSync(m_display, False);
    // XSetSelectionOwner returns no useful status, so success is checked by asking the server who
    // owns the selection.
    return XGetSelectionOwner(m_display, clipboard) == w;
}

long X11Session::rssKiB(qint64 pid) {
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // From a line such as "VmRSS:   123456 kB" the label is cut off and the first word, 123456, is
    // taken.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Counts unmapped windows and the window manager's own as well, so the number is useful for
// comparing two moments rather than by itself.
int X11Session::topLevelWindows() const {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count);
    if (children) XFree(children);
    return static_cast<int>(count);
}

}  // namespace quillara::x11test
