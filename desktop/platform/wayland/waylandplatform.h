// The Wayland backend of the desktop agent's Platform: what a Wayland client may do, each call a
// thin translation. Selections and the clipboard through data control (the primary selection read
// directly), synthetic keys through the virtual keyboard, overlays as layer surfaces. What
// Wayland does not give a client (global input events, the pointer position, other programs'
// windows, taking a key) is reported as absent, and the agent copes: the floating buttons stay
// off, the bubble sits near the output's bottom-right corner, the shortcuts come through the
// desktop (`quillara --shortcut N` or the GlobalShortcuts portal).
//
// Everything runs on the Qt UI thread: the compositor connection is watched by a socket notifier.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/core/platform.h"
#include "desktop/platform/wayland/waylanddatacontrol.h"

class QObject;
class QTimer;

namespace quillara::desktop::wayland {

class WaylandBubble;
class WaylandConnection;
class WaylandKeyboard;

// Where the shortcuts' settings are stored (the program's settings store) and where the log goes.
struct WaylandServices {
    std::function<std::optional<uint32_t>(std::string_view name)> readSetting;
    std::function<void(std::string_view name, uint32_t value)> writeSetting;
    std::function<void(std::string_view name)> deleteSetting;
    std::function<void(std::string_view line)> log;
    std::function<void()> beep;  // the toolkit's bell (Wayland has no bell request of its own)
};

class WaylandPlatform : public Platform {
public:
    explicit WaylandPlatform(WaylandServices services);
    ~WaylandPlatform() override;
    WaylandPlatform(const WaylandPlatform&) = delete;
    WaylandPlatform& operator=(const WaylandPlatform&) = delete;

    // Connects to the compositor named by WAYLAND_DISPLAY; false when none answers. Logs what
    // the compositor offers.
    bool open();
    WaylandConnection* connection() const { return m_connection.get(); }
    // Whether shortcut 1 can work here (synthetic keys), and shortcut 2 by the primary selection.
    bool sendsKeys() const;

    // Platform.
    void setMessageSink(MessageSink* sink) override { m_sink = sink; }
    uint32_t messageTime() override;
    void sleepMs(uint32_t ms) override;
    void startTimer(uint32_t id, uint32_t periodMs) override;
    void killTimer(uint32_t id) override;
    HotkeyResult registerHotkey(int32_t id, int32_t modifiers, int32_t key) override;
    void unregisterHotkey(int32_t id) override;
    bool installRecordHook() override { return false; }
    void removeRecordHook() override {}
    HookStart startHookThread() override { return {}; }
    void stopHookThread() override {}
    bool keyDown(int32_t) override { return false; }
    Point pointer() override;
    WindowId windowAt(Point) override { return 0; }
    WindowId foregroundWindow() override { return 0; }
    bool belongsToThisProgram(WindowId) override { return false; }
    bool cursorIsTextCursor() override { return false; }
    std::optional<Rect> caretRect() override { return std::nullopt; }
    double dpiScale(Point p) override;
    std::optional<Rect> workArea(Point p) override;
    uint32_t doubleClickTime() override { return 500; }
    Size doubleClickSize() override { return {4, 4}; }
    size_t sendKeys(std::span<const KeyInput> keys) override;
    void setPointer(Point) override {}
    size_t sendMouse(std::span<const MouseInput>) override { return 0; }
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
    bool createAccessibility() override { return false; }
    void releaseAccessibility() override {}
    std::shared_ptr<AccessibleElement> elementAt(Point) override { return nullptr; }
    std::shared_ptr<AccessibleElement> focusedElement() override { return nullptr; }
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
    std::optional<Rect> windowClientRect(WindowId) override { return std::nullopt; }
    bool readsSelection() override;
    std::u16string selectionText() override;

private:
    struct Overlay;
    // The first output's rectangle in its own pixels (the bubble's layer surface is placed on it).
    Rect outputRect() const;
    // The clipboard's bytes for one type, read once per opening.
    std::optional<std::string>* cachedData(const std::string& type);

    WaylandServices m_services;
    MessageSink* m_sink = nullptr;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<WaylandConnection> m_connection;
    std::unique_ptr<WaylandDataControl> m_selections;
    std::unique_ptr<WaylandKeyboard> m_keyboard;
    std::map<uint32_t, QTimer*> m_timers;
    std::map<OverlayHandle, std::unique_ptr<Overlay>> m_overlays;
    OverlayHandle m_nextOverlay = 1;
    // The clipboard between openClipboard() and closeClipboard(): the types read so far, and the
    // content being written after emptyClipboard() (put on the clipboard when it closes).
    std::vector<std::string> m_formatTypes;
    std::map<std::string, std::optional<std::string>> m_readCache;
    std::optional<SelectionContent> m_writing;
};

}  // namespace quillara::desktop::wayland
