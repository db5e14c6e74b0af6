// A scripted desktop for the agent: a controllable clock, a foreground application that answers
// Ctrl+A, Ctrl+C and Ctrl+V, a clipboard with formats, monitors, accessibility answers, and a
// transcript of everything the agent asked of it (log lines, beeps, hotkeys, settings, clipboard
// writes, keys and clicks sent, overlays shown and hidden). Tests and `quillara-cli agent` drive the
// agent through it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desktop/core/platform.h"

namespace quillara::desktop::testing {

// One line of the transcript.
struct TranscriptEntry {
    uint32_t time = 0;  // ms since the scenario started
    std::string kind;   // "log", "beep", "hotkey", "setting", "clipboard", "keys", "mouse", "show", ...
    std::string text;   // what happened, readable
    // Overlay shows only.
    std::string role;
    std::string overlayKind;         // "bubble" or "button"
    std::vector<std::string> texts;  // the texts drawn, in order (UTF-8)
    Point position;
    Size size;
    std::string fill;  // colour of the window's centre pixel, "#rrggbb"

    std::string line() const { return text.empty() ? kind : kind + " " + text; }
};

// An accessibility element as the scenario describes it.
struct FakeElement {
    std::string id;
    bool textPattern = false;
    std::optional<std::u16string> paragraph;  // what the text pattern reads at any point
    std::optional<std::u16string> value;      // value pattern
    std::optional<std::u16string> name;
    int32_t controlType = 0;
    std::optional<Rect> bounds;
    std::shared_ptr<FakeElement> parent;
    bool password = false;
};

// The application in the foreground.
struct FakeApp {
    std::u16string text;                   // the focused field's content
    std::u16string selection;              // the selected text (empty: nothing selected)
    bool answersCopy = true;               // Ctrl+C copies the selection
    bool copiesAsPasswordManager = false;  // its copy carries the clipboard exclusion marker
    std::u16string tripleClickSelects;     // what a triple-click selects
};

struct FakeMonitor {
    Rect bounds;
    std::optional<Rect> work;  // nothing: the work area cannot be had
    int dpi = 96;
};

// Well-known clipboard formats of the fake (ids as on Win32).
inline const ClipboardFormat kFormatText{13, "CF_UNICODETEXT"};
inline const ClipboardFormat kFormatDib{8, "CF_DIB"};
inline const ClipboardFormat kFormatFiles{15, "CF_HDROP"};
inline const ClipboardFormat kFormatHtml{0xC100, "HTML Format"};
inline const ClipboardFormat kFormatMarker{0xC200, "ExcludeClipboardContentFromMonitorProcessing"};

std::string utf8(const std::u16string& text);
std::u16string utf16(const std::string& text);
std::string textBytes(const std::u16string& text);  // UTF-16LE with the terminating zero

class FakePlatform : public Platform {
public:
    FakePlatform();

    // ---- The scenario's knobs ----
    FakeApp app;
    std::vector<FakeMonitor> monitors;
    // The application with the field, the program's main window, another application's window
    // (keys typed there reach no field), nothing.
    enum class Window { App, Main, None, Other };
    Window foreground = Window::App;
    Window underPointer = Window::App;  // outside the overlays
    bool textCursor = false;
    std::optional<Rect> caret;
    std::optional<Rect> appClient;  // the application window's client area; nothing: cannot be read
    bool accessibilityWorks = true;
    std::shared_ptr<FakeElement> elementAtPointer;
    std::shared_ptr<FakeElement> focused;
    std::set<int32_t> keysHeld;  // keys and mouse buttons held down (asynchronous state)
    std::set<std::pair<int32_t, int32_t>> takenHotkeys;  // (modifiers, key) other programs own
    int clipboardLockedTries = 0;                        // the next openClipboard() calls that fail
    bool hookMouseWorks = true, hookKeyboardWorks = true;
    std::map<std::string, uint32_t> settings;
    std::vector<std::pair<ClipboardFormat, std::string>> clipboard;
    std::map<uint32_t, size_t> reportedSize;  // format id -> size clipboardDataSize() claims
    uint32_t doubleClickMs = 500;
    Size doubleClickRect{4, 4};
    // Screen capture: whether the backend has one, whether the screen can be read, whether the
    // region window can take the input. The screen's picture is grey with a pixel's x and y in its
    // blue and green bytes (low 8 bits), so a region's picture shows where it was cut.
    bool hasScreenCapture = true;
    bool screenReadable = true;
    bool regionGrabWorks = true;

