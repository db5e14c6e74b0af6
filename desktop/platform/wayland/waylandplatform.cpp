/*
 * Puts the agent's platform calls onto one compositor connection, with Qt timers and a socket
 * notifier to drive it. open() must succeed first: it builds the connection, the selection and
 * keyboard helpers that use it, and the QObject that owns the timers. Clipboard work is a
 * transaction: openClipboard() takes a snapshot of the offered types, reads go through a cache,
 * writes gather in m_writing after emptyClipboard(), and closeClipboard() hands them over.
 * Overlays live in a map by handle, and their timer callbacks look the handle up again instead of
 * keeping a pointer.
 */
#include "desktop/platform/wayland/waylandplatform.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "desktop/platform/qt/overlaytext.h"
#include "desktop/platform/wayland/waylandbubble.h"
#include "desktop/platform/wayland/waylandconnection.h"
#include "desktop/platform/wayland/waylandkeyboard.h"

namespace quillara::desktop::wayland {

namespace {

// Malformed UTF-8 does not fail here: Qt puts replacement characters in its place. The bytes "ab",
// zero, "cd" come back as "ab".
std::u16string fromUtf8(const std::string& bytes) {
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    std::u16string out = text.toStdU16String();
    // Up to the first zero, as a Windows clipboard text ends there.
    if (const auto zero = out.find(u'\0'); zero != std::u16string::npos) out.resize(zero);
    return out;
}

// Unlike fromUtf8(), this does not cut at a zero: the whole string is converted.
std::string toUtf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toUtf8().toStdString();
}

// The marker that asks clipboard managers (KDE's, and those that follow it) to keep no history
// of this content.
constexpr const char* kPasswordHintType = "x-kde-passwordManagerHint";

}  // namespace

// The sink is borrowed and may be null. The timer is a child of m_context, so erasing an Overlay
// does not free it; destroyOverlay() deletes it by hand.
struct WaylandPlatform::Overlay {
    std::unique_ptr<WaylandBubble> bubble;
    OverlaySink* sink = nullptr;
    QTimer* autoHide = nullptr;
};

WaylandPlatform::WaylandPlatform(WaylandServices services) : m_services(std::move(services)) {}

// The order matters: bubbles, keyboard and selections were built on a reference to the connection,
// so they go before it.
WaylandPlatform::~WaylandPlatform() {
    m_overlays.clear();
    m_keyboard.reset();
    m_selections.reset();
    m_context.reset();  // timers and the notifier, before the connection they watch
    m_connection.reset();
}

bool WaylandPlatform::open() {
    // A second call keeps the live connection, so the helpers' references to it stay valid.
    if (m_connection) return true;
    std::string error;
    m_connection = WaylandConnection::open({}, &error);
    if (!m_connection) {
        log("wayland: " + error);
        return false;
    }
    // Parent of the timers and the notifier, and context of the connections below: deleting it
    // frees the former and cuts the latter, so no lambda runs with a dead `this`.
    m_context = std::make_unique<QObject>();
    m_selections = std::make_unique<WaylandDataControl>(*m_connection);
    m_keyboard = std::make_unique<WaylandKeyboard>(*m_connection);
    auto* notifier = new QSocketNotifier(m_connection->fd(), QSocketNotifier::Read, m_context.get());
    // A broken socket stays readable, so a notifier left enabled would fire again and again; it is
    // switched off after the first failure.
    QObject::connect(notifier, &QSocketNotifier::activated, m_context.get(), [this, notifier] {
        if (!m_connection->dispatch()) {
            log("wayland: the compositor connection broke: " + m_connection->errorText());
            notifier->setEnabled(false);
        }
    });
    // Requests made during a call go out before Qt sleeps.
    QObject::connect(QAbstractEventDispatcher::instance(QThread::currentThread()),
                     &QAbstractEventDispatcher::aboutToBlock, m_context.get(),
                     [this] { m_connection->flush(); });
    log("wayland: " + m_connection->capabilities());
    return true;
}

bool WaylandPlatform::sendsKeys() const {
    return m_keyboard && m_keyboard->valid();
}

// Milliseconds since the first call, not since the system started. The cast wraps at 2^32 ms,
// about 49.7 days, so compare times by unsigned subtraction.
uint32_t WaylandPlatform::messageTime() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<uint32_t>(clock.elapsed());
}

