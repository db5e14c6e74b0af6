// The Win32 backend of the desktop Platform: each call is the Win32 call it names, with no
// decisions of its own. It owns a message-only window of the UI thread that receives the timers,
// the system hotkeys, the clipboard calls and the hook thread's notices, and hands them to the
// MessageSink. The program's message loop (Qt's on Windows) dispatches to it like to any window.
//
// Build it on the UI thread after COM has been initialised there (single-threaded apartment);
// destroy it on the same thread after the agent.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "desktop/core/platform.h"

namespace quillara::desktop {

class Win32Platform final : public Platform {
public:
    using LogFn = std::function<void(std::string_view line)>;

    // `log` receives the diagnostic lines (the program's writeLog). When the message window cannot
    // be created, valid() is false and the agent must not be built on this backend.
    explicit Win32Platform(LogFn log);
    ~Win32Platform() override;
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    bool valid() const;

    void setMessageSink(MessageSink* sink) override;
    uint32_t messageTime() override;
    void sleepMs(uint32_t ms) override;
    void startTimer(uint32_t id, uint32_t periodMs) override;
    void killTimer(uint32_t id) override;

    HotkeyResult registerHotkey(int32_t id, int32_t modifiers, int32_t key) override;
    void unregisterHotkey(int32_t id) override;
    bool installRecordHook() override;
    void removeRecordHook() override;

    HookStart startHookThread() override;
    void stopHookThread() override;

    bool keyDown(int32_t key) override;
    Point pointer() override;
    WindowId windowAt(Point p) override;
    WindowId foregroundWindow() override;
    bool belongsToThisProgram(WindowId window) override;
    bool cursorIsTextCursor() override;
    std::optional<Rect> caretRect() override;
    double dpiScale(Point p) override;
    std::optional<Rect> workArea(Point p) override;
    uint32_t doubleClickTime() override;
    Size doubleClickSize() override;

    size_t sendKeys(std::span<const KeyInput> keys) override;
    void setPointer(Point p) override;
    size_t sendMouse(std::span<const MouseInput> buttons) override;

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

    bool createAccessibility() override;
    void releaseAccessibility() override;
    std::shared_ptr<AccessibleElement> elementAt(Point p) override;
    std::shared_ptr<AccessibleElement> focusedElement() override;

    void beep() override;
    void log(std::string_view line) override;
    std::optional<uint32_t> readSetting(std::string_view name) override;
    void writeSetting(std::string_view name, uint32_t value) override;
    void deleteSetting(std::string_view name) override;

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
    std::optional<Rect> windowClientRect(WindowId window) override;

    struct State;  // the Win32 handles (win32state.h)

private:
    std::unique_ptr<State> m;
};

}  // namespace quillara::desktop
