// The desktop platform as the agent sees it: everything the agent needs from the operating system,
// in neutral words. Each backend (Win32, X11, the fake of the tests) is a thin translation of these
// calls into OS calls and makes no decisions of its own.
//
// Conventions for every backend:
// - All methods are called on the UI thread, except where a method says otherwise.
// - Key codes are Windows virtual-key codes (0x41 = A, 0x11 = Ctrl, ...); other backends map theirs.
// - Points and rectangles are in physical screen pixels; a rectangle's right and bottom are exclusive.
// - Text is UTF-16 (std::u16string) here, as everywhere inside the desktop program.
// - Nothing here throws; failures are reported by the return values stated on each method.
// - Later additions to this interface are appended and keep every existing signature.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/overlay/overlay.h"

namespace quillara::desktop {

// Points, sizes, rectangles and colours are the overlay module's own types, so the overlay
// arithmetic and the backends share them without conversions.
using overlay::Point;
using overlay::Rect;
using overlay::Rgb;
using overlay::Size;

// Modifier bits of a shortcut, as the system's hotkey registration counts them.
enum ModifierBits : int32_t {
    kModAlt = 1,
    kModCtrl = 2,
    kModShift = 4,
    kModWin = 8,
    kModNoRepeat = 0x4000,  // registration only: a held combination does not repeat
};

// Messages the backend delivers to the agent (MessageSink::handleMessage). The timer and hotkey
// numbers are the Win32 ones so that the Win32 backend passes its messages on unchanged.
enum Message : uint32_t {
    kMsgTimer = 0x0113,      // wParam = timer id (0x4B01..0x4B07)
    kMsgHotkey = 0x0312,     // wParam = hotkey id (1 or 2)
    kMsgMouseDown = 0x8001,  // wParam = kMouseLeftDown/RightDown/MiddleDown, lParam = packed point
    kMsgMouseUp = 0x8002,    // left button up; lParam = packed point
    kMsgMouseMove = 0x8003,  // the pointer moved (coalesced); no parameters
    kMsgKeyDown = 0x8004,    // wParam = key code, lParam = 1 when Ctrl, Alt or a Windows key is down
    kMsgRecordKey = 0x8005,  // wParam = key code, lParam = modifier bits (recording hook)
};

// Which button went down, in kMsgMouseDown's wParam (the Win32 mouse message numbers).
enum MouseButtonMessage : uint32_t {
    kMouseLeftDown = 0x0201,
    kMouseRightDown = 0x0204,
    kMouseMiddleDown = 0x0207,
};

// A point packed into a message's lParam like a mouse message: x in the low 16 bits, y in the
// next 16; the receiver sign-extends both halves.
inline int64_t packPoint(Point p) {
    return static_cast<int64_t>((static_cast<uint32_t>(p.x) & 0xFFFFu) |
                                ((static_cast<uint32_t>(p.y) & 0xFFFFu) << 16));
}
inline Point unpackPoint(int64_t lParam) {
    const auto v = static_cast<uint32_t>(lParam);
    return {static_cast<int16_t>(v & 0xFFFFu), static_cast<int16_t>((v >> 16) & 0xFFFFu)};
}

// The agent's entry point for everything the backend delivers: timer expiries, hotkey presses and
// the hook threads' notices. The backend calls it on the UI thread, never from inside another
// Platform call (hook events are posted to the UI thread's queue first).
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Returns true when the message was the agent's (consumed).
    virtual bool handleMessage(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
};

// Result of registering a system hotkey.
struct HotkeyResult {
    bool ok = false;
    uint32_t error = 0;  // the system's error code when !ok (Win32: 1409 when another program owns it)
};

// Result of starting the hook thread.
struct HookStart {
    bool mouse = false;     // the low-level mouse hook is installed
    bool keyboard = false;  // the low-level keyboard hook is installed
    uint32_t error = 0;     // the system's error code of the first failed installation
};

// One clipboard format as the backend enumerates it. `id` is only meaningful to the backend that
// produced it, during this process; `name` is informative (registered name, MIME type or
// "CF_<number>" for predefined formats).
struct ClipboardFormat {
    uint32_t id = 0;
    std::string name;
    friend bool operator==(const ClipboardFormat&, const ClipboardFormat&) = default;
};

// One synthetic key event.
struct KeyInput {
    int32_t key = 0;  // key code
    bool up = false;  // key release; otherwise a press
};

// One synthetic mouse button event at the current pointer position.
struct MouseInput {
    enum Button : uint8_t { Left, Right } button = Left;
    bool up = false;
};

// One UI element of another application, as the accessibility client reports it. Backends hand
// them out from elementAt()/focusedElement(); the agent drops them after each query.
class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;
    // The element's parent in the control view; nullptr at the root or when the walk fails.
    virtual std::shared_ptr<AccessibleElement> parent() = 0;
    // True when the platform reports `other` to be this same element; false also on failure.
    virtual bool sameAs(const AccessibleElement& other) = 0;
    // True when the element offers the text pattern (a document-like text provider).
    virtual bool hasTextPattern() = 0;
    // Text pattern: the text of the paragraph that contains `point`, at most `maxLength` code units;
    // nothing when the element has no text pattern or the range cannot be had or read.
    virtual std::optional<std::u16string> paragraphAt(Point point, int32_t maxLength) = 0;
    // Value pattern: the current value; nothing when the element has no value pattern or it fails.
    virtual std::optional<std::u16string> value() = 0;
    // The current name; nothing when it cannot be read.
    virtual std::optional<std::u16string> name() = 0;
    // True when the platform reports the element to be a password field; false also on failure.
    virtual bool isPassword() { return false; }
    // The control type id (Win32 numbering: 50020 = Text, 50004 = Edit, ...); 0 when unknown.
    virtual int32_t controlType() = 0;
    // Bounding rectangle in screen pixels; nothing when it cannot be read.
    virtual std::optional<Rect> bounds() = 0;
};

