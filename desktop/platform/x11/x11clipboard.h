// The CLIPBOARD selection through Xlib: reading another owner's targets with a bounded wait,
// owning it with our own content and answering other clients' requests for it, and a change
// counter fed by XFixes selection notifications (the stand-in for a clipboard sequence number).
//
// X has no clipboard lock, so "open" always works; a session (open ... close) caches what it read,
// and a write session takes ownership at close. An owner that does not answer costs at most
// kAnswerWaitMs once per session: the rest of that session then gives up at once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/core/platform/clipboard.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace quillara::desktop::x11 {

class X11Platform;

class X11Clipboard final : public Clipboard {
public:
    static constexpr int kAnswerWaitMs = 250;

    X11Clipboard(Display* dpy, X11Platform& platform);
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    // Takes the selection events of the UI connection; true when the event was the clipboard's.
    bool handleEvent(const XEvent& event);

    // Clipboard. Opening always works (X has no clipboard lock); the writes are kept until
    // closeClipboard() takes the selection, so they do not fail either.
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
    bool owned() const { return m_ownsSelection; }

private:
    struct Item {
        unsigned long target = 0;
        unsigned long type = 0;
        int format = 8;
        std::string bytes;  // format 32 as 4-byte units, format 16 as 2-byte units
    };
    std::optional<Item> convert(unsigned long target);
    std::optional<Item> readProperty(long deadlineMs);
    bool waitFor(int type, unsigned long atom, long deadlineMs, XEvent& out);
    void drain();
    void serve(const XEvent& request);
    void put(Item item);
    unsigned long atom(const char* name);

    Display* m_dpy;
    X11Platform& m_platform;
    unsigned long m_window = 0;
    int m_fixesEvent = 0;
    uint32_t m_sequence = 0;
    std::vector<Item> m_owned;  // what we answer while we own the selection
    bool m_ownsSelection = false;
    unsigned long m_ownTime = 0;
    bool m_open = false;
    bool m_writing = false;
    bool m_selfOwned = false;     // this session reads our own content
    bool m_gaveUp = false;        // this session's owner did not answer
    std::vector<Item> m_pending;  // the content being written in this session
    std::map<unsigned long, std::optional<Item>> m_cache;
    std::map<unsigned long, std::pair<unsigned long, int>> m_types;  // target -> (type, format) as read
};

}  // namespace quillara::desktop::x11