    // ---- Driving ----
    // The clock: ms since the start; message times are a fixed base plus this.
    uint32_t now() const { return m_now; }
    // Moves the clock forward, firing timers (and `onTick` work) in time order.
    void advance(uint32_t ms);
    // Work the harness schedules on the clock (delayed channel replies); runs at `at`.
    void schedule(uint32_t at, std::function<void()> work);
    // Runs queued messages and settleHook work until nothing is left.
    std::function<int()> settleHook;  // runs pending channel tasks; returns how many ran
    void settle();

    // Input from the user (through the hooks, like the real thing).
    void placePointer(Point p) { m_pointer = p; }  // no events
    void userMove(Point p);
    void userDown(Point p, uint32_t button = kMouseLeftDown);
    void userUp(Point p);
    void userKey(int32_t key);                    // a key press in whatever has the focus
    void userWheel(Point p, int notches);         // wheel notches at p (negative: away from the user)
    void userHotkey(int32_t id);                  // a registered hotkey was pressed
    void userCopies(const std::u16string& text);  // the user copies a text elsewhere
    // Input to the region window (nothing when none is shown).
    void userRegion(RegionInput input, Point p);
    std::optional<std::u16string> clipboardTextNow() const;

    // What the agent left behind.
    std::vector<TranscriptEntry> transcript;
    std::vector<std::string> lines() const;  // entry lines without times
    void note(std::string kind, std::string text);
    bool hotkeyRegistered(int32_t id) const { return m_hotkeys.count(id) != 0; }
    bool timerRunning(uint32_t id) const { return m_timers.count(id) != 0; }
    bool recordHookInstalled() const { return m_recordHook; }
    bool hookThreadRunning() const { return m_hookThread; }
    MessageSink* sink() const { return m_sink; }
    uint32_t sequence() const { return m_sequence; }
    struct OverlayState {
        OverlayKind kind;
        std::string role;
        OverlaySink* sink = nullptr;
        bool visible = false;
        bool trackingLeave = false;
        Point position;
        Size size;
        std::optional<uint32_t> timerDue, timerPeriod;
        Bitmap bitmap;
        std::vector<std::string> texts;  // drawn at the last show
    };
    const OverlayState* overlay(const std::string& role) const;
    struct RegionState {
        bool shown = false;
        Rect bounds;
        Bitmap bitmap;  // what it shows now
        RegionSink* sink = nullptr;
    };
    const RegionState& region() const { return m_region; }

