// One connection to the Wayland compositor for the desktop agent, with the globals it binds: the
// seat, shared memory, the compositor, data control (ext-data-control-v1 where offered, else the
// wlroots one), layer shell and the virtual keyboard manager. What is missing is reported, not
// treated as an error: each feature asks for its global and copes with its absence.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/platform.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_compositor;
struct wl_output;
struct wl_pointer;
struct wl_surface;
struct zwlr_data_control_manager_v1;
struct ext_data_control_manager_v1;
struct zwlr_layer_shell_v1;
struct zwp_virtual_keyboard_manager_v1;

namespace quillara::desktop::wayland {

// One output as the compositor describes it: its place in the compositor's space, its current
// mode's size in pixels, and its scale.
struct OutputInfo {
    wl_output* output = nullptr;
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
    int32_t scale = 1;
};

// Receives the pointer's events over this connection's surfaces (enter, motion and the left
// button and wheel as OverlayEvents, with the surface under the pointer).
class PointerListener {
public:
    virtual ~PointerListener() = default;
    virtual void pointerEvent(OverlayEvent event, wl_surface* surface) = 0;
};

// Which data-control protocol the compositor offers (ext is preferred where both are).
enum class DataControlKind { none, ext, wlr };

class WaylandConnection {
public:
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // Connects to the compositor named by WAYLAND_DISPLAY (or `name` when not empty) and binds the
    // globals after one round trip. Returns nullptr when no compositor answers; `error` then says why.
    static std::unique_ptr<WaylandConnection> open(const std::string& name, std::string* error);

    wl_display* display() const { return m_display; }
    // The descriptor to watch for readable events (for an event loop's notifier).
    int fd() const;
    // Reads and dispatches what arrived, without blocking; false when the connection broke.
    bool dispatch();
    // Dispatches until the compositor has answered everything sent so far, waiting at most
    // `timeoutMs`; false when the connection broke or the time ran out.
    bool roundtrip(int timeoutMs = 1000);
    // Why the connection broke ("protocol error 3 on wl_seat", "Broken pipe"); empty while it works.
    std::string errorText() const;
    // Sends what is queued; false when the connection broke.
    bool flush();
    // Waits up to `timeoutMs` for events and dispatches them; false when the connection broke.
    bool pump(int timeoutMs);

    wl_seat* seat() const { return m_seat; }
    wl_shm* shm() const { return m_shm; }
    wl_compositor* compositor() const { return m_compositor; }
    DataControlKind dataControlKind() const;
    // The bound data-control version (ext: 1; wlr: 1 or 2, 2 with the primary selection); 0 without.
    uint32_t dataControlVersion() const;
    zwlr_data_control_manager_v1* wlrDataControl() const { return m_wlrDataControl; }
    ext_data_control_manager_v1* extDataControl() const { return m_extDataControl; }
    zwlr_layer_shell_v1* layerShell() const { return m_layerShell; }
    zwp_virtual_keyboard_manager_v1* virtualKeyboardManager() const { return m_virtualKeyboard; }
    const std::vector<std::unique_ptr<OutputInfo>>& outputs() const { return m_outputs; }

    // Pointer events go to every listener added (removed before it goes). The seat's pointer is
    // taken only while the seat has one: asking for it otherwise is a protocol error.
    void addPointerListener(PointerListener* listener);
    void removePointerListener(PointerListener* listener);

    // One line naming what the compositor offers us, for the log ("data control ext v1, layer
    // shell v4, virtual keyboard v1" or "... no layer shell ...").
    std::string capabilities() const;

    // The registry listener's entry (public so the C callback can reach it).
    void announce(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void seatCapabilities(uint32_t capabilities);
    void pointerEvent(OverlayEvent event, wl_surface* surface);
    wl_surface* pointerSurface() const { return m_pointerSurface; }
    void setPointerSurface(wl_surface* surface) { m_pointerSurface = surface; }

private:
    WaylandConnection() = default;

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    wl_shm* m_shm = nullptr;
    wl_compositor* m_compositor = nullptr;
    zwlr_data_control_manager_v1* m_wlrDataControl = nullptr;
    ext_data_control_manager_v1* m_extDataControl = nullptr;
    uint32_t m_wlrDataControlVersion = 0;
    zwlr_layer_shell_v1* m_layerShell = nullptr;
    uint32_t m_layerShellVersion = 0;
    zwp_virtual_keyboard_manager_v1* m_virtualKeyboard = nullptr;
    std::vector<std::unique_ptr<OutputInfo>> m_outputs;
    wl_pointer* m_pointer = nullptr;
    wl_surface* m_pointerSurface = nullptr;
    std::vector<PointerListener*> m_pointerListeners;
};

}  // namespace quillara::desktop::wayland
