#include "desktop/platform/x11/x11platform.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

// Xlib's event names clash with Qt's event types used below.
#undef KeyPress
#undef KeyRelease

#include "desktop/core/hooks.h"
#include "desktop/platform/x11/x11accessibility.h"
#include "desktop/platform/x11/x11capture.h"
#include "desktop/platform/x11/x11clipboard.h"
#include "desktop/platform/x11/x11errors.h"
#include "desktop/platform/x11/x11hookthread.h"
#include "desktop/platform/x11/x11keys.h"
#include "desktop/platform/x11/x11overlays.h"

namespace quillara::desktop::x11 {

namespace {

// The keyboard hook of the UI thread while a shortcut is recorded: key presses that reach any of
// our windows are turned into kMsgRecordKey notices (the core decides which) and swallowed.
class RecordFilter : public QObject {
public:
    explicit RecordFilter(std::function<void(int32_t, int32_t)> post) : m_post(std::move(post)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const int32_t vk = vkForKeysym(key->nativeVirtualKey());
        const Qt::KeyboardModifiers m = key->modifiers();
        const int32_t mods = (m & Qt::ControlModifier ? kModCtrl : 0) | (m & Qt::AltModifier ? kModAlt : 0) |
                             (m & Qt::ShiftModifier ? kModShift : 0) | (m & Qt::MetaModifier ? kModWin : 0);
        const HookPost post = recordHookKey(vk, mods);
        if (!post.post) return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();  // no shortcut of the screens fires; the key press follows
            return true;
        }
        if (!key->isAutoRepeat())
            m_post(static_cast<int32_t>(post.wParam), static_cast<int32_t>(post.lParam));
        return true;
    }

private:
    std::function<void(int32_t, int32_t)> m_post;
};

}  // namespace

X11Platform::X11Platform(X11Services services)
    : m_services(std::move(services)),
      m_accessibility(std::make_unique<X11Accessibility>(*this)),
      m_deferred(std::make_unique<std::vector<XEvent>>()) {}

X11Platform::~X11Platform() {
    stopHookThread();
    removeRecordHook();
    m_accessibility.reset();
    m_capture.reset();
    m_overlays.reset();
    m_clipboard.reset();
    m_context.reset();  // timers and the notifier
    if (m_dpy) {
        connectionClosing();
        XCloseDisplay(m_dpy);
    }
}

bool X11Platform::open() {
    if (m_dpy) return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    m_dpy = XOpenDisplay(nullptr);
    if (!m_dpy) return false;
    auto logLine = [log = m_services.log](std::string_view line) {
        if (log) log(line);
    };
    ignoreStrayErrors(logLine);
    onConnectionLost(logLine, m_dpy);
    m_root = DefaultRootWindow(m_dpy);
    // Held shortcut keys repeat as presses without releases, so a held combination is told apart.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(m_dpy, True, &detectable);
    watchKeyReleases();
    // Root property and screen layout changes make the cached monitor figures stale.
    XSelectInput(m_dpy, m_root, PropertyChangeMask);
    int randrError = 0;
    if (XRRQueryExtension(m_dpy, &m_randrEvent, &randrError))
        XRRSelectInput(m_dpy, m_root,
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    m_context = std::make_unique<QObject>();
    m_clipboard = std::make_unique<X11Clipboard>(m_dpy, *this);
    m_overlays = std::make_unique<X11Overlays>(m_dpy, *this);
    m_capture = std::make_unique<X11Capture>(m_dpy, *this);
    m_notifier = new QSocketNotifier(ConnectionNumber(m_dpy), QSocketNotifier::Read, m_context.get());
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_context.get(), [this] { pumpEvents(); });
    // Xlib may have read events into its queue during another call; handle them before Qt sleeps.
    QObject::connect(QAbstractEventDispatcher::instance(QThread::currentThread()),
                     &QAbstractEventDispatcher::aboutToBlock, m_context.get(), [this] {
                         XFlush(m_dpy);
                         if (XQLength(m_dpy) > 0 || !m_deferred->empty()) pumpEvents();
                     });
    XFlush(m_dpy);
    return true;
}

std::shared_ptr<void> X11Platform::openDisplayProbe() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    return std::shared_ptr<void>(dpy, [](void* d) { XCloseDisplay(static_cast<Display*>(d)); });
}

void X11Platform::deferEvent(const XEvent& event) {
    // A key release cannot wait: its data is only there until the next event is read.
    XEvent copy = event;
    if (handleKeyRelease(copy)) return;
    m_deferred->push_back(event);
    if (m_context) QTimer::singleShot(0, m_context.get(), [this] { pumpEvents(); });
}