// A premultiplied 32-bit BGRA image, top-down rows of `width` pixels (4 bytes each,
// blue first). Overlays are rendered into it and handed to showOverlay().
struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes
};

// Overlay kinds and fonts.
enum class OverlayKind : uint8_t { Bubble, Button };
// Pixel heights and weights at a scale come from overlay::fontHeights (desktop/overlay/overlay.h).
enum class OverlayFont : uint8_t {
    ButtonLabel,  // Segoe UI (or the backend's sans-serif), height [13], weight 600
    ButtonHint,   // height [12], weight 500
    BubbleText,   // height [15], weight 400
};

// How drawText lays a text out.
enum class TextLayout : uint8_t {
    SingleLineVCentred,  // one line, vertically centred in the rectangle, no prefix processing
    WordWrap,            // broken into lines the way an edit control does, no prefix processing
};

// What an overlay's window reports (delivered to its OverlaySink on the UI thread).
enum class OverlayEvent : uint8_t {
    MouseMove,   // the pointer moved over the window
    LeftDown,    // left button pressed on the window
    LeftUp,      // left button released on the window
    MouseLeave,  // the pointer left the window (only after trackMouseLeave)
    AutoHide,    // the overlay's own auto-hide timer fired
    WheelUp,     // one notch of the mouse wheel over the window, away from the user (scroll back)
    WheelDown,   // one notch towards the user (scroll on)
};

class OverlaySink {
public:
    virtual ~OverlaySink() = default;
    virtual void overlayEvent(OverlayEvent event) = 0;
};

using OverlayHandle = uint64_t;  // 0 = no window
using WindowId = uint64_t;       // 0 = no window

class Platform {
public:
    virtual ~Platform() = default;

    // --- Delivery and clock -------------------------------------------------------------------
    // Sets (or with nullptr clears) where timers, hotkeys and hook notices go. Set while the agent
    // lives; the backend drops notices that arrive while no sink is set.
    virtual void setMessageSink(MessageSink* sink) = 0;
    // The time of the message being handled, in ms of a wrapping 32-bit system clock.
    virtual uint32_t messageTime() = 0;
    // Blocks the UI thread for `ms` milliseconds (the short waits between clipboard open tries).
    virtual void sleepMs(uint32_t ms) = 0;

    // --- Timers of the main window --------------------------------------------------------------
    // Starts timer `id` with a period of `periodMs`, repeating until killed; starting a running
    // timer restarts its period. Each expiry arrives as kMsgTimer with wParam = id.
    virtual void startTimer(uint32_t id, uint32_t periodMs) = 0;
    // Stops timer `id`; killing a timer that does not run is fine.
    virtual void killTimer(uint32_t id) = 0;

    // --- System hotkeys -------------------------------------------------------------------------
    // Registers hotkey `id` (1 or 2) for `modifiers` (ModifierBits, may include kModNoRepeat) and
    // `key`; presses arrive as kMsgHotkey with wParam = id. Fails when the combination is taken.
    virtual HotkeyResult registerHotkey(int32_t id, int32_t modifiers, int32_t key) = 0;
    // Unregisters hotkey `id`; unregistering one that is not registered is fine.
    virtual void unregisterHotkey(int32_t id) = 0;

