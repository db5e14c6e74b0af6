/*
 * Lets callers read, save and replace the seat's selections, hiding which of two data-control
 * protocols the compositor speaks. The public class forwards to an Impl that its constructor
 * picks: one template, instantiated per protocol through a table of generated calls. Compositor
 * events keep one record per selection, with the current offer, this process's own source and
 * bytes, and a change count. Reads answer from those own bytes when the selection is ours, and
 * otherwise ask for the data through a pipe and wait with a deadline. These records change during
 * event dispatch, so they are as fresh as the connection's last dispatch.
 */
#include "desktop/platform/wayland/waylanddatacontrol.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>

#include "desktop/platform/wayland/waylandconnection.h"
#include "desktop/platform/wayland/waylandprotocols.h"

namespace quillara::desktop::wayland {

// The order is a preference for text() and also the order in which setText() offers the types. The
// list is built on first use, and the reference stays good for callers to keep.
const std::vector<std::string>& textMimeTypes() {
    static const std::vector<std::string> types = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
                                                   "STRING", "TEXT"};
    return types;
}

namespace {

// A descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    // Two copies would close the same descriptor number twice, and the second close could hit an
    // unrelated file that had reused it.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Can be called early and again by the destructor: after the first call the value is -1, so
    // nothing is closed twice.
    void reset() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative time-out as "wait for ever"; 0 only checks once.
// Fractions are cut off, so 0.9 ms left counts as 0.
int msLeft(Clock::time_point deadline) {
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
}

// Reads a pipe to its end; nothing when the writer takes longer than the deadline or the data
// grows past `maxBytes`.
std::optional<std::string> readAll(int fd, Clock::time_point deadline, size_t maxBytes) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, msLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        // A result of 0 is the time-out. The event bits need no check: a hang-up also makes poll
        // return a positive count, and the read below then reports the end.
        if (ready <= 0) return std::nullopt;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return std::nullopt;
        // Zero means every write end is closed, the only case in which the data is known to be
        // complete.
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<size_t>(n));
        // Checked after appending, so exactly `maxBytes` still passes. With a limit of 0, an empty
        // answer succeeds and a single byte fails.
        if (bytes.size() > maxBytes) return std::nullopt;
    }
}

// Writes all bytes to a paste's pipe, waiting at most `timeoutMs` for a reader that stalls (a
// program that asked and then stopped reading would otherwise hold the UI thread for ever).
void writeAll(int fd, const std::string& bytes, int timeoutMs) {
    // One deadline covers the whole transfer; a slow reader does not get fresh time with each
    // chunk.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            // A pipe may take only part of the data. With 100000 bytes and a first write of 65536,
            // the next write starts at offset 65536 with 34464 left.
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return;
        // Reached when the pipe is full. This relies on a non-blocking descriptor; with a blocking
        // one the write itself would wait and the deadline would not apply.
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, msLeft(deadline)) <= 0) return;
    }
}

}  // namespace

// The protocol-neutral side of the class: the virtual calls let one pointer hold either
// instantiation of the template below.
class WaylandDataControl::Impl {
public:
    virtual ~Impl() = default;
    virtual bool valid() const = 0;
    virtual bool carriesPrimary() const = 0;
    virtual uint32_t sequence(Selection which) const = 0;
    virtual bool primaryReported() const = 0;
    virtual std::vector<std::string> types(Selection which) const = 0;
    virtual std::optional<std::string> read(Selection which, const std::string& type,
                                            Clock::time_point deadline, size_t maxBytes) = 0;
    virtual bool set(Selection which, SelectionContent content) = 0;
};