    // ---- Platform, concern by concern ----
    // MessageLoop.
    void setMessageSink(MessageSink* sink) override;
    uint32_t messageTime() override;
    void sleepMs(uint32_t ms) override;
    void startTimer(uint32_t id, uint32_t periodMs) override;
    void killTimer(uint32_t id) override;
    // SystemHotkeys.
    HotkeyResult registerHotkey(int32_t id, int32_t modifiers, int32_t key) override;
    void unregisterHotkey(int32_t id) override;
    // InputHooks.
    bool installRecordHook() override;
    void removeRecordHook() override;
    HookStart startHookThread() override;
    void stopHookThread() override;
    // Input.
    bool keyDown(int32_t key) override;
    Point pointer() override { return m_pointer; }
    uint32_t doubleClickTime() override { return doubleClickMs; }
    Size doubleClickSize() override { return doubleClickRect; }
    size_t sendKeys(std::span<const KeyInput> keys) override;
    void setPointer(Point p) override;
    size_t sendMouse(std::span<const MouseInput> buttons) override;
    // DesktopWindows.
    WindowId windowAt(Point p) override;
    WindowId foregroundWindow() override;
    bool belongsToThisProgram(WindowId window) override;
    std::optional<Rect> windowClientRect(WindowId window) override;
    bool cursorIsTextCursor() override { return textCursor; }
    std::optional<Rect> caretRect() override { return caret; }
    double dpiScale(Point p) override;
    std::optional<Rect> workArea(Point p) override;
    // Clipboard.
    bool openClipboard() override;
    void closeClipboard() override;
    uint32_t clipboardSequence() override { return m_sequence; }
    std::optional<std::u16string> clipboardText() override;
    bool emptyClipboard() override;
    bool setClipboardText(const std::u16string& text) override;
    bool setClipboardExclusionMarker() override;
    std::vector<ClipboardFormat> clipboardFormats() override;
    std::optional<size_t> clipboardDataSize(const ClipboardFormat& format) override;
    std::optional<std::string> clipboardData(const ClipboardFormat& format) override;
    bool setClipboardData(const ClipboardFormat& format, const std::string& bytes) override;
    // Accessibility.
    bool createAccessibility() override;
    void releaseAccessibility() override { m_accessibility = false; }
    std::shared_ptr<AccessibleElement> elementAt(Point p) override;
    std::shared_ptr<AccessibleElement> focusedElement() override;
    // OverlayWindows.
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
    // SettingsStore.
    std::optional<uint32_t> readSetting(std::string_view name) override;
    void writeSetting(std::string_view name, uint32_t value) override;
    void deleteSetting(std::string_view name) override;
    // Feedback.
    void beep() override { note("beep", ""); }
    void log(std::string_view line) override { note("log", std::string(line)); }
    // ScreenCapture.
    std::optional<ScreenImage> captureMonitor(Point p) override;
    bool showRegionWindow(Rect bounds, const Bitmap& bitmap, RegionSink* sink) override;
    void updateRegionWindow(const Bitmap& bitmap, Rect dirty) override;
    void hideRegionWindow() override;

    // Text metrics of the fake fonts: every code unit is 7 px wide in the label font (CJK 13 px),
    // 6 px in the hint font (CJK 11), 8 px in the bubble font (CJK 15), times the scale; lines
    // of the bubble font are 18 px times the scale.
    static int32_t unitWidth(OverlayFont font, char16_t c);

private:
    struct Timer {
        uint32_t period;
        uint32_t due;
    };
    void post(uint32_t message, uint64_t wParam, int64_t lParam);
    void deliverPending();
    const FakeMonitor& monitorAt(Point p) const;
    OverlayHandle overlayAtPoint(Point p) const;
    void overlayPointer(Point p);
    void describeClipboardWrite();

    RegionState m_region;
    uint32_t m_now = 0;
    static constexpr uint32_t kClockBase = 1000000;
    MessageSink* m_sink = nullptr;
    std::deque<std::tuple<uint32_t, uint64_t, int64_t>> m_queue;
    std::map<uint32_t, Timer> m_timers;
    std::multimap<uint32_t, std::function<void()>> m_scheduled;
    std::map<int32_t, std::pair<int32_t, int32_t>> m_hotkeys;  // id -> (modifiers, key)
    bool m_recordHook = false;
    bool m_hookThread = false;
    bool m_hooksMouse = false, m_hooksKeyboard = false;
    Point m_pointer{500, 500};
    bool m_clipboardOpen = false;
    bool m_clipboardWritten = false;
    uint32_t m_sequence = 1;
    bool m_accessibility = false;
    std::map<OverlayHandle, OverlayState> m_overlays;
    OverlayHandle m_nextOverlay = 100;
    OverlayHandle m_pointerOver = 0;
    std::vector<std::string> m_drawn;  // texts drawn since the last show
};

}  // namespace quillara::desktop::testing
