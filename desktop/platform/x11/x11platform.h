// The X11 backend of the desktop agent's Platform. Every call is a thin translation into Xlib,
// XInput2, XTest, XFixes, RandR, Shape or AT-SPI; the decisions stay in the agent.
//
// Threads: everything runs on the Qt UI thread, except the hook thread (a second X connection that
// reads XInput2 raw events and posts notices back to the UI thread).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/core/platform.h"

class QObject;
class QSocketNotifier;
class QTimer;
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace quillara::desktop::x11 {

class X11Capture;
class X11Clipboard;
class X11HookThread;
class X11Overlays;
class X11Accessibility;

// Where the two shortcuts are stored (the program's settings store) and where the log goes.
struct X11Services {
    std::function<std::optional<uint32_t>(std::string_view name)> readSetting;
    std::function<void(std::string_view name, uint32_t value)> writeSetting;
    std::function<void(std::string_view name)> deleteSetting;
    std::function<void(std::string_view line)> log;
};

class X11Platform : public Platform {
public:
    // Opens the display named by DISPLAY; use open() to learn whether that worked.
    explicit X11Platform(X11Services services);
    ~X11Platform() override;
    X11Platform(const X11Platform&) = delete;
    X11Platform& operator=(const X11Platform&) = delete;

    // Connects to the X server; false when there is no display (no DISPLAY, or it refuses us).
    bool open();
    // A connection to the X server named by DISPLAY, closed when the last holder drops it; null
    // when the server does not take one.
    static std::shared_ptr<void> openDisplayProbe();
    Display* display() const { return m_dpy; }

    // Platform, concern by concern (the interfaces of desktop/core/platform/).
    // MessageLoop (x11platform.cpp).
    void setMessageSink(MessageSink* sink) override;
    uint32_t messageTime() override;
    void sleepMs(uint32_t ms) override;
    void startTimer(uint32_t id, uint32_t periodMs) override;
    void killTimer(uint32_t id) override;
    // SystemHotkeys (x11hotkeys.cpp).
    HotkeyResult registerHotkey(int32_t id, int32_t modifiers, int32_t key) override;
    void unregisterHotkey(int32_t id) override;
    // InputHooks (x11platform.cpp; the hook thread in x11hookthread.cpp).
    bool installRecordHook() override;
    void removeRecordHook() override;
    HookStart startHookThread() override;
    void stopHookThread() override;
    // Input (x11input.cpp, x11windows.cpp).
    bool keyDown(int32_t key) override;
    Point pointer() override;
    uint32_t doubleClickTime() override;
    Size doubleClickSize() override;
    size_t sendKeys(std::span<const KeyInput> keys) override;
    void setPointer(Point p) override;
    size_t sendMouse(std::span<const MouseInput> buttons) override;
    // DesktopWindows (x11windows.cpp; the caret through x11accessibility.cpp).
    WindowId windowAt(Point p) override;
    WindowId foregroundWindow() override;
    bool belongsToThisProgram(WindowId window) override;
    std::optional<Rect> windowClientRect(WindowId window) override;
    bool cursorIsTextCursor() override;
    std::optional<Rect> caretRect() override;
    double dpiScale(Point p) override;
    std::optional<Rect> workArea(Point p) override;
    // Clipboard: forwarded to X11Clipboard (x11clipboard.cpp).
    bool openClipboard() override;
    void closeClipboard() override;
    uint32_t clipboardSequence() override;
    std::optional<std::u16string> clipboardText() override;
    bool emptyClipboard() override;
    bool setClipboardText(const std::u16string& text) override;
    bool setClipboardExclusionMarker() override;
    std::vector<ClipboardFormat> clipboardFormats() override;
    std::optional<size_t> clipboardDataSize(const ClipboardFormat& format) override;
    std::optional<std::string> clipboardData(const ClipboardFormat& format) override;
    bool setClipboardData(const ClipboardFormat& format, const std::string& bytes) override;
    // Accessibility: forwarded to X11Accessibility (x11accessibility.cpp).
    bool createAccessibility() override;
    void releaseAccessibility() override;
    std::shared_ptr<AccessibleElement> elementAt(Point p) override;
    std::shared_ptr<AccessibleElement> focusedElement() override;
    // OverlayWindows: forwarded to X11Overlays (x11overlays.cpp, x11text.cpp).
    OverlayHandle createOverlay(OverlayKind kind, std::string_view role, OverlaySink* sink) override;
    void destroyOverlay(OverlayHandle overlay) override;
    Size textExtent(OverlayFont font, double scale, const std::u16string& text, int32_t wrapWidth) override;
    void drawText(Bitmap& bitmap, OverlayFont font, double scale, const std::u16string& text, Rect rect,
                  Rgb colour, TextLayout layout) override;
    bool showOverlay(OverlayHandle overlay, Point position, const Bitmap& bitmap) override;
    void hideOverlay(OverlayHandle overlay) override;
    void trackMouseLeave(OverlayHandle overlay) override;
    void startOverlayTimer(OverlayHandle overlay, uint32_t periodMs) override;
    void killOverlayTimer(OverlayHandle overlay) override;
    // SettingsStore (x11platform.cpp, through X11Services).
    std::optional<uint32_t> readSetting(std::string_view name) override;
    void writeSetting(std::string_view name, uint32_t value) override;
    void deleteSetting(std::string_view name) override;
    // Feedback (x11platform.cpp).
    void beep() override;
    void log(std::string_view line) override;
    // ScreenCapture (x11capture.cpp).
    std::optional<ScreenImage> captureMonitor(Point p) override;
    bool showRegionWindow(Rect bounds, const Bitmap& bitmap, RegionSink* sink) override;
    void updateRegionWindow(const Bitmap& bitmap, Rect dirty) override;
    void hideRegionWindow() override;

    // The bounds of the monitor that holds `p` (the nearest one when none does).
    Rect monitorBounds(Point p);

    // Events read from the UI connection while a Platform call waits (a clipboard transfer) are
    // kept here and handled once that call has returned, so the agent is never re-entered.
    void deferEvent(const XEvent& event);
    // Runs `run` once the hook thread's notices of input up to server time `time` have reached the
    // agent (at most kHookCatchUpMs later). The overlays' own button events wait for this, so the
    // agent sees a click's desktop-wide notice before the overlay's (the order Windows gives).
    void afterHookNotices(uint32_t time, std::function<void()> run);
    static constexpr int kHookCatchUpMs = 100;
    // The process id a window (or the client window inside its frame) names; 0 when unknown.
    long windowPid(WindowId window);

private:
    struct Hotkey {
        int keycode = 0;
        unsigned int mods = 0;
        bool noRepeat = false;
        bool held = false;  // pressed and not yet released (a further press is a repeat)
    };
    // A shortcut's press ends our keyboard grab (so that our synthetic keys reach the application),
    // and its release then goes to the focused application; XInput2's raw key releases reach us
    // whoever has the focus or a grab, and clear the held mark. Selected once the display is open.
    void watchKeyReleases();
    // Consumes an XInput2 event of the UI connection; a raw key release clears the held marks.
    bool handleKeyRelease(XEvent& event);
    void pumpEvents();
    void handleEvent(XEvent& event);
    void deliver(uint32_t message, uint64_t wParam, int64_t lParam, uint32_t time);
    bool handleHotkeyEvent(const XEvent& event);
    void postFromHookThread(uint32_t message, uint64_t wParam, int64_t lParam, uint32_t time);
    void runCaughtUp(bool all);

    X11Services m_services;
    Display* m_dpy = nullptr;
    unsigned long m_root = 0;
    std::unique_ptr<QObject> m_context;  // owns the timers and the socket notifier; lives on the UI thread
    QSocketNotifier* m_notifier = nullptr;
    std::map<uint32_t, QTimer*> m_timers;
    MessageSink* m_sink = nullptr;
    uint32_t m_messageTime = 0;
    std::map<int32_t, Hotkey> m_hotkeys;
    unsigned int m_numLockMask = 0;
    int m_xiOpcode = 0;  // XInput2's major opcode on the UI connection; 0 without XInput2
    std::unique_ptr<X11Clipboard> m_clipboard;
    std::unique_ptr<X11HookThread> m_hookThread;
    std::unique_ptr<X11Overlays> m_overlays;
    std::unique_ptr<X11Accessibility> m_accessibility;
    std::unique_ptr<X11Capture> m_capture;
    std::unique_ptr<std::vector<XEvent>> m_deferred;
    QObject* m_recordFilter = nullptr;
    // Monitors, Xft.dpi and the work area, read once and again after the server reports a change
    // (a root property or the screen layout), so a pointer move asks the server nothing more.
    struct ScreenInfo;
    const ScreenInfo& screenInfo();
    std::shared_ptr<ScreenInfo> m_screen;
    int m_randrEvent = 0;
    uint32_t m_hookTime = 0;  // server time of the last hook notice handed to the agent
    struct Waiting {
        uint32_t time;
        std::function<void()> run;
    };
    std::vector<Waiting> m_waiting;
};

}  // namespace quillara::desktop::x11
