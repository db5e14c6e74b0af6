// The seat's clipboard and primary selection through data control (ext-data-control-v1, or the
// wlroots protocol where only that exists): read without a focused window and without synthetic
// keys, saved whole (every offered type) and put back whole. Offers are read synchronously with a
// time-out; what this process offers itself is served from the connection's event dispatch.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillara::desktop::wayland {

class WaylandConnection;

enum class Selection { clipboard, primary };

// One offered type and its bytes.
struct SelectionItem {
    std::string mimeType;
    std::string bytes;
    friend bool operator==(const SelectionItem&, const SelectionItem&) = default;
};
using SelectionContent = std::vector<SelectionItem>;

class WaylandDataControl {
public:
    // Creates the seat's data device; valid() is false when the compositor offers no data control
    // or no seat. The connection outlives this object.
    explicit WaylandDataControl(WaylandConnection& connection);
    ~WaylandDataControl();
    WaylandDataControl(const WaylandDataControl&) = delete;
    WaylandDataControl& operator=(const WaylandDataControl&) = delete;

    bool valid() const;
    // True when the protocol carries the primary selection (ext, or wlroots version 2). Some
    // compositors (KWin 5.27) speak such a version and still never send a primary selection.
    bool carriesPrimary() const;
    // True once the compositor has reported the primary selection at all (sway does at once, empty
    // or not); KWin 5.27 speaks a version that carries it and never reports one.
    bool primaryReported() const;
    // Counts the selection's changes as the compositor reported them (this process's own too).
    uint32_t sequence(Selection which) const;
    // The MIME types on offer now, in the offer's order; empty when the selection is empty.
    std::vector<std::string> types(Selection which) const;

    // The selection's text (UTF-8) through the best text type on offer; nothing when it is empty,
    // holds no text, or the owner did not answer within `timeoutMs`.
    std::optional<std::string> text(Selection which, int timeoutMs = 1000);
    // One offered type's bytes; nothing when it is not on offer or its owner did not answer in time.
    std::optional<std::string> read(Selection which, const std::string& type, int timeoutMs = 1000);
    // Every offered type with its bytes; nothing when the selection is empty or a type could not
    // be read within `timeoutMs` (then a restore would not be whole). Types larger than
    // `maxBytes` in total also give nothing.
    std::optional<SelectionContent> content(Selection which, int timeoutMs = 2000,
                                            size_t maxBytes = 256u << 20);
    // Makes `content` the selection, offered by this process until another program replaces it.
    // An empty content clears the selection. False when the request cannot be sent.
    bool setContent(Selection which, SelectionContent content);
    // Puts one text on the selection (as the usual text types).
    bool setText(Selection which, const std::string& utf8);

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// The text types a selection offers, best first; text() reads the first of these on offer.
const std::vector<std::string>& textMimeTypes();

}  // namespace quillara::desktop::wayland