namespace {

// The two data-control protocols have the same requests, events and arguments; each gets its
// calls through one of these tables of the generated functions.
#define QUILLARA_DATA_CONTROL_API(Name, prefix)                                                             \
    struct Name {                                                                                           \
        using Manager = prefix##_manager_v1;                                                                \
        using Device = prefix##_device_v1;                                                                  \
        using Source = prefix##_source_v1;                                                                  \
        using Offer = prefix##_offer_v1;                                                                    \
        using DeviceListener = prefix##_device_v1_listener;                                                 \
        using SourceListener = prefix##_source_v1_listener;                                                 \
        using OfferListener = prefix##_offer_v1_listener;                                                   \
        static Device* device(Manager* m, wl_seat* seat) {                                                  \
            return prefix##_manager_v1_get_data_device(m, seat);                                            \
        }                                                                                                   \
        static Source* source(Manager* m) { return prefix##_manager_v1_create_data_source(m); }             \
        static void addListener(Device* d, const DeviceListener* l, void* data) {                           \
            prefix##_device_v1_add_listener(d, l, data);                                                    \
        }                                                                                                   \
        static void addListener(Source* s, const SourceListener* l, void* data) {                           \
            prefix##_source_v1_add_listener(s, l, data);                                                    \
        }                                                                                                   \
        static void addListener(Offer* o, const OfferListener* l, void* data) {                             \
            prefix##_offer_v1_add_listener(o, l, data);                                                     \
        }                                                                                                   \
        static void destroy(Device* d) { prefix##_device_v1_destroy(d); }                                   \
        static void destroy(Source* s) { prefix##_source_v1_destroy(s); }                                   \
        static void destroy(Offer* o) { prefix##_offer_v1_destroy(o); }                                     \
        static void offer(Source* s, const char* type) { prefix##_source_v1_offer(s, type); }               \
        static void receive(Offer* o, const char* type, int fd) { prefix##_offer_v1_receive(o, type, fd); } \
        static void setSelection(Device* d, Source* s) { prefix##_device_v1_set_selection(d, s); }          \
        static void setPrimary(Device* d, Source* s) { prefix##_device_v1_set_primary_selection(d, s); }    \
    }

// The prefix is pasted into each generated name, so ext_data_control becomes
// ext_data_control_manager_v1 and so on. A wrong prefix fails at compile time.
QUILLARA_DATA_CONTROL_API(ExtApi, ext_data_control);
QUILLARA_DATA_CONTROL_API(WlrApi, zwlr_data_control);
#undef QUILLARA_DATA_CONTROL_API

// Holds all selection state for one protocol. The static callbacks receive `this` as their data
// pointer, so the object must stay at one address while its device, offers or sources exist.
template <class Api>
class DataControlImpl final : public WaylandDataControl::Impl {
public:
    DataControlImpl(WaylandConnection& connection, typename Api::Manager* manager, bool primary)
        : m_connection(connection), m_manager(manager), m_carriesPrimary(primary) {
        // Leaves m_device null, which makes valid() false and turns set() away before it touches
        // the device.
        if (!manager || !connection.seat()) return;
        m_device = Api::device(manager, connection.seat());
        Api::addListener(m_device, &kDeviceListener, this);
        // The current selections arrive at once; wait for them so that the first read sees them.
        connection.roundtrip(1000);
    }

    // Sources and offers go before the device they belong to. The destroy calls only queue
    // requests, so the flush is what sends them.
    ~DataControlImpl() override {
        for (auto& side : m_sides) dropSource(side);
        for (auto& [offer, types] : m_offers) Api::destroy(offer);
        if (m_device) Api::destroy(m_device);
        m_connection.flush();
    }

    bool valid() const override { return m_device && !m_finished; }
    bool carriesPrimary() const override { return m_carriesPrimary; }
    uint32_t sequence(Selection which) const override { return side(which).sequence; }
    // The count also rises for an event with a null offer, so an empty primary selection counts as
    // reported.
    bool primaryReported() const override { return m_sides[1].sequence > 0; }

    std::vector<std::string> types(Selection which) const override {
        const Side& s = side(which);
        if (s.own) {
            std::vector<std::string> own;
            for (const auto& item : s.ownContent) own.push_back(item.mimeType);
            return own;
        }
        // A null offer is never a key in the map, so an empty selection ends up as an empty list.
        const auto it = m_offers.find(s.offer);
        return it == m_offers.end() ? std::vector<std::string>{} : it->second;
    }

    std::optional<std::string> read(Selection which, const std::string& type, Clock::time_point deadline,
                                    size_t maxBytes) override {
        Side& s = side(which);
        // Our own offer is answered from memory: asking the compositor would send the request back
        // to this thread, which is busy waiting for the answer.
        if (s.own) {
            for (const auto& item : s.ownContent)
                if (item.mimeType == type) return item.bytes;
            return std::nullopt;
        }
        if (!s.offer) return std::nullopt;
        int fds[2];
        // Close-on-exec keeps a program started meanwhile from inheriting the write end, which
        // would hold the pipe open and hide the end of the data.
        if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
        Fd readEnd(fds[0]);
        Fd writeEnd(fds[1]);
        Api::receive(s.offer, type.c_str(), writeEnd.get());
        // The request waits in the client's buffer until flushed. Without this the owner would not
        // be asked and the read below would just run out its time.
        if (!m_connection.flush()) return std::nullopt;
        // The compositor holds its own copy of the descriptor now; ours must go, or the end of the
        // data would never be seen.
        writeEnd.reset();
        return readAll(readEnd.get(), deadline, maxBytes);
    }

    bool set(Selection which, SelectionContent content) override {
        if (!valid()) return false;
        if (which == Selection::primary && !m_carriesPrimary) return false;
        Side& s = side(which);
        // Must come before the side is refilled, or the pointer to the old source would be lost.
        // It also clears `own`, which is the state wanted when `content` is empty.
        dropSource(s);
        typename Api::Source* source = nullptr;
        if (!content.empty()) {
            source = Api::source(m_manager);
            Api::addListener(source, &kSourceListener, this);
            // The types must be announced before the source is set as a selection; the protocol
            // treats a later offer as an error.
            for (const auto& item : content) Api::offer(source, item.mimeType.c_str());
            // The side is filled before the selection request goes out, because the roundtrip
            // below can already deliver a send event, which onSend answers from ownContent. The
            // move comes after the loop that reads the types.
            s.source = source;
            s.ownContent = std::move(content);
            s.own = true;
        }
        // With empty content `source` is still null here, and a null source clears the selection.
        if (which == Selection::clipboard)
            Api::setSelection(m_device, source);
        else
            Api::setPrimary(m_device, source);
        // The compositor confirms with a selection event naming our offer.
        return m_connection.roundtrip(1000);
    }

private:
    // State of one selection. `offer` is what the compositor last named and is also listed in
    // m_offers; `source` is ours to destroy, through dropSource(). `ownContent` has meaning only
    // while `own` is set.
    struct Side {
        typename Api::Offer* offer = nullptr;
        typename Api::Source* source = nullptr;
        SelectionContent ownContent;
        bool own = false;  // the selection is our source's
        uint32_t sequence = 0;
    };

    Side& side(Selection which) { return m_sides[which == Selection::clipboard ? 0 : 1]; }
    const Side& side(Selection which) const { return m_sides[which == Selection::clipboard ? 0 : 1]; }

    // Leaves `offer` and `sequence` alone: those follow the compositor's events only. Calling it
    // with no source is harmless, which set() and the destructor rely on.
    void dropSource(Side& s) {
        if (s.source) Api::destroy(s.source);
        s.source = nullptr;
        s.own = false;
        s.ownContent.clear();
    }

    // An offer no selection names any more is released.
    void releaseUnused(typename Api::Offer* offer) {
        // Both sides are checked, since an offer still named by either one must stay alive for
        // read().
        if (!offer || m_sides[0].offer == offer || m_sides[1].offer == offer) return;
        m_offers.erase(offer);
        Api::destroy(offer);
    }

    void selectionChanged(Side& s, typename Api::Offer* offer) {
        // The new offer is stored before the old one is released. If an event names the same offer
        // again, `previous` equals s.offer and releaseUnused() keeps it.
        typename Api::Offer* previous = s.offer;
        s.offer = offer;
        ++s.sequence;
        // Our own source stays `own` through the event that names its offer; another program's
        // selection ends it with the source's cancelled event.
        releaseUnused(previous);
    }

    static void onDataOffer(void* data, typename Api::Device*, typename Api::Offer* offer) {
        auto* self = static_cast<DataControlImpl*>(data);
        // An offer is introduced first, then its types, then the selection event that names it.
        // The entry and the listener must therefore exist before this callback returns, or the
        // types would be lost.
        self->m_offers[offer] = {};
        Api::addListener(offer, &kOfferListener, self);
    }
    // A null `offer` means the selection is now empty; it is stored and counted like any other
    // change.
    static void onSelection(void* data, typename Api::Device*, typename Api::Offer* offer) {
        auto* self = static_cast<DataControlImpl*>(data);
        self->selectionChanged(self->m_sides[0], offer);
    }
    static void onPrimary(void* data, typename Api::Device*, typename Api::Offer* offer) {
        auto* self = static_cast<DataControlImpl*>(data);
        self->selectionChanged(self->m_sides[1], offer);
    }
    // The device is of no more use after this event. valid() turns false for good, while the proxy
    // itself is still destroyed in the destructor.
    static void onFinished(void* data, typename Api::Device*) {
        static_cast<DataControlImpl*>(data)->m_finished = true;
    }
    static void onOfferType(void* data, typename Api::Offer* offer, const char* type) {
        auto* self = static_cast<DataControlImpl*>(data);
        const auto it = self->m_offers.find(offer);
        if (it != self->m_offers.end()) it->second.emplace_back(type);
    }
    // Another program is pasting what we offered. This runs inside event dispatch, so the write
    // holds up the dispatching thread for as long as it lasts.
    static void onSend(void* data, typename Api::Source* source, const char* type, int32_t fd) {
        auto* self = static_cast<DataControlImpl*>(data);
        // The descriptor is ours to close, on every path. For an unknown type or source nothing is
        // written and the reader simply sees an empty result.
        Fd pipe(fd);
        for (const Side& s : self->m_sides) {
            if (s.source != source) continue;
            for (const auto& item : s.ownContent)
                if (item.mimeType == type) {
                    // Non-blocking, so a reader that stops cannot hold this thread past the limit.
                    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
                    writeAll(fd, item.bytes, 2000);
                    return;
                }
        }
    }
    static void onCancelled(void* data, typename Api::Source* source) {
        auto* self = static_cast<DataControlImpl*>(data);
        // Matching by source matters: a cancel must not drop content set later from a newer
        // source. Once dropped, types() and read() turn to the compositor's offer.
        for (Side& s : self->m_sides)
            if (s.source == source) self->dropSource(s);
    }

    // The callbacks are matched by position, so their order must be that of the protocol's events,
    // with primary last. The tables are static because libwayland keeps the pointer rather than a
    // copy.
    static constexpr
        typename Api::DeviceListener kDeviceListener = {onDataOffer, onSelection, onFinished, onPrimary};
    static constexpr typename Api::SourceListener kSourceListener = {onSend, onCancelled};
    static constexpr typename Api::OfferListener kOfferListener = {onOfferType};

    WaylandConnection& m_connection;
    // Borrowed: used for each new source but not destroyed here.
    typename Api::Manager* m_manager = nullptr;
    typename Api::Device* m_device = nullptr;
    bool m_carriesPrimary = false;
    bool m_finished = false;
    // Index 0 is the clipboard and 1 the primary selection, as in side() and the event callbacks.
    Side m_sides[2];
    // The live offers with their types in order of arrival. An entry and its proxy end together,
    // in releaseUnused() or the destructor.
    std::map<typename Api::Offer*, std::vector<std::string>> m_offers;
};

}  // namespace

// With no data control m_impl stays null, and the public methods check for that.
WaylandDataControl::WaylandDataControl(WaylandConnection& connection) {
    switch (connection.dataControlKind()) {
        case DataControlKind::ext:
            m_impl = std::make_unique<DataControlImpl<ExtApi>>(connection, connection.extDataControl(), true);
            break;
        case DataControlKind::wlr:
            // At version 1 the primary request does not exist, so the flag makes set() refuse a
            // primary selection instead of sending it.
            m_impl = std::make_unique<DataControlImpl<WlrApi>>(connection, connection.wlrDataControl(),
                                                               connection.dataControlVersion() >= 2);
            break;
        case DataControlKind::none:
            break;
    }
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
WaylandDataControl::~WaylandDataControl() = default;

bool WaylandDataControl::valid() const {
    return m_impl && m_impl->valid();
}
bool WaylandDataControl::carriesPrimary() const {
    return m_impl && m_impl->carriesPrimary();
}
uint32_t WaylandDataControl::sequence(Selection which) const {
    return m_impl ? m_impl->sequence(which) : 0;
}
bool WaylandDataControl::primaryReported() const {
    return m_impl && m_impl->primaryReported();
}

std::optional<std::string> WaylandDataControl::read(Selection which, const std::string& type, int timeoutMs) {
    if (!valid()) return std::nullopt;
    const auto offered = types(which);
    // Refused at once, rather than asking the owner for a type it never promised and waiting for
    // the answer.
    if (std::find(offered.begin(), offered.end(), type) == offered.end()) return std::nullopt;
    // The limit is 256 MiB (268435456 bytes) for the one type.
    return m_impl->read(which, type, Clock::now() + std::chrono::milliseconds(timeoutMs), 256u << 20);
}
std::vector<std::string> WaylandDataControl::types(Selection which) const {
    return m_impl ? m_impl->types(which) : std::vector<std::string>{};
}

std::optional<std::string> WaylandDataControl::text(Selection which, int timeoutMs) {
    if (!valid()) return std::nullopt;
    const auto offered = types(which);
    // Our preference leads, not the offer's order: an offer of TEXT then text/plain is read as
    // text/plain. Only that one type is tried; if its read fails, the others are not.
    for (const auto& type : textMimeTypes())
        if (std::find(offered.begin(), offered.end(), type) != offered.end())
            return m_impl->read(which, type, Clock::now() + std::chrono::milliseconds(timeoutMs), 64u << 20);
    return std::nullopt;
}

std::optional<SelectionContent> WaylandDataControl::content(Selection which, int timeoutMs, size_t maxBytes) {
    if (!valid()) return std::nullopt;
    const auto offered = types(which);
    if (offered.empty()) return std::nullopt;
    // Shared by all types: with 2000 ms in total, a first type that takes 1500 ms leaves 500 ms
    // for the rest.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    SelectionContent content;
    size_t total = 0;
    for (const auto& type : offered) {
        // Each read gets what remains of the budget: with a limit of 100 and 60 bytes held, 40.
        // The min keeps the unsigned subtraction from wrapping round to a huge limit.
        auto bytes = m_impl->read(which, type, deadline, maxBytes - std::min(total, maxBytes));
        if (!bytes) return std::nullopt;
        total += bytes->size();
        content.push_back({type, std::move(*bytes)});
    }
    return content;
}

bool WaylandDataControl::setContent(Selection which, SelectionContent content) {
    return m_impl && m_impl->set(which, std::move(content));
}

// The same bytes go under every text type, so a program finds whichever it asks for. An empty
// string still makes items, so it offers an empty text rather than clearing the selection.
bool WaylandDataControl::setText(Selection which, const std::string& utf8) {
    SelectionContent content;
    for (const auto& type : textMimeTypes()) content.push_back({type, utf8});
    return setContent(which, std::move(content));
}

}  // namespace quillara::desktop::wayland