void X11Platform::pumpEvents() {
    if (!m_dpy) return;
    std::vector<XEvent> deferred;
    deferred.swap(*m_deferred);
    for (XEvent& ev : deferred) handleEvent(ev);
    while (XPending(m_dpy) > 0) {
        XEvent ev;
        XNextEvent(m_dpy, &ev);
        handleEvent(ev);
    }
}

void X11Platform::handleEvent(XEvent& event) {
    if (handleKeyRelease(event)) return;
    if (event.type == PropertyNotify && event.xproperty.window == m_root) {
        m_screen.reset();
        return;
    }
    if (m_randrEvent &&
        (event.type == m_randrEvent + RRScreenChangeNotify || event.type == m_randrEvent + RRNotify)) {
        XRRUpdateConfiguration(&event);
        m_screen.reset();
        return;
    }
    if (m_clipboard && m_clipboard->handleEvent(event)) return;
    if (m_overlays && m_overlays->handleEvent(event)) return;
    if (m_capture && m_capture->handleEvent(event)) return;
    handleHotkeyEvent(event);
}

void X11Platform::deliver(uint32_t message, uint64_t wParam, int64_t lParam, uint32_t time) {
    if (time) m_messageTime = time;
    if (m_sink) m_sink->handleMessage(message, wParam, lParam);
}

void X11Platform::setMessageSink(MessageSink* sink) {
    m_sink = sink;
}

uint32_t X11Platform::messageTime() {
    return m_messageTime;
}

void X11Platform::sleepMs(uint32_t ms) {
    QThread::msleep(ms);
}

// ---- Timers ---------------------------------------------------------------------------------------

void X11Platform::startTimer(uint32_t id, uint32_t periodMs) {
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(m_context.get());
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, m_context.get(),
                         [this, id] { deliver(kMsgTimer, id, 0, 0); });
    }
    timer->start(static_cast<int>(periodMs));
}

void X11Platform::killTimer(uint32_t id) {
    if (auto it = m_timers.find(id); it != m_timers.end() && it->second) it->second->stop();
}

// ---- Record hook ------------------------------------------------------------------------------------

bool X11Platform::installRecordHook() {
    if (m_recordFilter || !QCoreApplication::instance()) return m_recordFilter != nullptr;
    m_recordFilter = new RecordFilter([this](int32_t key, int32_t mods) {
        QTimer::singleShot(0, m_context.get(), [this, key, mods] {
            deliver(kMsgRecordKey, static_cast<uint64_t>(key), mods, 0);
        });
    });
    QCoreApplication::instance()->installEventFilter(m_recordFilter);
    return true;
}

void X11Platform::removeRecordHook() {
    if (!m_recordFilter) return;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(m_recordFilter);
    delete m_recordFilter;
    m_recordFilter = nullptr;
}

// ---- Hook thread ------------------------------------------------------------------------------------

void X11Platform::postFromHookThread(uint32_t message, uint64_t wParam, int64_t lParam, uint32_t time) {
    // Runs on the hook thread: only queues the notice for the UI thread.
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, message, wParam, lParam, time] {
            deliver(message, wParam, lParam, time);
            m_hookTime = time;
            runCaughtUp(false);
        },
        Qt::QueuedConnection);
}

void X11Platform::afterHookNotices(uint32_t time, std::function<void()> run) {
    if (!m_hookThread || static_cast<int32_t>(m_hookTime - time) >= 0) return run();
    m_waiting.push_back({time, std::move(run)});
    // Input of our own (or lost) never gets a notice: go ahead after a short while regardless.
    QTimer::singleShot(kHookCatchUpMs, m_context.get(), [this] { runCaughtUp(true); });
}

void X11Platform::runCaughtUp(bool all) {
    while (!m_waiting.empty() && (all || static_cast<int32_t>(m_hookTime - m_waiting.front().time) >= 0)) {
        std::function<void()> run = std::move(m_waiting.front().run);
        m_waiting.erase(m_waiting.begin());
        run();
    }
}

HookStart X11Platform::startHookThread() {
    if (m_hookThread) return {true, true, 0};
    m_hookThread = std::make_unique<X11HookThread>(
        [this](uint32_t message, uint64_t wParam, int64_t lParam, uint32_t time) {
            postFromHookThread(message, wParam, lParam, time);
        });
    const HookStart started = m_hookThread->start();
    if (!started.mouse && !started.keyboard) m_hookThread.reset();
    return started;
}

void X11Platform::stopHookThread() {
    if (m_hookThread) m_hookThread->stop();
    m_hookThread.reset();
}

// ---- Feedback and settings --------------------------------------------------------------------------

void X11Platform::beep() {
    XBell(m_dpy, 0);
    XFlush(m_dpy);
}

void X11Platform::log(std::string_view line) {
    if (m_services.log) m_services.log(line);
}

std::optional<uint32_t> X11Platform::readSetting(std::string_view name) {
    return m_services.readSetting ? m_services.readSetting(name) : std::nullopt;
}

