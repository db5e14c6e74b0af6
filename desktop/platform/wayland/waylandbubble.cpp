/*
 * Puts a bitmap on the screen as a layer surface and takes it away again. show() clears the
 * earlier surface, commits a new one without pixels, pumps the connection until the compositor has
 * configured it, and only then attaches a shared-memory buffer. The C callbacks run inside that
 * pumping, so configured() and closed() can change the members while show() waits. hide() releases
 * everything and also serves the destructor, closed() and show()'s failure paths.
 */
#include "desktop/platform/wayland/waylandbubble.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "desktop/platform/wayland/waylandconnection.h"
#include "desktop/platform/wayland/waylandprotocols.h"

namespace quillara::desktop::wayland {

namespace {

// The compositor's suggested width and height are ignored: the surface keeps the bitmap's size.
void layerConfigure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t, uint32_t) {
    static_cast<WaylandBubble*>(data)->configured(serial);
}
void layerClosed(void* data, zwlr_layer_surface_v1*) {
    static_cast<WaylandBubble*>(data)->closed();
}
const zwlr_layer_surface_v1_listener kLayerListener = {layerConfigure, layerClosed};

// Nothing waits for the release, because a buffer is filled once and the next showing makes its
// own.
void bufferRelease(void*, wl_buffer*) {}
const wl_buffer_listener kBufferListener = {bufferRelease};

}  // namespace

WaylandBubble::WaylandBubble(WaylandConnection& connection, std::string nameSpace, OverlaySink* sink)
    : m_connection(connection), m_nameSpace(std::move(nameSpace)), m_sink(sink) {
    if (sink) connection.addPointerListener(this);
}

WaylandBubble::~WaylandBubble() {
    // The connection holds a plain pointer to this listener, so it must go before the object does.
    // The connection has to outlive the bubble, since hide() uses it too.
    if (m_sink) m_connection.removePointerListener(this);
    hide();
}

bool WaylandBubble::available() const {
    return m_connection.layerShell() && m_connection.compositor() && m_connection.shm();
}

// The acknowledgement must reach the compositor before the commit that carries the buffer. The
// flag ends the wait in show().
void WaylandBubble::configured(uint32_t serial) {
    zwlr_layer_surface_v1_ack_configure(m_layer, serial);
    m_configured = true;
}

void WaylandBubble::closed() {
    hide();
}

// The connection offers each event to its listeners whatever the surface, so the bubble picks out
// its own.
void WaylandBubble::pointerEvent(OverlayEvent event, wl_surface* surface) {
    if (m_sink && m_surface && surface == m_surface) m_sink->overlayEvent(event);
}

void WaylandBubble::destroyBuffer() {
    if (m_buffer) wl_buffer_destroy(m_buffer);
    if (m_pixels) munmap(m_pixels, m_bytes);
    m_buffer = nullptr;
    m_pixels = nullptr;
    m_bytes = 0;
}

bool WaylandBubble::show(Point position, const Bitmap& bitmap) {
    // A 200x50 bitmap must hold exactly 40000 bytes, since the copy below reads that many. A
    // refused call leaves an earlier bubble up.
    if (!available() || bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height) * 4)
        return false;
    // A new surface for each showing: a layer surface's anchors and margins are settled by its
    // first configure, and a hidden bubble holds nothing on the compositor.
    hide();
    m_surface = wl_compositor_create_surface(m_connection.compositor());
    m_layer = zwlr_layer_shell_v1_get_layer_surface(m_connection.layerShell(), m_surface, nullptr,
                                                    ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, m_nameSpace.c_str());
    zwlr_layer_surface_v1_add_listener(m_layer, &kLayerListener, this);
    zwlr_layer_surface_v1_set_size(m_layer, static_cast<uint32_t>(bitmap.width),
                                   static_cast<uint32_t>(bitmap.height));
    zwlr_layer_surface_v1_set_anchor(m_layer,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // Margins go top, right, bottom, left: position (300, 120) becomes top 120 and left 300.
    zwlr_layer_surface_v1_set_margin(m_layer, position.y, 0, 0, position.x);
    // Other surfaces' exclusive zones (a panel) do not push the bubble away from where it is put.
    zwlr_layer_surface_v1_set_exclusive_zone(m_layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(m_layer,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // This commit has no buffer: it asks for the configure, and attaching pixels before that is a
    // protocol error.
    wl_surface_commit(m_surface);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!m_configured && m_layer && std::chrono::steady_clock::now() < deadline)
        if (!m_connection.pump(50)) break;
    // closed() may have run during the wait and cleared both members.
    if (!m_configured || !m_layer) {
        hide();
        return false;
    }

    const int32_t stride = bitmap.width * 4;
    m_bytes = static_cast<size_t>(stride) * static_cast<size_t>(bitmap.height);
    const int fd = memfd_create("quillara-bubble", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(m_bytes)) != 0) {
        if (fd >= 0) ::close(fd);
        hide();
        return false;
    }
    m_pixels = mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (m_pixels == MAP_FAILED) {
        // MAP_FAILED is not null, so without this reset hide() would try to unmap it.
        m_pixels = nullptr;
        ::close(fd);
        hide();
        return false;
    }
    // Premultiplied BGRA bytes are the little-endian ARGB8888 the compositor takes.
    std::memcpy(m_pixels, bitmap.pixels.data(), m_bytes);
    wl_shm_pool* pool = wl_shm_create_pool(m_connection.shm(), fd, static_cast<int32_t>(m_bytes));
    m_buffer =
        wl_shm_pool_create_buffer(pool, 0, bitmap.width, bitmap.height, stride, WL_SHM_FORMAT_ARGB8888);
    wl_buffer_add_listener(m_buffer, &kBufferListener, this);
    // The buffer keeps the pool's memory alive, so the pool can go at once.
    wl_shm_pool_destroy(pool);
    ::close(fd);
    wl_surface_attach(m_surface, m_buffer, 0, 0);
    wl_surface_damage(m_surface, 0, 0, bitmap.width, bitmap.height);
    wl_surface_commit(m_surface);
    return m_connection.flush();
}

// The layer role must be destroyed before its surface. Null checks and resets make repeated calls
// harmless, and the flush sends the removal without waiting for the next pump.
void WaylandBubble::hide() {
    if (m_layer) zwlr_layer_surface_v1_destroy(m_layer);
    if (m_surface) wl_surface_destroy(m_surface);
    m_layer = nullptr;
    m_surface = nullptr;
    m_configured = false;
    destroyBuffer();
    m_connection.flush();
}

}  // namespace quillara::desktop::wayland
