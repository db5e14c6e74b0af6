// The Win32 backend as the sum of its concerns (win32platform.h): each call goes to the class of
// its concern.
#include "desktop/platform/win32/win32platform.h"

#include "desktop/platform/win32/win32accessibility.h"
#include "desktop/platform/win32/win32clipboard.h"
#include "desktop/platform/win32/win32feedback.h"
#include "desktop/platform/win32/win32hooks.h"
#include "desktop/platform/win32/win32hotkeys.h"
#include "desktop/platform/win32/win32input.h"
#include "desktop/platform/win32/win32messageloop.h"
#include "desktop/platform/win32/win32overlays.h"
#include "desktop/platform/win32/win32settings.h"
#include "desktop/platform/win32/win32windows.h"

namespace quillara::desktop {

// Converts in two passes: the first call has no output buffer and only counts the UTF-16 units,
// the second fills a string of exactly that size. Passing the byte length lets the view be
// unterminated and keeps a terminator out of the count. For example, the two bytes C3 A9 (é) give
// n = 1, while a four-byte emoji gives n = 2, a surrogate pair.
std::wstring wideFromUtf8(std::string_view utf8) {
    // MultiByteToWideChar rejects a length of zero, so empty input is answered before the call.
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    // Input, length and flags must match the counting call, or n would no longer fit what is
    // written. With flags 0, malformed bytes are replaced instead of failing the call.
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// Built in this order and destroyed in the reverse one: the hook thread and the recording hook end
// and UI Automation is released before the message window they post to goes.
struct Win32Platform::Concerns {
    // The loop, the overlays and the feedback get the same log. The concerns not named here are
    // default-constructed and take nothing from the loop.
    explicit Concerns(const LogFn& log)
        : loop(log), hotkeys(loop.window()), clipboard(loop.window()), overlays(log), feedback(log) {}

    // Must stay above hotkeys and clipboard. Members are initialised in declaration order,
    // whatever the constructor's list says, so below them their initialisers would call window()
    // on a loop that is not built yet.
    Win32MessageLoop loop;
    Win32Hotkeys hotkeys;
    Win32Hooks hooks;
    Win32Input input;
    Win32Windows windows;
    Win32Clipboard clipboard;
    Win32Accessibility accessibility;
    Win32Overlays overlays;
    Win32Settings settings;
    Win32Feedback feedback;
};

// A missing message window is not reported here: the other concerns are built all the same, and
// the caller has to ask valid() before using the object.
Win32Platform::Win32Platform(LogFn log) : m(std::make_unique<Concerns>(log)) {}

// Defaulted here and not in the header because unique_ptr can only delete Concerns where its full
// definition is visible.
Win32Platform::~Win32Platform() = default;

// Tests the message window alone. Hotkeys, hooks and accessibility report their own failures
// through the results of their calls.
bool Win32Platform::valid() const {
    return m->loop.window() != nullptr;
}

void Win32Platform::setMessageSink(MessageSink* sink) {
    m->loop.setMessageSink(sink);
}
uint32_t Win32Platform::messageTime() {
    return m->loop.messageTime();
}
void Win32Platform::sleepMs(uint32_t ms) {
    m->loop.sleepMs(ms);
}
void Win32Platform::startTimer(uint32_t id, uint32_t periodMs) {
    m->loop.startTimer(id, periodMs);
}
void Win32Platform::killTimer(uint32_t id) {
    m->loop.killTimer(id);
}
HotkeyResult Win32Platform::registerHotkey(int32_t id, int32_t modifiers, int32_t key) {
    return m->hotkeys.registerHotkey(id, modifiers, key);
}
void Win32Platform::unregisterHotkey(int32_t id) {
    m->hotkeys.unregisterHotkey(id);
}
bool Win32Platform::installRecordHook() {
    return m->hooks.installRecordHook();
}
void Win32Platform::removeRecordHook() {
    m->hooks.removeRecordHook();
}
// The result is handed on as it is. This class does not remember whether the thread runs, so
// pairing the call with stopHookThread is up to the caller.
HookStart Win32Platform::startHookThread() {
    return m->hooks.startHookThread();
}
void Win32Platform::stopHookThread() {
    m->hooks.stopHookThread();
}
bool Win32Platform::keyDown(int32_t key) {
    return m->input.keyDown(key);
}
Point Win32Platform::pointer() {
    return m->input.pointer();
}
uint32_t Win32Platform::doubleClickTime() {
    return m->input.doubleClickTime();
}
Size Win32Platform::doubleClickSize() {
    return m->input.doubleClickSize();
}
// The span is only a view: the caller's array must stay alive and unchanged for the whole call.
size_t Win32Platform::sendKeys(std::span<const KeyInput> keys) {
    return m->input.sendKeys(keys);
}
void Win32Platform::setPointer(Point p) {
    m->input.setPointer(p);
}
size_t Win32Platform::sendMouse(std::span<const MouseInput> buttons) {
    return m->input.sendMouse(buttons);
}
WindowId Win32Platform::windowAt(Point p) {
    return m->windows.windowAt(p);
}
WindowId Win32Platform::foregroundWindow() {
    return m->windows.foregroundWindow();
}
bool Win32Platform::belongsToThisProgram(WindowId window) {
    return m->windows.belongsToThisProgram(window);
}
std::optional<Rect> Win32Platform::windowClientRect(WindowId window) {
    return m->windows.windowClientRect(window);
}
bool Win32Platform::cursorIsTextCursor() {
    return m->windows.cursorIsTextCursor();
}
std::optional<Rect> Win32Platform::caretRect() {
    return m->windows.caretRect();
}
double Win32Platform::dpiScale(Point p) {
    return m->windows.dpiScale(p);
}
std::optional<Rect> Win32Platform::workArea(Point p) {
    return m->windows.workArea(p);
}
// Win32 wants the clipboard open before it is emptied or filled, and other programs cannot open it
// meanwhile. Each successful open therefore needs a closeClipboard, on the caller's error paths
// too.
bool Win32Platform::openClipboard() {
    return m->clipboard.openClipboard();
}
void Win32Platform::closeClipboard() {
    m->clipboard.closeClipboard();
}
uint32_t Win32Platform::clipboardSequence() {
    return m->clipboard.clipboardSequence();
}
std::optional<std::u16string> Win32Platform::clipboardText() {
    return m->clipboard.clipboardText();
}
bool Win32Platform::emptyClipboard() {
    return m->clipboard.emptyClipboard();
}
bool Win32Platform::setClipboardText(const std::u16string& text) {
    return m->clipboard.setClipboardText(text);
}
bool Win32Platform::setClipboardExclusionMarker() {
    return m->clipboard.setClipboardExclusionMarker();
}
std::vector<ClipboardFormat> Win32Platform::clipboardFormats() {
    return m->clipboard.clipboardFormats();
}
// An empty optional means that no size could be given, which a caller must keep apart from a size
// of 0.
std::optional<size_t> Win32Platform::clipboardDataSize(const ClipboardFormat& format) {
    return m->clipboard.clipboardDataSize(format);
}
std::optional<std::string> Win32Platform::clipboardData(const ClipboardFormat& format) {
    return m->clipboard.clipboardData(format);
}
bool Win32Platform::setClipboardData(const ClipboardFormat& format, const std::string& bytes) {
    return m->clipboard.setClipboardData(format, bytes);
}
bool Win32Platform::createAccessibility() {
    return m->accessibility.createAccessibility();
}
void Win32Platform::releaseAccessibility() {
    m->accessibility.releaseAccessibility();
}
std::shared_ptr<AccessibleElement> Win32Platform::elementAt(Point p) {
    return m->accessibility.elementAt(p);
}
std::shared_ptr<AccessibleElement> Win32Platform::focusedElement() {
    return m->accessibility.focusedElement();
}
OverlayHandle Win32Platform::createOverlay(OverlayKind kind, std::string_view role, OverlaySink* sink) {
    return m->overlays.createOverlay(kind, role, sink);
}
void Win32Platform::destroyOverlay(OverlayHandle overlay) {
    m->overlays.destroyOverlay(overlay);
}
// Measuring and drawing take their fonts from one cache keyed by use and pixel height. Pass the
// same font and scale to both calls, or the measured size will not fit the drawn text.
Size Win32Platform::textExtent(OverlayFont font, double scale, const std::u16string& text,
                               int32_t wrapWidth) {
    return m->overlays.textExtent(font, scale, text, wrapWidth);
}
// Changes only the caller's bitmap. The text reaches the screen when that bitmap is next given to
// showOverlay.
void Win32Platform::drawText(Bitmap& bitmap, OverlayFont font, double scale, const std::u16string& text,
                             Rect rect, Rgb colour, TextLayout layout) {
    m->overlays.drawText(bitmap, font, scale, text, rect, colour, layout);
}
bool Win32Platform::showOverlay(OverlayHandle overlay, Point position, const Bitmap& bitmap) {
    return m->overlays.showOverlay(overlay, position, bitmap);
}
void Win32Platform::hideOverlay(OverlayHandle overlay) {
    m->overlays.hideOverlay(overlay);
}
void Win32Platform::trackMouseLeave(OverlayHandle overlay) {
    m->overlays.trackMouseLeave(overlay);
}
void Win32Platform::startOverlayTimer(OverlayHandle overlay, uint32_t periodMs) {
    m->overlays.startOverlayTimer(overlay, periodMs);
}
void Win32Platform::killOverlayTimer(OverlayHandle overlay) {
    m->overlays.killOverlayTimer(overlay);
}
// An empty optional covers a missing value as well as one of another registry type, so a stored 0
// remains distinguishable.
std::optional<uint32_t> Win32Platform::readSetting(std::string_view name) {
    return m->settings.readSetting(name);
}
// Failure is not reported; a caller that must know whether the value was stored has to read it
// back.
void Win32Platform::writeSetting(std::string_view name, uint32_t value) {
    m->settings.writeSetting(name, value);
}
void Win32Platform::deleteSetting(std::string_view name) {
    m->settings.deleteSetting(name);
}
void Win32Platform::beep() {
    m->feedback.beep();
}
void Win32Platform::log(std::string_view line) {
    m->feedback.log(line);
}

}  // namespace quillara::desktop
