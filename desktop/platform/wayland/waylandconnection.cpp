/*
 * Opens a compositor connection, binds the globals the desktop features use, and moves events and
 * requests across it with bounded waits. open() registers the registry listener and makes two
 * round trips, during which announce() binds what is offered and the first events fill in the
 * outputs and the seat's pointer. Incoming events run their C callbacks inside pump(), on which
 * dispatch() and roundtrip() are built. Pointer callbacks turn what arrives into OverlayEvents,
 * using the remembered surface where an event names none, and pointerEvent() hands them to the
 * listeners.
 */
#include "desktop/platform/wayland/waylandconnection.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "desktop/platform/wayland/waylandprotocols.h"

namespace quillara::desktop::wayland {

namespace {

void registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                    uint32_t version) {
    static_cast<WaylandConnection*>(data)->announce(registry, name, interface, version);
}

// Globals that go away (an output unplugged) are not followed: the features re-bind nothing and
// the compositor makes requests on a removed output harmless.
void registryGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {registryGlobal, registryGlobalRemove};

// The data here is the output's own OutputInfo, not the connection as in the seat and pointer
// callbacks.
void outputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {
    auto* info = static_cast<OutputInfo*>(data);
    info->x = x;
    info->y = y;
}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    // A compositor may list modes that are not in use; without this check the last one listed
    // would overwrite the real size.
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    auto* info = static_cast<OutputInfo*>(data);
    info->width = width;
    info->height = height;
}
void seatCapabilities(void* data, wl_seat*, uint32_t capabilities) {
    static_cast<WaylandConnection*>(data)->seatCapabilities(capabilities);
}
void seatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {seatCapabilities, seatName};

// The pointer: enter and leave name the surface; motion, buttons and the wheel come between them.
WaylandConnection* owner(void* data) {
    return static_cast<WaylandConnection*>(data);
}
// Motion, button and wheel events carry no surface, so the one entered is remembered for them.
// Entering also counts as a move, so a listener hears of the pointer before it moves further.
void pointerEnter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t, wl_fixed_t) {
    owner(data)->setPointerSurface(surface);
    owner(data)->pointerEvent(OverlayEvent::MouseMove, surface);
}
void pointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface) {
    // The remembered surface is cleared before the listeners run; they still get the surface left
    // from the event itself.
    owner(data)->setPointerSurface(nullptr);
    owner(data)->pointerEvent(OverlayEvent::MouseLeave, surface);
}
void pointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {
    owner(data)->pointerEvent(OverlayEvent::MouseMove, owner(data)->pointerSurface());
}
void pointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    if (button != 0x110) return;  // BTN_LEFT
    owner(data)->pointerEvent(
        state == WL_POINTER_BUTTON_STATE_PRESSED ? OverlayEvent::LeftDown : OverlayEvent::LeftUp,
        owner(data)->pointerSurface());
}
// Only the sign counts, not the distance: -10 gives one WheelUp, 15 gives one WheelDown.
// Horizontal scrolling is dropped.
void pointerAxis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL || value == 0) return;
    owner(data)->pointerEvent(value < 0 ? OverlayEvent::WheelUp : OverlayEvent::WheelDown,
                              owner(data)->pointerSurface());
}
// These handlers do nothing but must exist: a seat bound at version 5 sends these events, and
// libwayland aborts when an event meets a null listener entry.
void pointerFrame(void*, wl_pointer*) {}
void pointerAxisSource(void*, wl_pointer*, uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void pointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener = {pointerEnter,      pointerLeave,    pointerMotion,
                                              pointerButton,     pointerAxis,     pointerFrame,
                                              pointerAxisSource, pointerAxisStop, pointerAxisDiscrete};

void outputDone(void*, wl_output*) {}
void outputScale(void* data, wl_output*, int32_t factor) {
    static_cast<OutputInfo*>(data)->scale = factor;
}
const wl_output_listener kOutputListener = {outputGeometry, outputMode, outputDone, outputScale};

// Binds at the lower of the two versions, as asking for more than is offered is a protocol error.
// With 5 wanted, an offer of 7 binds 5 and an offer of 3 binds 3.
template <class T>
T* bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

}  // namespace

// Also cleans up after an open() that failed halfway, hence the null checks. The objects go before
// the display they belong to.
WaylandConnection::~WaylandConnection() {
    if (m_extDataControl) ext_data_control_manager_v1_destroy(m_extDataControl);
    if (m_wlrDataControl) zwlr_data_control_manager_v1_destroy(m_wlrDataControl);
    if (m_layerShell) {
        // The layer shell has a destroy request only from version 3 on; below that, just the
        // client's side is freed.
        if (m_layerShellVersion >= 3)
            zwlr_layer_shell_v1_destroy(m_layerShell);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_layerShell));
    }
    if (m_virtualKeyboard) zwp_virtual_keyboard_manager_v1_destroy(m_virtualKeyboard);
    for (const auto& info : m_outputs) wl_output_destroy(info->output);
    if (m_pointer) wl_pointer_release(m_pointer);
    if (m_seat) wl_seat_destroy(m_seat);
    if (m_shm) wl_shm_destroy(m_shm);
    if (m_compositor) wl_compositor_destroy(m_compositor);
    if (m_registry) wl_registry_destroy(m_registry);
    if (m_display) {
        // Disconnecting does not send what is queued, so the destroy requests above are flushed
        // first.
        wl_display_flush(m_display);
        wl_display_disconnect(m_display);
    }
}