    // --- Keyboard hook for recording a shortcut ---------------------------------------------------
    // Installs a keyboard hook of the UI thread (keys typed while the main window has the focus).
    // For each key press it calls recordHookKey() (hooks.h) and, when that says so, posts
    // kMsgRecordKey and swallows the key. Returns false when the hook cannot be installed.
    virtual bool installRecordHook() = 0;
    // Removes the recording hook; removing when none is installed is fine.
    virtual void removeRecordHook() = 0;

    // --- Low-level hooks on their own thread ------------------------------------------------------
    // Starts the hook thread with desktop-wide mouse and keyboard hooks that feed hookMouse() and
    // hookKey() (hooks.h) and post what they return; blocks until the installations were tried.
    virtual HookStart startHookThread() = 0;
    // Stops the hook thread, removes its hooks and waits for it to end; fine when not started.
    virtual void stopHookThread() = 0;

    // --- Keys, pointer and windows --------------------------------------------------------------
    // Asynchronous state of a key or mouse button (0x01 left button, 0x02 right button) right now.
    virtual bool keyDown(int32_t key) = 0;
    // The pointer position right now.
    virtual Point pointer() = 0;
    // The top-level window under a point; 0 when there is none.
    virtual WindowId windowAt(Point p) = 0;
    // The foreground window; 0 when there is none.
    virtual WindowId foregroundWindow() = 0;
    // True when the window belongs to this process (the main window, the overlays); false for 0.
    virtual bool belongsToThisProgram(WindowId window) = 0;
    // True when the cursor is showing and is the system's own text (I-beam) cursor; custom text
    // cursors do not count.
    virtual bool cursorIsTextCursor() = 0;
    // The caret rectangle of the foreground window's input thread in screen coordinates; nothing
    // when that thread has no caret window.
    virtual std::optional<Rect> caretRect() = 0;
    // The DPI of the monitor nearest `p` divided by 96 (1.0, 1.5, 2.0, ...).
    virtual double dpiScale(Point p) = 0;
    // The work area of the monitor nearest `p`; nothing when it cannot be had.
    virtual std::optional<Rect> workArea(Point p) = 0;
    // The system's double-click time in ms.
    virtual uint32_t doubleClickTime() = 0;
    // The system's double-click rectangle (width, height) in pixels.
    virtual Size doubleClickSize() = 0;

    // --- Synthetic input ------------------------------------------------------------------------
    // Sends the key events in one injection call (injected: the hooks ignore them); returns how
    // many events the system accepted.
    virtual size_t sendKeys(std::span<const KeyInput> keys) = 0;
    // Moves the pointer to `p` (not injected input: a plain cursor move).
    virtual void setPointer(Point p) = 0;
    // Sends the mouse button events at the current pointer position in one injection call; returns
    // how many events the system accepted.
    virtual size_t sendMouse(std::span<const MouseInput> buttons) = 0;

    // --- Clipboard ------------------------------------------------------------------------------
    // Opens the clipboard for the main window; false when another program holds it open.
    virtual bool openClipboard() = 0;
    // Closes the clipboard opened by openClipboard().
    virtual void closeClipboard() = 0;
    // The system's clipboard sequence number; it changes whenever the clipboard content changes.
    virtual uint32_t clipboardSequence() = 0;
    // While open: the Unicode text on the clipboard up to its first zero; nothing when there is no
    // text or it cannot be read.
    virtual std::optional<std::u16string> clipboardText() = 0;
    // While open: empties the clipboard and makes this program its owner; false on failure.
    virtual bool emptyClipboard() = 0;
    // While open (after emptyClipboard): puts Unicode text on the clipboard; false on failure.
    virtual bool setClipboardText(const std::u16string& text) = 0;
    // While open (after emptyClipboard): sets the registered format
    // "ExcludeClipboardContentFromMonitorProcessing" to a 4-byte 0, which asks clipboard history and
    // monitors to ignore this content; false on failure.
    virtual bool setClipboardExclusionMarker() = 0;
    // While open: every format the clipboard holds, in the clipboard's order; empty on failure.
    // Formats the system derives from another one on demand (Win32: CF_TEXT from CF_UNICODETEXT)
    // may be left out, since putting the original back brings them back too.
    virtual std::vector<ClipboardFormat> clipboardFormats() = 0;
    // While open: the size in bytes of one format's data; nothing when it cannot be read as bytes
    // (a handle that is not memory, a format that cannot be rendered).
    virtual std::optional<size_t> clipboardDataSize(const ClipboardFormat& format) = 0;
    // While open: one format's data as bytes; nothing when it cannot be read as bytes.
    virtual std::optional<std::string> clipboardData(const ClipboardFormat& format) = 0;
    // While open (after emptyClipboard): puts bytes read by clipboardData() back under the same
    // format; false on failure.
    virtual bool setClipboardData(const ClipboardFormat& format, const std::string& bytes) = 0;