void WaylandPlatform::sleepMs(uint32_t ms) {
    QThread::msleep(ms);
}

void WaylandPlatform::startTimer(uint32_t id, uint32_t periodMs) {
    // A reference into the map: a new id gets a null slot that is filled in place. A known id
    // keeps its timer and its single connection, and start() below restarts it with the new
    // period.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(m_context.get());
        // m_sink is read when the timer fires, so a sink set or cleared after startTimer() takes
        // effect.
        QObject::connect(timer, &QTimer::timeout, m_context.get(), [this, id] {
            if (m_sink) m_sink->handleMessage(kMsgTimer, id, 0);
        });
    }
    timer->start(static_cast<int>(periodMs));
}

void WaylandPlatform::killTimer(uint32_t id) {
    const auto it = m_timers.find(id);
    // Stopped but kept in the map, for the next startTimer() with this id to reuse.
    if (it != m_timers.end()) it->second->stop();
}

HotkeyResult WaylandPlatform::registerHotkey(int32_t id, int32_t, int32_t) {
    // No Wayland client may take a key for itself: the desktop's own shortcut settings run
    // `quillara --shortcut N`, which arrives as this hotkey's press.
    log("hotkey " + std::to_string(id) + ": through the desktop's shortcut command");
    return {true, 0};
}

void WaylandPlatform::unregisterHotkey(int32_t) {}

// Outputs without a positive width and height are passed over; with none left, a fixed 1280x800
// stands in so that callers get a usable rectangle.
Rect WaylandPlatform::outputRect() const {
    for (const auto& output : m_connection->outputs())
        if (output->width > 0 && output->height > 0) return {0, 0, output->width, output->height};
    return {0, 0, 1280, 800};
}

Point WaylandPlatform::pointer() {
    // Wayland tells no client where the pointer is outside its own surfaces: the bubble's anchor
    // is near the output's bottom-right corner, where the bubble stays out of the way.
    const Rect r = outputRect();
    // On the 1280x800 fallback this gives 860,500. The max keeps the point on a small output: a
    // width of 400 would give -20 and becomes 0.
    return {std::max(r.left, r.right - 420), std::max(r.top, r.bottom - 300)};
}

// The point is ignored: the first output with a width decides, as its scale is a whole number of
// at least 1.
double WaylandPlatform::dpiScale(Point) {
    for (const auto& output : m_connection->outputs())
        if (output->width > 0) return std::max(1, output->scale);
    return 1.0;
}

std::optional<Rect> WaylandPlatform::workArea(Point) {
    return outputRect();
}

size_t WaylandPlatform::sendKeys(std::span<const KeyInput> keys) {
    return m_keyboard ? m_keyboard->sendKeys(keys) : 0;
}

// --- Clipboard -------------------------------------------------------------------------------------

bool WaylandPlatform::openClipboard() {
    if (!m_selections || !m_selections->valid()) return false;
    // What the compositor has said by now counts (a copy that just happened).
    m_connection->dispatch();
    // Format ids are positions in this list, so it is taken once per opening and stays fixed while
    // the caller walks through the formats.
    m_formatTypes = m_selections->types(Selection::clipboard);
    m_readCache.clear();
    m_writing.reset();
    return true;
}

void WaylandPlatform::closeClipboard() {
    // Without emptyClipboard() there is no m_writing, and closing after mere reading leaves the
    // clipboard as it was.
    if (m_writing) {
        if (!m_selections->setContent(Selection::clipboard, std::move(*m_writing))) log("clipboard: not set");
    }
    // Needed after the move too: a moved-from optional still holds a value, and the next close
    // would set the clipboard again.
    m_writing.reset();
    m_readCache.clear();
}

// Dispatching first lets a copy that has just arrived count in the number returned.
uint32_t WaylandPlatform::clipboardSequence() {
    if (!m_selections) return 0;
    m_connection->dispatch();
    return m_selections->sequence(Selection::clipboard);
}

