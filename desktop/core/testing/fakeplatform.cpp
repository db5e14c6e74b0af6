#include "desktop/core/testing/fakeplatform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "desktop/core/hooks.h"
#include "desktop/core/hotkeys.h"
#include "desktop/core/text.h"

namespace quillara::desktop::testing {

namespace {

constexpr WindowId kMainWindow = 1;
constexpr WindowId kAppWindow = 2;
constexpr WindowId kOtherWindow = 3;

std::string quoted(const std::u16string& text) {
    return "\"" + utf8(text) + "\"";
}

std::string keyLabel(int32_t key) {
    switch (key) {
        case 0x11:
            return "Ctrl";
        case 0x10:
            return "Shift";
        case 0x12:
            return "Alt";
        default: {
            std::string name = keyName(key);
            return name.empty() ? "0x" + std::to_string(key) : name;
        }
    }
}

class FakeAccessible : public AccessibleElement {
public:
    explicit FakeAccessible(std::shared_ptr<FakeElement> e) : m_e(std::move(e)) {}
    std::shared_ptr<AccessibleElement> parent() override {
        return m_e->parent ? std::make_shared<FakeAccessible>(m_e->parent) : nullptr;
    }
    bool sameAs(const AccessibleElement& other) override {
        const auto* o = dynamic_cast<const FakeAccessible*>(&other);
        return o && (o->m_e == m_e || (!m_e->id.empty() && o->m_e->id == m_e->id));
    }
    bool hasTextPattern() override { return m_e->textPattern; }
    std::optional<std::u16string> paragraphAt(Point, int32_t maxLength) override {
        if (!m_e->textPattern || !m_e->paragraph) return std::nullopt;
        return m_e->paragraph->substr(0, static_cast<size_t>(std::max(maxLength, 0)));
    }
    std::optional<std::u16string> value() override { return m_e->value; }
    std::optional<std::u16string> name() override { return m_e->name; }
    int32_t controlType() override { return m_e->controlType; }
    bool isPassword() override { return m_e->password; }
    std::optional<Rect> bounds() override { return m_e->bounds; }

private:
    std::shared_ptr<FakeElement> m_e;
};

bool contains(Rect r, Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

std::string utf8(const std::u16string& text) {
    return toUtf8(text).value_or(std::string("\xEF\xBF\xBD"));
}
std::u16string utf16(const std::string& text) {
    return fromUtf8(text);
}

std::string textBytes(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    bytes.append(2, '\0');
    return bytes;
}

FakePlatform::FakePlatform() {
    monitors.push_back({{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, 96});
}

// ---- Clock ------------------------------------------------------------------------------------

void FakePlatform::schedule(uint32_t at, std::function<void()> work) {
    m_scheduled.emplace(at, std::move(work));
}

void FakePlatform::advance(uint32_t ms) {
    const uint64_t target = static_cast<uint64_t>(m_now) + ms;
    for (;;) {
        settle();
        uint64_t best = std::numeric_limits<uint64_t>::max();
        enum { None, MainTimer, OverlayTimer, Work } what = None;
        uint32_t timerId = 0;
        OverlayHandle overlayId = 0;
        for (const auto& [id, t] : m_timers) {
            if (t.due < best) best = t.due, what = MainTimer, timerId = id;
        }
        for (const auto& [id, o] : m_overlays) {
            if (o.timerDue && *o.timerDue < best) best = *o.timerDue, what = OverlayTimer, overlayId = id;
        }
        if (!m_scheduled.empty() && m_scheduled.begin()->first < best)
            best = m_scheduled.begin()->first, what = Work;
        if (what == None || best > target) break;
        m_now = std::max<uint32_t>(m_now, static_cast<uint32_t>(best));
        if (what == MainTimer) {
            Timer& t = m_timers[timerId];
            t.due = m_now + t.period;
            if (m_sink) m_sink->handleMessage(kMsgTimer, timerId, 0);
        } else if (what == OverlayTimer) {
            OverlayState& o = m_overlays[overlayId];
            o.timerDue = m_now + *o.timerPeriod;
            o.sink->overlayEvent(OverlayEvent::AutoHide);
        } else {
            auto work = std::move(m_scheduled.begin()->second);
            m_scheduled.erase(m_scheduled.begin());
            work();
        }
    }
    m_now = static_cast<uint32_t>(std::max<uint64_t>(m_now, target));
    settle();
}

void FakePlatform::post(uint32_t message, uint64_t wParam, int64_t lParam) {
    m_queue.emplace_back(message, wParam, lParam);
}

void FakePlatform::settle() {
    for (int guard = 0; guard < 100000; ++guard) {
        int ran = settleHook ? settleHook() : 0;
        if (!m_queue.empty()) {
            auto [message, wParam, lParam] = m_queue.front();
            m_queue.pop_front();
            if (m_sink) m_sink->handleMessage(message, wParam, lParam);
            ++ran;
        }
        if (ran == 0) return;
    }
}

// ---- The user ---------------------------------------------------------------------------------

OverlayHandle FakePlatform::overlayAtPoint(Point p) const {
    for (const auto& [id, o] : m_overlays) {
        if (o.visible &&
            contains({o.position.x, o.position.y, o.position.x + o.size.width, o.position.y + o.size.height},
                     p))
            return id;
    }
    return 0;
}

void FakePlatform::overlayPointer(Point p) {
    const OverlayHandle over = overlayAtPoint(p);
    if (m_pointerOver && m_pointerOver != over) {
        auto it = m_overlays.find(m_pointerOver);
        if (it != m_overlays.end() && it->second.trackingLeave) {
            it->second.trackingLeave = false;
            it->second.sink->overlayEvent(OverlayEvent::MouseLeave);
        }
    }
    m_pointerOver = over;
    if (over) m_overlays[over].sink->overlayEvent(OverlayEvent::MouseMove);
}

void FakePlatform::userMove(Point p) {
    m_pointer = p;
    overlayPointer(p);
    if (m_hooksMouse) {
        const HookPost h = hookMouse(HookMouse::Move, p, false);
        if (h.post) post(h.message, h.wParam, h.lParam);
    }
    settle();
}

void FakePlatform::userDown(Point p, uint32_t button) {
    m_pointer = p;
    overlayPointer(p);
    keysHeld.insert(button == kMouseLeftDown ? 0x01 : button == kMouseRightDown ? 0x02 : 0x04);
    if (m_hooksMouse) {
        const HookMouse kind = button == kMouseLeftDown    ? HookMouse::LeftDown
                               : button == kMouseRightDown ? HookMouse::RightDown
                                                           : HookMouse::MiddleDown;
        const HookPost h = hookMouse(kind, p, false);
        if (h.post) post(h.message, h.wParam, h.lParam);
    }
    settle();
    if (button == kMouseLeftDown) {
        if (const OverlayHandle o = overlayAtPoint(p))
            m_overlays[o].sink->overlayEvent(OverlayEvent::LeftDown);
    }
    settle();
}

void FakePlatform::userUp(Point p) {
    m_pointer = p;
    overlayPointer(p);
    keysHeld.erase(0x01);
    if (m_hooksMouse) {
        const HookPost h = hookMouse(HookMouse::LeftUp, p, false);
        if (h.post) post(h.message, h.wParam, h.lParam);
    }
    settle();
    if (const OverlayHandle o = overlayAtPoint(p)) m_overlays[o].sink->overlayEvent(OverlayEvent::LeftUp);
    settle();
}

void FakePlatform::userKey(int32_t key) {
    auto held = [&](std::initializer_list<int32_t> keys) {
        return std::any_of(keys.begin(), keys.end(), [&](int32_t k) { return keysHeld.count(k) != 0; });
    };
    const bool ctrl = held({0x11, 0xA2, 0xA3}), alt = held({0x12, 0xA4, 0xA5}),
               shift = held({0x10, 0xA0, 0xA1}), win = held({0x5B, 0x5C});
    if (m_hooksKeyboard) {
        const HookPost h = hookKey(key, ctrl || alt || win, false);
        if (h.post) post(h.message, h.wParam, h.lParam);
    }
    bool swallowed = false;
    if (m_recordHook && foreground == Window::Main) {
        const int32_t mods =
            (ctrl ? kModCtrl : 0) | (alt ? kModAlt : 0) | (shift ? kModShift : 0) | (win ? kModWin : 0);
        const HookPost h = recordHookKey(key, mods);
        if (h.post) post(h.message, h.wParam, h.lParam), swallowed = true;
    }
    if (!swallowed && foreground == Window::App && !ctrl && !alt && !win) {
        if (key >= 0x41 && key <= 0x5A)
            app.text += static_cast<char16_t>((shift ? u'A' : u'a') + (key - 0x41));
        else if (key >= 0x30 && key <= 0x39)
            app.text += static_cast<char16_t>(u'0' + (key - 0x30));
        else if (key == 0x20)
            app.text += u' ';
        else if (key == 0x0D)
            app.text += u'\n';
    }
    settle();
}

void FakePlatform::userWheel(Point p, int notches) {
    m_pointer = p;
    overlayPointer(p);
    for (int i = 0; i < std::abs(notches); ++i) {
        if (const OverlayHandle o = overlayAtPoint(p))
            m_overlays[o].sink->overlayEvent(notches < 0 ? OverlayEvent::WheelUp : OverlayEvent::WheelDown);
    }
    settle();
}

void FakePlatform::userHotkey(int32_t id) {
    if (m_hotkeys.count(id)) post(kMsgHotkey, static_cast<uint64_t>(id), 0);
    settle();
}

void FakePlatform::userCopies(const std::u16string& text) {
    clipboard = {{kFormatText, textBytes(text)}};
    ++m_sequence;
}

std::optional<std::u16string> FakePlatform::clipboardTextNow() const {
    for (const auto& [format, bytes] : clipboard) {
        if (format.id != kFormatText.id) continue;
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto c = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                                 (static_cast<uint8_t>(bytes[i + 1]) << 8));
            if (c == 0) break;
            text += c;
        }
        return text;
    }
    return std::nullopt;
}

// ---- Transcript -------------------------------------------------------------------------------

void FakePlatform::note(std::string kind, std::string text) {
    TranscriptEntry e;
    e.time = m_now;
    e.kind = std::move(kind);
    e.text = std::move(text);
    transcript.push_back(std::move(e));
}

std::vector<std::string> FakePlatform::lines() const {
    std::vector<std::string> out;
    for (const auto& e : transcript) out.push_back(e.line());
    return out;
}

const FakePlatform::OverlayState* FakePlatform::overlay(const std::string& role) const {
    for (const auto& [id, o] : m_overlays)
        if (o.role == role) return &o;
    return nullptr;
}

// ---- MessageLoop ------------------------------------------------------------------------------

void FakePlatform::setMessageSink(MessageSink* sink) {
    m_sink = sink;
}
uint32_t FakePlatform::messageTime() {
    return kClockBase + m_now;
}
void FakePlatform::sleepMs(uint32_t ms) {
    m_now += ms;
}

void FakePlatform::startTimer(uint32_t id, uint32_t periodMs) {
    m_timers[id] = {periodMs, m_now + periodMs};
}
void FakePlatform::killTimer(uint32_t id) {
    m_timers.erase(id);
}

// ---- SystemHotkeys ----------------------------------------------------------------------------

HotkeyResult FakePlatform::registerHotkey(int32_t id, int32_t modifiers, int32_t key) {
    const int32_t mods = modifiers & ~kModNoRepeat;
    const std::string name = hotkeyText({key, mods});
    if (takenHotkeys.count({mods, key})) {
        note("hotkey", "register " + std::to_string(id) + " " + name + " taken");
        return {false, 1409};
    }
    m_hotkeys[id] = {mods, key};
    note("hotkey", "register " + std::to_string(id) + " " + name);
    return {true, 0};
}

void FakePlatform::unregisterHotkey(int32_t id) {
    if (m_hotkeys.erase(id)) note("hotkey", "unregister " + std::to_string(id));
}

// ---- InputHooks -------------------------------------------------------------------------------

bool FakePlatform::installRecordHook() {
    m_recordHook = true;
    note("hook", "record on");
    return true;
}

void FakePlatform::removeRecordHook() {
    if (m_recordHook) note("hook", "record off");
    m_recordHook = false;
}

HookStart FakePlatform::startHookThread() {
    m_hookThread = true;
    m_hooksMouse = hookMouseWorks;
    m_hooksKeyboard = hookKeyboardWorks;
    return {m_hooksMouse, m_hooksKeyboard, (m_hooksMouse && m_hooksKeyboard) ? 0u : 5u};
}

void FakePlatform::stopHookThread() {
    m_hookThread = false;
    m_hooksMouse = m_hooksKeyboard = false;
}

// ---- Input: key state (pointer and double-click metrics inline in the header) -----------------

bool FakePlatform::keyDown(int32_t key) {
    return keysHeld.count(key) != 0;
}

// ---- DesktopWindows ---------------------------------------------------------------------------

WindowId FakePlatform::windowAt(Point p) {
    if (const OverlayHandle o = overlayAtPoint(p)) return o;
    return underPointer == Window::App     ? kAppWindow
           : underPointer == Window::Main  ? kMainWindow
           : underPointer == Window::Other ? kOtherWindow
                                           : 0;
}

WindowId FakePlatform::foregroundWindow() {
    return foreground == Window::App     ? kAppWindow
           : foreground == Window::Main  ? kMainWindow
           : foreground == Window::Other ? kOtherWindow
                                         : 0;
}

bool FakePlatform::belongsToThisProgram(WindowId window) {
    return window == kMainWindow || m_overlays.count(window) != 0;
}

const FakeMonitor& FakePlatform::monitorAt(Point p) const {
    const FakeMonitor* best = &monitors.front();
    double bestDistance = std::numeric_limits<double>::max();
    for (const auto& m : monitors) {
        const double dx = p.x < m.bounds.left     ? m.bounds.left - p.x
                          : p.x >= m.bounds.right ? p.x - m.bounds.right + 1
                                                  : 0;
        const double dy = p.y < m.bounds.top       ? m.bounds.top - p.y
                          : p.y >= m.bounds.bottom ? p.y - m.bounds.bottom + 1
                                                   : 0;
        const double d = dx * dx + dy * dy;
        if (d < bestDistance) bestDistance = d, best = &m;
    }
    return *best;
}

double FakePlatform::dpiScale(Point p) {
    return monitorAt(p).dpi / 96.0;
}
std::optional<Rect> FakePlatform::workArea(Point p) {
    return monitorAt(p).work;
}

std::optional<Rect> FakePlatform::windowClientRect(WindowId window) {
    if (window == kAppWindow) return appClient;
    return std::nullopt;
}

// ---- Input: synthetic events ------------------------------------------------------------------

size_t FakePlatform::sendKeys(std::span<const KeyInput> keys) {
    if (keys.size() == 4 && keys[0].key == 0x11 && !keys[0].up && !keys[1].up && keys[2].up &&
        keys[1].key == keys[2].key && keys[3].key == 0x11 && keys[3].up) {
        const int32_t key = keys[1].key;
        note("keys", "Ctrl+" + keyLabel(key));
        if (foreground != Window::App) return keys.size();
        if (key == 0x41) {
            app.selection = app.text;
        } else if (key == 0x43) {
            if (app.answersCopy && !app.selection.empty()) {
                userCopies(app.selection);
                if (app.copiesAsPasswordManager) clipboard.emplace_back(kFormatMarker, std::string(4, '\0'));
            }
        } else if (key == 0x56) {
            if (const auto pasted = clipboardTextNow()) {
                const size_t at = app.selection.empty() ? std::u16string::npos : app.text.find(app.selection);
                if (at == std::u16string::npos)
                    app.text += *pasted;
                else
                    app.text.replace(at, app.selection.size(), *pasted);
                app.selection.clear();
                note("app", "text " + quoted(app.text));
            }
        }
        return keys.size();
    }
    std::string text;
    for (const auto& k : keys) text += (text.empty() ? "" : " ") + keyLabel(k.key) + (k.up ? "^" : "v");
    note("keys", text);
    return keys.size();
}

void FakePlatform::setPointer(Point p) {
    m_pointer = p;
    note("pointer", std::to_string(p.x) + "," + std::to_string(p.y));
}

size_t FakePlatform::sendMouse(std::span<const MouseInput> buttons) {
    const auto downs = std::count_if(buttons.begin(), buttons.end(), [](const MouseInput& b) {
        return b.button == MouseInput::Left && !b.up;
    });
    const std::string at = " at " + std::to_string(m_pointer.x) + "," + std::to_string(m_pointer.y);
    if (downs == 3 && buttons.size() == 6) {
        note("mouse", "triple-click" + at);
        if (foreground == Window::App && underPointer == Window::App) app.selection = app.tripleClickSelects;
    } else {
        note("mouse", std::to_string(buttons.size()) + " events" + at);
    }
    return buttons.size();
}

// ---- Clipboard --------------------------------------------------------------------------------

bool FakePlatform::openClipboard() {
    if (clipboardLockedTries > 0) {
        --clipboardLockedTries;
        return false;
    }
    if (m_clipboardOpen) return false;
    m_clipboardOpen = true;
    m_clipboardWritten = false;
    return true;
}

void FakePlatform::describeClipboardWrite() {
    std::string text;
    for (const auto& [format, bytes] : clipboard) {
        if (!text.empty()) text += ", ";
        if (format.id == kFormatText.id) {
            std::vector<std::pair<ClipboardFormat, std::string>> only{{format, bytes}};
            std::swap(only, clipboard);
            text += "text " + quoted(*clipboardTextNow());
            std::swap(only, clipboard);
        } else if (format.name == kFormatMarker.name) {
            text += "marker";
        } else {
            text += format.name + " " + std::to_string(bytes.size()) + " bytes";
        }
    }
    note("clipboard", text.empty() ? "empty" : text);
}

void FakePlatform::closeClipboard() {
    if (m_clipboardOpen && m_clipboardWritten) {
        ++m_sequence;
        describeClipboardWrite();
    }
    m_clipboardOpen = false;
    m_clipboardWritten = false;
}

std::optional<std::u16string> FakePlatform::clipboardText() {
    if (!m_clipboardOpen) return std::nullopt;
    return clipboardTextNow();
}

bool FakePlatform::emptyClipboard() {
    if (!m_clipboardOpen) return false;
    clipboard.clear();
    m_clipboardWritten = true;
    return true;
}

bool FakePlatform::setClipboardText(const std::u16string& text) {
    return setClipboardData(kFormatText, textBytes(text));
}

bool FakePlatform::setClipboardExclusionMarker() {
    return setClipboardData(kFormatMarker, std::string(4, '\0'));
}

std::vector<ClipboardFormat> FakePlatform::clipboardFormats() {
    std::vector<ClipboardFormat> formats;
    if (!m_clipboardOpen) return formats;
    for (const auto& [format, bytes] : clipboard) formats.push_back(format);
    return formats;
}

std::optional<size_t> FakePlatform::clipboardDataSize(const ClipboardFormat& format) {
    if (!m_clipboardOpen) return std::nullopt;
    if (auto it = reportedSize.find(format.id); it != reportedSize.end()) return it->second;
    for (const auto& [f, bytes] : clipboard)
        if (f.id == format.id) return bytes.size();
    return std::nullopt;
}

std::optional<std::string> FakePlatform::clipboardData(const ClipboardFormat& format) {
    if (!m_clipboardOpen) return std::nullopt;
    for (const auto& [f, bytes] : clipboard)
        if (f.id == format.id) return bytes;
    return std::nullopt;
}

bool FakePlatform::setClipboardData(const ClipboardFormat& format, const std::string& bytes) {
    if (!m_clipboardOpen) return false;
    auto it = std::find_if(clipboard.begin(), clipboard.end(),
                           [&](const auto& e) { return e.first.id == format.id; });
    if (it != clipboard.end())
        it->second = bytes;
    else
        clipboard.emplace_back(format, bytes);
    m_clipboardWritten = true;
    return true;
}

// ---- Accessibility ----------------------------------------------------------------------------

bool FakePlatform::createAccessibility() {
    m_accessibility = accessibilityWorks;
    return m_accessibility;
}

std::shared_ptr<AccessibleElement> FakePlatform::elementAt(Point) {
    if (!m_accessibility || !elementAtPointer) return nullptr;
    return std::make_shared<FakeAccessible>(elementAtPointer);
}

std::shared_ptr<AccessibleElement> FakePlatform::focusedElement() {
    if (!m_accessibility || !focused) return nullptr;
    return std::make_shared<FakeAccessible>(focused);
}

// ---- SettingsStore ----------------------------------------------------------------------------

std::optional<uint32_t> FakePlatform::readSetting(std::string_view name) {
    auto it = settings.find(std::string(name));
    if (it == settings.end()) return std::nullopt;
    return it->second;
}

void FakePlatform::writeSetting(std::string_view name, uint32_t value) {
    settings[std::string(name)] = value;
    note("setting", "write " + std::string(name) + "=" + std::to_string(value));
}

void FakePlatform::deleteSetting(std::string_view name) {
    settings.erase(std::string(name));
    note("setting", "delete " + std::string(name));
}

// ---- OverlayWindows ---------------------------------------------------------------------------

OverlayHandle FakePlatform::createOverlay(OverlayKind kind, std::string_view role, OverlaySink* sink) {
    const OverlayHandle id = m_nextOverlay++;
    OverlayState& o = m_overlays[id];
    o.kind = kind;
    o.role = std::string(role);
    o.sink = sink;
    return id;
}

void FakePlatform::destroyOverlay(OverlayHandle overlay) {
    m_overlays.erase(overlay);
    if (m_pointerOver == overlay) m_pointerOver = 0;
}

int32_t FakePlatform::unitWidth(OverlayFont font, char16_t c) {
    const bool wide = c >= 0x1100;
    switch (font) {
        case OverlayFont::ButtonLabel:
            return wide ? 13 : 7;
        case OverlayFont::ButtonHint:
            return wide ? 11 : 6;
        case OverlayFont::BubbleText:
            return wide ? 15 : 8;
    }
    return 8;
}

Size FakePlatform::textExtent(OverlayFont font, double scale, const std::u16string& text, int32_t wrapWidth) {
    const int32_t lineHeight = static_cast<int32_t>(std::lround((font == OverlayFont::BubbleText    ? 18
                                                                 : font == OverlayFont::ButtonLabel ? 17
                                                                                                    : 16) *
                                                                scale));
    if (wrapWidth <= 0) {
        double width = 0;
        for (char16_t c : text) width += unitWidth(font, c) * scale;
        return {static_cast<int32_t>(std::lround(width)), lineHeight};
    }
    int lines = text.empty() ? 0 : 1;
    double line = 0;
    for (char16_t c : text) {
        const double w = unitWidth(font, c) * scale;
        if (c == u'\n' || (line + w > wrapWidth && line > 0)) {
            ++lines;
            line = c == u'\n' ? 0 : w;
        } else {
            line += w;
        }
    }
    return {wrapWidth, lines * lineHeight};
}

void FakePlatform::drawText(Bitmap&, OverlayFont, double, const std::u16string& text, Rect, Rgb, TextLayout) {
    m_drawn.push_back(utf8(text));
}

bool FakePlatform::showOverlay(OverlayHandle overlay, Point position, const Bitmap& bitmap) {
    auto it = m_overlays.find(overlay);
    if (it == m_overlays.end()) return false;
    OverlayState& o = it->second;
    const Size size{bitmap.width, bitmap.height};
    TranscriptEntry e;
    e.time = m_now;
    e.role = o.role;
    e.overlayKind = o.kind == OverlayKind::Bubble ? "bubble" : "button";
    e.texts = std::move(m_drawn);
    m_drawn.clear();
    // The same window drawn again in place with the same texts (a hover change) is a redraw.
    e.kind = o.visible && o.position == position && o.size == size && o.texts == e.texts ? "redraw" : "show";
    o.texts = e.texts;
    e.position = position;
    e.size = size;
    if (bitmap.width > 0 && bitmap.height > 0) {
        const size_t i = (static_cast<size_t>(bitmap.height / 2) * static_cast<size_t>(bitmap.width) +
                          static_cast<size_t>(bitmap.width / 2)) *
                         4;
        static const char* hex = "0123456789abcdef";
        e.fill = "#";
        for (size_t k : {i + 2, i + 1, i}) {
            e.fill += hex[bitmap.pixels[k] >> 4];
            e.fill += hex[bitmap.pixels[k] & 15];
        }
    }
    e.text = e.role;
    for (const auto& t : e.texts) e.text += " \"" + t + "\"";
    e.text += " at " + std::to_string(position.x) + "," + std::to_string(position.y) + " size " +
              std::to_string(size.width) + "x" + std::to_string(size.height);
    if (e.kind == "redraw") e.text += " fill " + e.fill;
    transcript.push_back(std::move(e));
    o.visible = true;
    o.position = position;
    o.size = size;
    o.bitmap = bitmap;
    return true;
}

void FakePlatform::hideOverlay(OverlayHandle overlay) {
    auto it = m_overlays.find(overlay);
    if (it == m_overlays.end() || !it->second.visible) return;
    it->second.visible = false;
    it->second.trackingLeave = false;
    note("hide", it->second.role);
}

void FakePlatform::trackMouseLeave(OverlayHandle overlay) {
    if (auto it = m_overlays.find(overlay); it != m_overlays.end()) it->second.trackingLeave = true;
}

void FakePlatform::startOverlayTimer(OverlayHandle overlay, uint32_t periodMs) {
    if (auto it = m_overlays.find(overlay); it != m_overlays.end()) {
        it->second.timerPeriod = periodMs;
        it->second.timerDue = m_now + periodMs;
    }
}

void FakePlatform::killOverlayTimer(OverlayHandle overlay) {
    if (auto it = m_overlays.find(overlay); it != m_overlays.end()) {
        it->second.timerPeriod.reset();
        it->second.timerDue.reset();
    }
}

}  // namespace quillara::desktop::testing

namespace quillara::desktop::testing {

// ---- Screen capture ---------------------------------------------------------------------------

std::optional<ScreenImage> FakePlatform::captureMonitor(Point p) {
    if (!hasScreenCapture || !screenReadable) return std::nullopt;
    ScreenImage shot;
    shot.bounds = monitorAt(p).bounds;
    shot.bitmap.width = shot.bounds.right - shot.bounds.left;
    shot.bitmap.height = shot.bounds.bottom - shot.bounds.top;
    shot.bitmap.pixels.resize(static_cast<size_t>(shot.bitmap.width) * shot.bitmap.height * 4);
    uint8_t* px = shot.bitmap.pixels.data();
    for (int32_t y = shot.bounds.top; y < shot.bounds.bottom; ++y) {
        for (int32_t x = shot.bounds.left; x < shot.bounds.right; ++x, px += 4) {
            px[0] = static_cast<uint8_t>(x);
            px[1] = static_cast<uint8_t>(y);
            px[2] = 200;
            px[3] = 255;
        }
    }
    note("capture", std::to_string(shot.bitmap.width) + "x" + std::to_string(shot.bitmap.height));
    return shot;
}

bool FakePlatform::showRegionWindow(Rect bounds, const Bitmap& bitmap, RegionSink* sink) {
    if (!hasScreenCapture) return false;
    if (!regionGrabWorks) {
        note("region", "grab refused");
        return false;
    }
    m_region = {true, bounds, bitmap, sink};
    note("region", "show " + std::to_string(bounds.left) + "," + std::to_string(bounds.top) + " " +
                       std::to_string(bounds.right - bounds.left) + "x" +
                       std::to_string(bounds.bottom - bounds.top));
    return true;
}

void FakePlatform::updateRegionWindow(const Bitmap& bitmap, Rect) {
    if (!m_region.shown) return;
    m_region.bitmap = bitmap;
    std::string drawn;
    for (const std::string& text : m_drawn) drawn += (drawn.empty() ? "" : " | ") + text;
    m_drawn.clear();
    note("region", "update " + drawn);
}

void FakePlatform::hideRegionWindow() {
    if (!m_region.shown) return;
    m_region = {};
    note("region", "hide");
}

void FakePlatform::userRegion(RegionInput input, Point p) {
    m_pointer = p;
    if (m_region.shown && m_region.sink) m_region.sink->regionInput(input, p);
    settle();
}

}  // namespace quillara::desktop::testing