std::unique_ptr<WaylandConnection> WaylandConnection::open(const std::string& name, std::string* error) {
    // From here on the unique_ptr owns the connection, so each early return runs the destructor on
    // whatever exists by then.
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection);
    connection->m_display = wl_display_connect(name.empty() ? nullptr : name.c_str());
    if (!connection->m_display) {
        if (error) *error = std::string("cannot connect to the Wayland compositor: ") + std::strerror(errno);
        return nullptr;
    }
    connection->m_registry = wl_display_get_registry(connection->m_display);
    // The listener holds the connection's address, which stays the same when the unique_ptr is
    // returned.
    wl_registry_add_listener(connection->m_registry, &kRegistryListener, connection.get());
    // The second round trip brings the globals' first events (the outputs' modes).
    if (!connection->roundtrip(2000) || !connection->roundtrip(2000)) {
        if (error) *error = "the Wayland compositor did not list its globals";
        return nullptr;
    }
    return connection;
}

// Runs once for each global the compositor announces. For the single globals the first one is kept
// and later ones are ignored, while every output is kept. Interfaces not named here are passed
// over.
void WaylandConnection::announce(wl_registry* registry, uint32_t name, const char* interface,
                                 uint32_t version) {
    const std::string_view iface(interface);
    if (iface == wl_seat_interface.name && !m_seat) {
        // Version 5 keeps the pointer events to what is listened to here (no axis_value120).
        m_seat = bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(m_seat, &kSeatListener, this);
    } else if (iface == wl_shm_interface.name && !m_shm)
        m_shm = bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    else if (iface == wl_compositor_interface.name && !m_compositor)
        m_compositor = bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    else if (iface == wl_output_interface.name) {
        // Each OutputInfo has its own allocation because the listener keeps its address, which
        // must not move when the vector grows.
        auto info = std::make_unique<OutputInfo>();
        info->output = bind<wl_output>(registry, name, &wl_output_interface, version, 2);
        wl_output_add_listener(info->output, &kOutputListener, info.get());
        m_outputs.push_back(std::move(info));
    } else if (iface == ext_data_control_manager_v1_interface.name && !m_extDataControl) {
        // Both data-control managers are bound when both are offered; dataControlKind() makes the
        // choice between them.
        m_extDataControl = bind<ext_data_control_manager_v1>(
            registry, name, &ext_data_control_manager_v1_interface, version, 1);
    } else if (iface == zwlr_data_control_manager_v1_interface.name && !m_wlrDataControl) {
        // Version 2 brings the primary selection; version 1 has only the clipboard.
        m_wlrDataControlVersion = std::min(version, 2u);
        m_wlrDataControl = bind<zwlr_data_control_manager_v1>(
            registry, name, &zwlr_data_control_manager_v1_interface, version, 2);
    } else if (iface == zwlr_layer_shell_v1_interface.name && !m_layerShell) {
        // The bound version is kept because the destructor and capabilities() depend on it.
        m_layerShellVersion = std::min(version, 4u);
        m_layerShell = bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 4);
    } else if (iface == zwp_virtual_keyboard_manager_v1_interface.name && !m_virtualKeyboard)
        m_virtualKeyboard = bind<zwp_virtual_keyboard_manager_v1>(
            registry, name, &zwp_virtual_keyboard_manager_v1_interface, version, 1);
}

// The seat may report its capabilities repeatedly, so only a change acts. A mask of 3 (pointer and
// keyboard) takes the pointer, a second 3 does nothing, and a later 2 (keyboard only) releases it.
void WaylandConnection::seatCapabilities(uint32_t capabilities) {
    const bool has = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (has && !m_pointer) {
        m_pointer = wl_seat_get_pointer(m_seat);
        wl_pointer_add_listener(m_pointer, &kPointerListener, this);
    } else if (!has && m_pointer) {
        wl_pointer_release(m_pointer);
        m_pointer = nullptr;
        // With the pointer gone, its last surface must not be credited with later events.
        m_pointerSurface = nullptr;
    }
}

void WaylandConnection::addPointerListener(PointerListener* listener) {
    m_pointerListeners.push_back(listener);
}

void WaylandConnection::removePointerListener(PointerListener* listener) {
    // Erases every entry for this listener, so one added twice is gone after a single removal.
    std::erase(m_pointerListeners, listener);
}