std::optional<std::u16string> WaylandPlatform::clipboardText() {
    // The order of textMimeTypes() is the preference. The first type on offer decides: if its read
    // fails, the result is nullopt and no later type is tried.
    for (const auto& type : textMimeTypes()) {
        if (std::find(m_formatTypes.begin(), m_formatTypes.end(), type) == m_formatTypes.end()) continue;
        if (const auto* bytes = cachedData(type); bytes && *bytes) return fromUtf8(**bytes);
        return std::nullopt;
    }
    return std::nullopt;
}

// Starts an empty draft and drops an earlier one. The compositor hears nothing until
// closeClipboard(), and the setters below refuse to work without this call.
bool WaylandPlatform::emptyClipboard() {
    m_writing = SelectionContent{};
    return true;
}

bool WaylandPlatform::setClipboardText(const std::u16string& text) {
    if (!m_writing) return false;
    const std::string utf8 = toUtf8(text);
    // The same bytes go under each text type, so that programs asking for different names find the
    // text.
    for (const auto& type : textMimeTypes()) m_writing->push_back({type, utf8});
    return true;
}

bool WaylandPlatform::setClipboardExclusionMarker() {
    if (!m_writing) return false;
    // A saved clipboard that had the marker already (a password manager's) keeps one.
    for (const auto& item : *m_writing)
        if (item.mimeType == kPasswordHintType) return true;
    m_writing->push_back({kPasswordHintType, "secret"});
    return true;
}

// Ids are the position plus one, which leaves 0 invalid: "text/plain" and "image/png" become 1 and
// 2. clipboardData() undoes this.
std::vector<ClipboardFormat> WaylandPlatform::clipboardFormats() {
    std::vector<ClipboardFormat> formats;
    for (size_t i = 0; i < m_formatTypes.size(); ++i)
        formats.push_back({static_cast<uint32_t>(i + 1), m_formatTypes[i]});
    return formats;
}

// A failed read is cached as nullopt as well, so it is not repeated within one opening. The
// pointer survives later insertions into the map, but not the clearing in openClipboard() or
// closeClipboard().
std::optional<std::string>* WaylandPlatform::cachedData(const std::string& type) {
    auto it = m_readCache.find(type);
    if (it == m_readCache.end())
        it = m_readCache.emplace(type, m_selections->read(Selection::clipboard, type)).first;
    return &it->second;
}

// The size is known only by reading the data in full; a clipboardData() call after it is served
// from the cache.
std::optional<size_t> WaylandPlatform::clipboardDataSize(const ClipboardFormat& format) {
    const auto data = clipboardData(format);
    if (!data) return std::nullopt;
    return data->size();
}

std::optional<std::string> WaylandPlatform::clipboardData(const ClipboardFormat& format) {
    // Id and name must both match the current list, so a format kept from an earlier opening is
    // refused once its position holds another type.
    if (format.id == 0 || format.id > m_formatTypes.size() || m_formatTypes[format.id - 1] != format.name)
        return std::nullopt;
    return *cachedData(format.name);
}

// The name is used as the MIME type and the id is ignored, so saved formats can be put back
// whatever their old positions were.
bool WaylandPlatform::setClipboardData(const ClipboardFormat& format, const std::string& bytes) {
    if (!m_writing || format.name.empty()) return false;
    m_writing->push_back({format.name, bytes});
    return true;
}

bool WaylandPlatform::readsSelection() {
    return m_selections && m_selections->valid() && m_selections->primaryReported();
}

// Needs an open connection. No primary text gives an empty string, the same as an empty selection.
std::u16string WaylandPlatform::selectionText() {
    m_connection->dispatch();
    const auto text = m_selections->text(Selection::primary);
    return text ? fromUtf8(*text) : std::u16string();
}

// --- Feedback and settings ---------------------------------------------------------------------------

void WaylandPlatform::beep() {
    log("beep");
    if (m_services.beep) m_services.beep();
}

void WaylandPlatform::log(std::string_view line) {
    // Each service may be left unset; calling an empty std::function would throw, hence the check
    // here and in the setting calls.
    if (m_services.log) m_services.log(line);
}

std::optional<uint32_t> WaylandPlatform::readSetting(std::string_view name) {
    return m_services.readSetting ? m_services.readSetting(name) : std::nullopt;
}

void WaylandPlatform::writeSetting(std::string_view name, uint32_t value) {
    if (m_services.writeSetting) m_services.writeSetting(name, value);
}