void X11Platform::writeSetting(std::string_view name, uint32_t value) {
    if (m_services.writeSetting) m_services.writeSetting(name, value);
}

void X11Platform::deleteSetting(std::string_view name) {
    if (m_services.deleteSetting) m_services.deleteSetting(name);
}

// ---- Clipboard: X11Clipboard (x11clipboard.cpp) --------------------------------------------------

bool X11Platform::openClipboard() {
    return m_clipboard->openClipboard();
}
void X11Platform::closeClipboard() {
    m_clipboard->closeClipboard();
}
uint32_t X11Platform::clipboardSequence() {
    return m_clipboard->clipboardSequence();
}
std::optional<std::u16string> X11Platform::clipboardText() {
    return m_clipboard->clipboardText();
}
bool X11Platform::emptyClipboard() {
    return m_clipboard->emptyClipboard();
}
bool X11Platform::setClipboardText(const std::u16string& text) {
    return m_clipboard->setClipboardText(text);
}
bool X11Platform::setClipboardExclusionMarker() {
    return m_clipboard->setClipboardExclusionMarker();
}
std::vector<ClipboardFormat> X11Platform::clipboardFormats() {
    return m_clipboard->clipboardFormats();
}
std::optional<size_t> X11Platform::clipboardDataSize(const ClipboardFormat& format) {
    return m_clipboard->clipboardDataSize(format);
}
std::optional<std::string> X11Platform::clipboardData(const ClipboardFormat& format) {
    return m_clipboard->clipboardData(format);
}
bool X11Platform::setClipboardData(const ClipboardFormat& format, const std::string& bytes) {
    return m_clipboard->setClipboardData(format, bytes);
}

// ---- Accessibility: X11Accessibility (x11accessibility.cpp) ----------------------------------------

bool X11Platform::createAccessibility() {
    return m_accessibility->createAccessibility();
}
void X11Platform::releaseAccessibility() {
    m_accessibility->releaseAccessibility();
}
std::shared_ptr<AccessibleElement> X11Platform::elementAt(Point p) {
    return m_accessibility->elementAt(p);
}
std::shared_ptr<AccessibleElement> X11Platform::focusedElement() {
    return m_accessibility->focusedElement();
}
std::optional<Rect> X11Platform::caretRect() {
    return m_accessibility->caretRect();
}

// ---- OverlayWindows: X11Overlays (x11overlays.cpp, x11text.cpp) -----------------------------------

OverlayHandle X11Platform::createOverlay(OverlayKind kind, std::string_view role, OverlaySink* sink) {
    return m_overlays->createOverlay(kind, role, sink);
}
void X11Platform::destroyOverlay(OverlayHandle overlay) {
    if (m_overlays) m_overlays->destroyOverlay(overlay);
}
Size X11Platform::textExtent(OverlayFont font, double scale, const std::u16string& text, int32_t wrapWidth) {
    return m_overlays->textExtent(font, scale, text, wrapWidth);
}
void X11Platform::drawText(Bitmap& bitmap, OverlayFont font, double scale, const std::u16string& text,
                           Rect rect, Rgb colour, TextLayout layout) {
    m_overlays->drawText(bitmap, font, scale, text, rect, colour, layout);
}
bool X11Platform::showOverlay(OverlayHandle overlay, Point position, const Bitmap& bitmap) {
    return m_overlays->showOverlay(overlay, position, bitmap);
}
void X11Platform::hideOverlay(OverlayHandle overlay) {
    m_overlays->hideOverlay(overlay);
}
void X11Platform::trackMouseLeave(OverlayHandle overlay) {
    m_overlays->trackMouseLeave(overlay);
}
void X11Platform::startOverlayTimer(OverlayHandle overlay, uint32_t periodMs) {
    m_overlays->startOverlayTimer(overlay, periodMs);
}
void X11Platform::killOverlayTimer(OverlayHandle overlay) {
    m_overlays->killOverlayTimer(overlay);
}

// ---- ScreenCapture: X11Capture (x11capture.cpp) ---------------------------------------------------

std::optional<ScreenImage> X11Platform::captureMonitor(Point p) {
    return m_capture ? m_capture->captureMonitor(p) : std::nullopt;
}
bool X11Platform::showRegionWindow(Rect bounds, const Bitmap& bitmap, RegionSink* sink) {
    return m_capture && m_capture->showRegionWindow(bounds, bitmap, sink);
}
void X11Platform::updateRegionWindow(const Bitmap& bitmap, Rect dirty) {
    if (m_capture) m_capture->updateRegionWindow(bitmap, dirty);
}
void X11Platform::hideRegionWindow() {
    if (m_capture) m_capture->hideRegionWindow();
}

}  // namespace quillara::desktop::x11