void WaylandConnection::pointerEvent(OverlayEvent event, wl_surface* surface) {
    // The surface can be null when nothing is entered, or when a leave names a surface already
    // destroyed on this side.
    if (!surface) return;
    // A copy: a listener may remove itself (a click that hides and destroys a bubble).
    const auto listeners = m_pointerListeners;
    // Each listener is looked up again in the live list, since an earlier one may have removed it
    // and its pointer may no longer be valid. If the first of three removes the second, the third
    // is still called. Listeners added meanwhile wait for the next event.
    for (PointerListener* listener : listeners)
        if (std::find(m_pointerListeners.begin(), m_pointerListeners.end(), listener) !=
            m_pointerListeners.end())
            listener->pointerEvent(event, surface);
}

// Tests ext before wlr, in the same order as dataControlKind(), so that kind and version describe
// the same manager.
uint32_t WaylandConnection::dataControlVersion() const {
    if (m_extDataControl) return 1;
    return m_wlrDataControl ? m_wlrDataControlVersion : 0;
}

DataControlKind WaylandConnection::dataControlKind() const {
    if (m_extDataControl) return DataControlKind::ext;
    if (m_wlrDataControl) return DataControlKind::wlr;
    return DataControlKind::none;
}

int WaylandConnection::fd() const {
    return wl_display_get_fd(m_display);
}

bool WaylandConnection::flush() {
    while (wl_display_flush(m_display) < 0) {
        // EAGAIN means the socket's buffer is full, not that the connection broke. The loop waits
        // up to a second for room each time, then sends the rest.
        if (errno != EAGAIN) return false;
        pollfd p{fd(), POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0) return false;
    }
    return true;
}

bool WaylandConnection::pump(int timeoutMs) {
    // Reading can be prepared only while no events are queued, so those left over are dispatched
    // first. Once prepared, each path must end in a read or a cancel.
    while (wl_display_prepare_read(m_display) != 0)
        if (wl_display_dispatch_pending(m_display) < 0) return false;
    // Requests go out before the wait; otherwise the compositor might never see the one whose
    // answer is awaited.
    if (!flush()) {
        wl_display_cancel_read(m_display);
        return false;
    }
    pollfd p{fd(), POLLIN, 0};
    // A negative timeout would make poll wait without limit, so it becomes 0.
    const int ready = poll(&p, 1, std::max(0, timeoutMs));
    if (ready > 0) {
        // A failed read has already given up the prepared state, so no cancel is needed here.
        if (wl_display_read_events(m_display) < 0) return false;
    } else {
        wl_display_cancel_read(m_display);
        // A timeout or an interrupting signal is not a broken connection.
        if (ready < 0 && errno != EINTR) return false;
    }
    // Reading only queues the events; the callbacks run here.
    return wl_display_dispatch_pending(m_display) >= 0;
}

bool WaylandConnection::dispatch() {
    return pump(0);
}

std::string WaylandConnection::errorText() const {
    const int code = wl_display_get_error(m_display);
    if (code == 0) return {};
    // For a protocol error the errno text says little, so the error code, interface and object id
    // are reported instead.
    if (code == EPROTO) {
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        const uint32_t error = wl_display_get_protocol_error(m_display, &interface, &id);
        return "protocol error " + std::to_string(error) + " on " + (interface ? interface->name : "?") +
               "@" + std::to_string(id);
    }
    return std::strerror(code);
}

namespace {

void syncDone(void* data, wl_callback* callback, uint32_t) {
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}
const wl_callback_listener kSyncListener = {syncDone};

}  // namespace

bool WaylandConnection::roundtrip(int timeoutMs) {
    // A private sync with a bounded wait (wl_display_roundtrip would wait for ever on a compositor
    // that hangs).
    bool done = false;
    // The compositor handles requests in order, so this callback's answer arrives after the events
    // caused by earlier requests.
    wl_callback* callback = wl_display_sync(m_display);
    wl_callback_add_listener(callback, &kSyncListener, &done);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done) {
        // pump() returns after any batch of events, so the remaining time is worked out anew: of
        // 2000 ms, 300 spent leave 1700 for the next wait. Less than a whole millisecond left
        // counts as run out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // The callback stays registered on a flag that is about to go: detach it.
            wl_callback_destroy(callback);
            return false;
        }
        if (!pump(static_cast<int>(left.count()))) return false;
    }
    return true;
}

// Names absent features as well as present ones. With nothing bound the line reads "no data
// control, no layer shell, no virtual keyboard, no seat"; a seat is mentioned only when it is
// lacking.
std::string WaylandConnection::capabilities() const {
    std::string line;
    switch (dataControlKind()) {
        case DataControlKind::ext:
            line = "data control ext v" + std::to_string(dataControlVersion());
            break;
        case DataControlKind::wlr:
            line = "data control wlr v" + std::to_string(dataControlVersion());
            break;
        case DataControlKind::none:
            line = "no data control";
            break;
    }
    line += m_layerShell ? ", layer shell v" + std::to_string(m_layerShellVersion)
                         : std::string(", no layer shell");
    line += m_virtualKeyboard ? ", virtual keyboard v1" : ", no virtual keyboard";
    if (!m_seat) line += ", no seat";
    return line;
}

}  // namespace quillara::desktop::wayland