void WaylandPlatform::deleteSetting(std::string_view name) {
    if (m_services.deleteSetting) m_services.deleteSetting(name);
}

// --- Overlays --------------------------------------------------------------------------------------------

OverlayHandle WaylandPlatform::createOverlay(OverlayKind, std::string_view role, OverlaySink* sink) {
    auto overlay = std::make_unique<Overlay>();
    std::string nameSpace = "quillara-";
    // A role "Bubble" gives "quillara-bubble". The cast to unsigned char is needed because
    // std::tolower is undefined for negative char values.
    for (const char c : role) nameSpace += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    overlay->bubble = std::make_unique<WaylandBubble>(*m_connection, nameSpace, sink);
    // Handles start at 1, so 0 can mean failure; the unfinished overlay is freed on return.
    if (!overlay->bubble->available()) return 0;
    overlay->sink = sink;
    const OverlayHandle handle = m_nextOverlay++;
    overlay->autoHide = new QTimer(m_context.get());
    // Captures the handle, not the Overlay, so a destroyed overlay is simply not found. The QTimer
    // repeats, so the event comes each period until killOverlayTimer().
    QObject::connect(overlay->autoHide, &QTimer::timeout, m_context.get(), [this, handle] {
        const auto it = m_overlays.find(handle);
        if (it != m_overlays.end() && it->second->sink)
            it->second->sink->overlayEvent(OverlayEvent::AutoHide);
    });
    m_overlays[handle] = std::move(overlay);
    return handle;
}

void WaylandPlatform::destroyOverlay(OverlayHandle overlay) {
    const auto it = m_overlays.find(overlay);
    if (it == m_overlays.end()) return;
    delete it->second->autoHide;
    m_overlays.erase(it);
}

Size WaylandPlatform::textExtent(OverlayFont font, double scale, const std::u16string& text,
                                 int32_t wrapWidth) {
    return qt::overlayTextExtent(font, scale, text, wrapWidth);
}

void WaylandPlatform::drawText(Bitmap& bitmap, OverlayFont font, double scale, const std::u16string& text,
                               Rect rect, Rgb colour, TextLayout layout) {
    qt::drawOverlayText(bitmap, font, scale, text, rect, colour, layout);
}

bool WaylandPlatform::showOverlay(OverlayHandle overlay, Point position, const Bitmap& bitmap) {
    const auto it = m_overlays.find(overlay);
    if (it == m_overlays.end()) return false;
    auto now = [] {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
    };
    // Taken before show(), so that the reported duration includes it.
    const long long start = now();
    if (!it->second->bubble->show(position, bitmap)) return false;
    // QUILLARA_REPORT_OVERLAYS: each showing on standard output, with the monotonic clock's time
    // once the compositor has taken the frame and how long the showing took (the Wayland
    // benchmark's shortcut -> bubble figures).
    static const bool report = qEnvironmentVariableIsSet("QUILLARA_REPORT_OVERLAYS");
    if (report) {
        m_connection->roundtrip(1000);
        const long long end = now();
        // With a start at 5000 and an end at 5030 this prints "overlay-shown 5030 30". The flush
        // gets the line out at once even when standard output is a pipe.
        std::printf("overlay-shown %lld %lld\n", end, end - start);
        std::fflush(stdout);
    }
    return true;
}

void WaylandPlatform::hideOverlay(OverlayHandle overlay) {
    const auto it = m_overlays.find(overlay);
    if (it != m_overlays.end()) it->second->bubble->hide();
}

// The bubble reports every time the pointer leaves it; the agent asks before it needs one.
void WaylandPlatform::trackMouseLeave(OverlayHandle) {}

void WaylandPlatform::startOverlayTimer(OverlayHandle overlay, uint32_t periodMs) {
    const auto it = m_overlays.find(overlay);
    // Starting a running timer begins its period afresh, which puts the auto-hide off.
    if (it != m_overlays.end()) it->second->autoHide->start(static_cast<int>(periodMs));
}

void WaylandPlatform::killOverlayTimer(OverlayHandle overlay) {
    const auto it = m_overlays.find(overlay);
    if (it != m_overlays.end()) it->second->autoHide->stop();
}

}  // namespace quillara::desktop::wayland