    // --- Accessibility --------------------------------------------------------------------------
    // Creates the accessibility client (connection and transaction time-outs of 1000 ms where the
    // platform has them); false when accessibility is unavailable. Called once, when the agent is built.
    virtual bool createAccessibility() = 0;
    // Releases the accessibility client; fine when it was never created.
    virtual void releaseAccessibility() = 0;
    // The element at a screen point; nullptr when there is none or the query fails (or no client).
    virtual std::shared_ptr<AccessibleElement> elementAt(Point p) = 0;
    // The element with the keyboard focus; nullptr when there is none or the query fails.
    virtual std::shared_ptr<AccessibleElement> focusedElement() = 0;

    // --- Feedback and settings ------------------------------------------------------------------
    // The system's default sound (never fails visibly).
    virtual void beep() = 0;
    // Appends one line to the diagnostic log (UTF-8, ASCII in practice; never fails visibly).
    virtual void log(std::string_view line) = 0;
    // A stored 32-bit number of this user ("hotkey1Vk", ...); nothing when missing or of another type.
    virtual std::optional<uint32_t> readSetting(std::string_view name) = 0;
    // Stores a 32-bit number under `name`; failures are ignored.
    virtual void writeSetting(std::string_view name, uint32_t value) = 0;
    // Deletes a stored value; a missing value is fine, failures are ignored.
    virtual void deleteSetting(std::string_view name) = 0;

    // --- Overlay windows ------------------------------------------------------------------------
    // Creates a hidden, never-activating, topmost popup window without taskbar entry whose mouse
    // events and auto-hide timer go to `sink`; `role` names it for diagnostics ("ResultBubble", ...).
    // Returns 0 when the window cannot be created.
    virtual OverlayHandle createOverlay(OverlayKind kind, std::string_view role, OverlaySink* sink) = 0;
    // Destroys the window; fine for 0.
    virtual void destroyOverlay(OverlayHandle overlay) = 0;
    // The extent of a text in a font scaled by `scale`: with wrapWidth 0 the width (right edge) and
    // height of one line; otherwise the height when word-wrapped in wrapWidth pixels (width = wrapWidth).
    virtual Size textExtent(OverlayFont font, double scale, const std::u16string& text,
                            int32_t wrapWidth) = 0;
    // Draws a text in a font scaled by `scale` and a colour into `bitmap` (premultiplied BGRA, opaque
    // background already filled), clipped to `rect`, with a transparent background.
    virtual void drawText(Bitmap& bitmap, OverlayFont font, double scale, const std::u16string& text,
                          Rect rect, Rgb colour, TextLayout layout) = 0;
    // Puts the bitmap on the window at `position` (window size = bitmap size, per-pixel alpha) and
    // shows it topmost without activating it. Returns false when the window cannot be updated.
    virtual bool showOverlay(OverlayHandle overlay, Point position, const Bitmap& bitmap) = 0;
    // Hides the window; fine when hidden.
    virtual void hideOverlay(OverlayHandle overlay) = 0;
    // Asks for one OverlayEvent::MouseLeave when the pointer next leaves the window.
    virtual void trackMouseLeave(OverlayHandle overlay) = 0;
    // Starts (or restarts) the overlay's own auto-hide timer; it fires OverlayEvent::AutoHide once
    // per period until killed.
    virtual void startOverlayTimer(OverlayHandle overlay, uint32_t periodMs) = 0;
    // Stops the overlay's auto-hide timer; fine when it does not run.
    virtual void killOverlayTimer(OverlayHandle overlay) = 0;

    // --- Windows of other applications (added later) --------------------------------------------
    // The client area of a top-level window (what foregroundWindow() or windowAt() returned) in
    // screen pixels: the part the application draws, without the frame and title bar. Nothing for 0
    // or when the window is gone or cannot be read.
    virtual std::optional<Rect> windowClientRect(WindowId window) = 0;

    // --- Screen capture (added later) -----------------------------------------------------------
    // The backend's screen capture (desktop/core/screencapture.h); null where it has none.
    virtual class ScreenCapture* screenCapture() { return nullptr; }
};

}  // namespace quillara::desktop
