// An overlay as a layer surface (wlroots desktops, KDE): a surface in the compositor's overlay
// layer above every window, placed by margins from the output's top-left corner, never taking the
// keyboard focus, its pixels (the overlay renderer's premultiplied BGRA) in a shared-memory
// buffer. Pointer events over it go to its sink.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/core/platform.h"
#include "desktop/platform/wayland/waylandconnection.h"

struct wl_surface;
struct wl_buffer;
struct zwlr_layer_surface_v1;

namespace quillara::desktop::wayland {

class WaylandBubble : public PointerListener {
public:
    // `nameSpace` names the surface to the compositor ("quillara-bubble"); `sink` may be null.
    WaylandBubble(WaylandConnection& connection, std::string nameSpace, OverlaySink* sink);
    ~WaylandBubble() override;
    WaylandBubble(const WaylandBubble&) = delete;
    WaylandBubble& operator=(const WaylandBubble&) = delete;

    // False when the compositor has no layer shell, compositor or shared memory.
    bool available() const;
    // Shows `bitmap` with its top-left corner at `position` (output pixels; the compositor keeps
    // the surface inside the output). Waits for the compositor's configure (at most 1 s). Returns
    // false when the surface or its buffer cannot be made.
    bool show(Point position, const Bitmap& bitmap);
    // Takes the surface away; fine when hidden.
    void hide();
    // True between a successful show() and hide() or the compositor closing it.
    bool shown() const { return m_layer != nullptr && m_configured; }

    // The listeners' entries (public for the C callbacks).
    void configured(uint32_t serial);
    void closed();
    void pointerEvent(OverlayEvent event, wl_surface* surface) override;

private:
    void destroyBuffer();

    WaylandConnection& m_connection;
    std::string m_nameSpace;
    OverlaySink* m_sink = nullptr;
    wl_surface* m_surface = nullptr;
    zwlr_layer_surface_v1* m_layer = nullptr;
    wl_buffer* m_buffer = nullptr;
    void* m_pixels = nullptr;
    size_t m_bytes = 0;
    bool m_configured = false;
};

}  // namespace quillara::desktop::wayland
