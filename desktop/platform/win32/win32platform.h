// The Win32 backend of the desktop Platform: one class per concern (win32messageloop.h,
// win32hotkeys.h, win32hooks.h, win32input.h, win32windows.h, win32clipboard.h,
// win32accessibility.h, win32overlays.h, win32settings.h, win32feedback.h), each a thin
// translation of its calls into Win32 calls with no decisions of its own; this class is their sum
// and forwards each call to its concern. The message loop's message-only window of the UI thread
// receives the timers, the system hotkeys, the clipboard calls and the hook thread's notices.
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

    // MessageLoop
    void setMessageSink(MessageSink* sink) override;
    uint32_t messageTime() override;
    void sleepMs(uint32_t ms) override;
    void startTimer(uint32_t id, uint32_t periodMs) override;
    void killTimer(uint32_t id) override;

    // SystemHotkeys
    HotkeyResult registerHotkey(int32_t id, int32_t modifiers, int32_t key) override;
    void unregisterHotkey(int32_t id) override;

    // InputHooks
    bool installRecordHook() override;
    void removeRecordHook() override;
    HookStart startHookThread() override;
    void stopHookThread() override;

    // Input
    bool keyDown(int32_t key) override;
    Point pointer() override;
    uint32_t doubleClickTime() override;
    Size doubleClickSize() override;
    size_t sendKeys(std::span<const KeyInput> keys) override;
    void setPointer(Point p) override;
    size_t sendMouse(std::span<const MouseInput> buttons) override;

    // DesktopWindows
    WindowId windowAt(Point p) override;
    WindowId foregroundWindow() override;
    bool belongsToThisProgram(WindowId window) override;
    std::optional<Rect> windowClientRect(WindowId window) override;
    bool cursorIsTextCursor() override;
    std::optional<Rect> caretRect() override;
    double dpiScale(Point p) override;
    std::optional<Rect> workArea(Point p) override;

    // Clipboard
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

    // Accessibility
    bool createAccessibility() override;
    void releaseAccessibility() override;
    std::shared_ptr<AccessibleElement> elementAt(Point p) override;
    std::shared_ptr<AccessibleElement> focusedElement() override;

    // OverlayWindows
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

    // SettingsStore
    std::optional<uint32_t> readSetting(std::string_view name) override;
    void writeSetting(std::string_view name, uint32_t value) override;
    void deleteSetting(std::string_view name) override;

    // Feedback
    void beep() override;
    void log(std::string_view line) override;

    struct Concerns;  // the concern objects (win32platform.cpp)

private:
    std::unique_ptr<Concerns> m;
};

}  // namespace quillara::desktop
