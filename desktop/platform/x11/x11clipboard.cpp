/*
 * Reads and writes the CLIPBOARD selection through one hidden window that serves both as requestor
 * and as owner. Work happens in sessions: openClipboard() starts one, reads go through convert()
 * and its cache, writes collect in m_pending, and closeClipboard() publishes them by taking the
 * selection. After that the content stays in m_owned and serve() hands it to other applications on
 * request, until a SelectionClear says someone else has taken over. Waiting for an answer reads
 * the connection's shared event queue, so events that are not the clipboard's are passed to the
 * platform's deferEvent() instead of being lost.
 */
#include "desktop/platform/x11/x11clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <poll.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include "desktop/core/text.h"
#include "desktop/platform/x11/x11platform.h"

namespace quillara::desktop::x11 {

namespace {

// Steady time, so a change of the system clock neither cuts a wait short nor stretches it.
long nowMs() {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

// Targets that describe or steer a transfer instead of holding content.
bool isMetaTarget(const char* name) {
    static const char* const kMeta[] = {"TARGETS", "MULTIPLE",         "TIMESTAMP",       "SAVE_TARGETS",
                                        "DELETE",  "INSERT_SELECTION", "INSERT_PROPERTY", "INCR"};
    for (const char* m : kMeta)
        if (std::strcmp(m, name) == 0) return true;
    return false;
}

// Property data as Xlib returns it (format 32 items are longs) to our packed form and back.
std::string pack(const unsigned char* data, unsigned long items, int format) {
    // Where a long has 8 bytes, two format 32 items take 16 bytes from Xlib but 8 here. Formats 8
    // and 16 are already packed: three items of format 16 are 6 bytes.
    if (format == 32) {
        std::string out(items * 4, '\0');
        const auto* longs = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < items; ++i) {
            const auto v = static_cast<uint32_t>(longs[i]);
            std::memcpy(out.data() + i * 4, &v, 4);
        }
        return out;
    }
    return std::string(reinterpret_cast<const char*>(data), items * static_cast<unsigned long>(format / 8));
}

}  // namespace

X11Clipboard::X11Clipboard(Display* dpy, X11Platform& platform) : m_dpy(dpy), m_platform(platform) {
    XSetWindowAttributes attrs{};
    // The chunks of an incremental transfer are announced by property changes on this window, so
    // waitFor() depends on this mask.
    attrs.event_mask = PropertyChangeMask;
    m_window = XCreateWindow(m_dpy, DefaultRootWindow(m_dpy), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                             CopyFromParent, CWEventMask, &attrs);
    XStoreName(m_dpy, m_window, "Quillara clipboard");
    int error = 0;
    // Reports each change of the CLIPBOARD owner, also when the owner's window or client goes
    // away. Without the extension nothing advances m_sequence.
    if (XFixesQueryExtension(m_dpy, &m_fixesEvent, &error))
        XFixesSelectSelectionInput(m_dpy, m_window, atom("CLIPBOARD"),
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    XFlush(m_dpy);
}

X11Clipboard::~X11Clipboard() {
    XDestroyWindow(m_dpy, m_window);
    XFlush(m_dpy);
}

unsigned long X11Clipboard::atom(const char* name) {
    return XInternAtom(m_dpy, name, False);
}

// Returns true when the event was the clipboard's. It also runs inside waitFor(), so other
// applications are served while this one waits for an answer.
bool X11Clipboard::handleEvent(const XEvent& event) {
    // Extension events are numbered from a base known only at run time, so they cannot be a case
    // in the switch below.
    if (m_fixesEvent && event.type == m_fixesEvent + XFixesSelectionNotify) {
        const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        if (notify.window == m_window) ++m_sequence;
        return true;
    }
    switch (event.type) {
        case SelectionRequest:
            serve(event);
            return true;
        case SelectionClear:
            if (event.xselectionclear.window == m_window) {
                // Another owner has taken the selection, so nobody can ask for this content any
                // more.
                m_owned.clear();
                m_ownsSelection = false;
            }
            return true;
        case SelectionNotify:
            return event.xselection.requestor == m_window;  // a late answer: dropped
        case PropertyNotify:
            return event.xproperty.window == m_window;
        default:
            return false;
    }
}

// Handles what has already arrived without waiting for more, so that m_sequence and
// m_ownsSelection are up to date when the caller reads them.
void X11Clipboard::drain() {
    XFlush(m_dpy);
    while (XPending(m_dpy) > 0) {
        XEvent ev;
        XNextEvent(m_dpy, &ev);
        if (!handleEvent(ev)) m_platform.deferEvent(ev);
    }
}

uint32_t X11Clipboard::clipboardSequence() {
    drain();
    return m_sequence;
}

bool X11Clipboard::openClipboard() {
    m_open = true;
    m_writing = false;
    m_gaveUp = false;
    // Answers from the last session may come from an earlier owner.
    m_cache.clear();
    m_pending.clear();
    drain();
    // The server is asked too, since the SelectionClear for a lost selection may still be on its
    // way. When the content is our own, the session reads it straight from m_owned.
    m_selfOwned = m_ownsSelection && XGetSelectionOwner(m_dpy, atom("CLIPBOARD")) == m_window;
    return true;
}

// Publishes what the session wrote. A session that only read leaves the selection and m_owned as
// they were.
void X11Clipboard::closeClipboard() {
    if (m_open && m_writing) {
        // The content is in place before the selection is taken, so the first request already
        // finds it.
        m_owned = std::move(m_pending);
        XSetSelectionOwner(m_dpy, atom("CLIPBOARD"), m_window, CurrentTime);
        // XSetSelectionOwner() reports no result, so the server is asked who owns the selection
        // now.
        m_ownsSelection = XGetSelectionOwner(m_dpy, atom("CLIPBOARD")) == m_window;
        m_ownTime = CurrentTime;
    }
    m_pending.clear();
    m_cache.clear();
    m_open = m_writing = false;
}

// Waits for one event until deadlineMs, a point in nowMs() time. which is the target for
// SelectionNotify and the property for PropertyNotify. Events already queued are looked at even
// when the deadline has passed.
bool X11Clipboard::waitFor(int type, unsigned long which, long deadlineMs, XEvent& out) {
    XFlush(m_dpy);
    for (;;) {
        while (XPending(m_dpy) > 0) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
            if (type == SelectionNotify && ev.type == SelectionNotify &&
                ev.xselection.requestor == m_window && ev.xselection.target == which) {
                out = ev;
                return true;
            }
            // Our own deletion of the property raises a PropertyNotify too; the state tells it
            // from a new chunk.
            if (type == PropertyNotify && ev.type == PropertyNotify && ev.xproperty.window == m_window &&
                ev.xproperty.atom == which && ev.xproperty.state == PropertyNewValue) {
                out = ev;
                return true;
            }
            if (!handleEvent(ev)) m_platform.deferEvent(ev);
        }
        // Worked out anew after each batch of events, so unrelated traffic does not extend the
        // wait: with a deadline of 1500 and the clock at 1200, poll() sleeps at most 300 ms.
        const long left = deadlineMs - nowMs();
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(m_dpy), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}

// Fetches the answer the owner has stored on our window, whole or in chunks. Gives nothing when
// the property is missing, cannot be read or a chunk fails to come.
std::optional<X11Clipboard::Item> X11Clipboard::readProperty(long deadlineMs) {
    const unsigned long property = atom("QUILLARA_CLIPBOARD");
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Reading with delete set to True removes the property as well. For an incremental transfer
    // that deletion is the owner's signal to send the first chunk.
    if (XGetWindowProperty(m_dpy, m_window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format,
                           &items, &after, &data) != Success)
        return std::nullopt;
    Item item;
    item.type = type;
    item.format = format ? format : 8;
    if (type != atom("INCR")) {
        if (data) item.bytes = pack(data, items, format);
        if (data) XFree(data);
        if (type == None) return std::nullopt;
        return item;
    }
    // Incremental transfer: each chunk arrives as a new value of the property, which we delete to
    // ask for the next; an empty chunk ends it. Each chunk gets the same bounded wait.
    if (data) XFree(data);
    item.type = None;
    for (;;) {
        XEvent ev;
        if (!waitFor(PropertyNotify, property, std::max(deadlineMs, nowMs() + kAnswerWaitMs), ev))
            return std::nullopt;
        data = nullptr;
        if (XGetWindowProperty(m_dpy, m_window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type,
                               &format, &items, &after, &data) != Success)
            return std::nullopt;
        const std::string chunk = data ? pack(data, items, format) : std::string();
        if (data) XFree(data);
        if (chunk.empty()) return item;
        // The announcement had the type INCR; the real type and format come with the chunks.
        item.type = type;
        item.format = format;
        item.bytes += chunk;
    }
}

// Gets the content for one target, from the cache, from m_owned or from the owner. Misses are
// cached as well, so a target is asked for once per session at most.
std::optional<X11Clipboard::Item> X11Clipboard::convert(unsigned long target) {
    if (auto it = m_cache.find(target); it != m_cache.end()) return it->second;
    std::optional<Item> result;
    if (m_selfOwned) {
        for (const Item& item : m_owned)
            if (item.target == target) result = item;
    } else if (!m_gaveUp) {
        const long deadline = nowMs() + kAnswerWaitMs;
        XConvertSelection(m_dpy, atom("CLIPBOARD"), target, atom("QUILLARA_CLIPBOARD"), m_window,
                          CurrentTime);
        XEvent ev;
        if (!waitFor(SelectionNotify, target, deadline, ev)) {
            // An owner that does not answer costs one wait instead of one for each target: the
            // rest of the session asks it nothing more. A plain refusal, with property None, does
            // not count as giving up.
            m_gaveUp = true;
        } else if (ev.xselection.property != None) {
            result = readProperty(deadline);
            if (!result) m_gaveUp = true;
        }
        if (result) result->target = target;
    }
    // Kept beyond the session so that setClipboardData() can write content back with the type and
    // format it was read with.
    if (result) m_types[target] = {result->type, result->format};
    m_cache[target] = result;
    return result;
}

// Lists the content formats on offer, without the meta targets and without duplicates. An owner
// that does not answer TARGETS gives an empty list.
std::vector<ClipboardFormat> X11Clipboard::clipboardFormats() {
    std::vector<ClipboardFormat> out;
    std::vector<unsigned long> targets;
    if (m_selfOwned) {
        for (const Item& item : m_owned) targets.push_back(item.target);
    } else if (auto list = convert(atom("TARGETS")); list && list->format == 32) {
        // pack() has made each atom 4 bytes long. A rest of fewer than 4 is ignored, so 10 bytes
        // give two atoms.
        for (size_t i = 0; i + 4 <= list->bytes.size(); i += 4) {
            uint32_t a = 0;
            std::memcpy(&a, list->bytes.data() + i, 4);
            targets.push_back(a);
        }
    }
    for (unsigned long target : targets) {
        if (target == None) continue;
        char* name = XGetAtomName(m_dpy, target);
        if (!name) continue;
        if (!isMetaTarget(name) && std::none_of(out.begin(), out.end(), [target](const ClipboardFormat& f) {
                return f.id == target;
            }))
            out.push_back({static_cast<uint32_t>(target), name});
        XFree(name);
    }
    return out;
}

std::optional<std::string> X11Clipboard::clipboardData(const ClipboardFormat& format) {
    // An id of 0 means the format is known by name only. Atoms are numbered by the running X
    // server, so the name is what stays valid across servers.
    const unsigned long target = format.id ? format.id : atom(format.name.c_str());
    if (auto item = convert(target)) return item->bytes;
    return std::nullopt;
}

// The size is had by reading the data (cached for the session, so the read that follows is free).
std::optional<size_t> X11Clipboard::clipboardDataSize(const ClipboardFormat& format) {
    if (auto data = clipboardData(format)) return data->size();
    return std::nullopt;
}

// Tries the UTF-8 targets first and falls back to STRING, which is Latin-1 and lacks most
// characters.
std::optional<std::u16string> X11Clipboard::clipboardText() {
    std::optional<Item> item = convert(atom("UTF8_STRING"));
    if (!item) item = convert(atom("text/plain;charset=utf-8"));
    bool latin1 = false;
    if (!item) {
        item = convert(XA_STRING);
        latin1 = true;
    }
    if (!item) return std::nullopt;
    std::string bytes = item->bytes;
    // Some owners send a terminating zero; the text ends at the first one.
    if (const auto zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
    if (!latin1) return fromUtf8(bytes);
    std::u16string out;
    // Latin-1 codes equal the first 256 Unicode code points, so the byte 0xE9 becomes U+00E9
    // without a table.
    for (unsigned char c : bytes) out.push_back(c);
    return out;
}

bool X11Clipboard::emptyClipboard() {
    // Marks the session as writing even if nothing is put afterwards; closing then takes the
    // selection with no content, which empties the clipboard for others.
    m_writing = true;
    m_pending.clear();
    return true;
}

// Adds an item to the session's content. A later item replaces an earlier one for the same target,
// so serve() finds one match at most.
void X11Clipboard::put(Item item) {
    m_writing = true;
    std::erase_if(m_pending, [&item](const Item& i) { return i.target == item.target; });
    m_pending.push_back(std::move(item));
}

// Offers the same UTF-8 bytes under the several names applications ask for. Text that cannot be
// converted is stored as empty.
bool X11Clipboard::setClipboardText(const std::u16string& text) {
    const std::string utf8 = toUtf8(text).value_or(std::string());
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "TEXT"})
        put({atom(target), atom("UTF8_STRING"), 8, utf8});
    put({atom("text/plain"), atom("text/plain"), 8, utf8});
    return true;
}

bool X11Clipboard::setClipboardExclusionMarker() {
    // Clipboard managers on X11 skip content marked as a password manager's secret; the 4-byte 0
    // under the Windows format name keeps the content the same as what the other backend writes.
    put({atom("x-kde-passwordManagerHint"), atom("x-kde-passwordManagerHint"), 8, "secret"});
    put({atom("ExcludeClipboardContentFromMonitorProcessing"),
         atom("ExcludeClipboardContentFromMonitorProcessing"), 8, std::string(4, '\0')});
    return true;
}

bool X11Clipboard::setClipboardData(const ClipboardFormat& format, const std::string& bytes) {
    const unsigned long target = format.id ? format.id : atom(format.name.c_str());
    const auto known = m_types.find(target);
    Item item{target, target, 8, bytes};
    // Content read earlier as format 32 goes back as format 32, so that serve() unpacks it
    // properly. A target not seen before is sent as bytes with its own name as the type.
    if (known != m_types.end()) std::tie(item.type, item.format) = known->second;
    put(std::move(item));
    return true;
}

// Answers another application's request for the selection. The data goes into a property on the
// requestor's window, then an event says where it is.
void X11Clipboard::serve(const XEvent& event) {
    const XSelectionRequestEvent& req = event.xselectionrequest;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = m_dpy;
    reply.requestor = req.requestor;
    reply.selection = req.selection;
    reply.target = req.target;
    reply.time = req.time;
    // None means refusal. It stays so for an unknown target, oversized content or a selection we
    // do not own, and the reply is sent even then so that the requestor need not wait for its
    // timeout.
    reply.property = None;
    const Atom property = req.property != None ? req.property : req.target;  // obsolete clients give None
    if (req.owner == m_window && req.selection == atom("CLIPBOARD") && m_ownsSelection) {
        if (req.target == atom("TARGETS")) {
            std::vector<long> atoms{static_cast<long>(atom("TARGETS")), static_cast<long>(atom("TIMESTAMP"))};
            for (const Item& item : m_owned) atoms.push_back(static_cast<long>(item.target));
            XChangeProperty(m_dpy, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(atoms.data()),
                            static_cast<int>(atoms.size()));
            reply.property = property;
        } else if (req.target == atom("TIMESTAMP")) {
            const long time = static_cast<long>(m_ownTime);
            XChangeProperty(m_dpy, req.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&time), 1);
            reply.property = property;
        } else {
            // Content larger than one request would need an incremental transfer; the server's
            // big-request limit (usually 16 MiB) is far above what the agent keeps.
            const long limit =
                (XExtendedMaxRequestSize(m_dpy) ? XExtendedMaxRequestSize(m_dpy) : XMaxRequestSize(m_dpy)) *
                    4 -
                1024;
            for (const Item& item : m_owned) {
                if (item.target != req.target || static_cast<long>(item.bytes.size()) > limit) continue;
                if (item.format == 32) {
                    // The reverse of pack(): 12 stored bytes become three longs, as Xlib expects
                    // for format 32.
                    std::vector<long> longs(item.bytes.size() / 4);
                    for (size_t i = 0; i < longs.size(); ++i) {
                        uint32_t v = 0;
                        std::memcpy(&v, item.bytes.data() + i * 4, 4);
                        longs[i] = static_cast<long>(v);
                    }
                    XChangeProperty(m_dpy, req.requestor, property, item.type, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(longs.data()),
                                    static_cast<int>(longs.size()));
                } else {
                    XChangeProperty(
                        m_dpy, req.requestor, property, item.type, item.format, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(item.bytes.data()),
                        static_cast<int>(item.bytes.size() / static_cast<size_t>(item.format / 8)));
                }
                reply.property = property;
                break;
            }
        }
    }
    // Sent after the property is written, as the requestor reads it as soon as this event arrives.
    XSendEvent(m_dpy, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(m_dpy);
}

}  // namespace quillara::desktop::x11
