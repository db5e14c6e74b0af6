// The system clipboard: opened, read and written in whole, format by format, so the agent can put
// back what the user had on it after a copy of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillara::desktop {

// One clipboard format as the backend enumerates it. `id` is only meaningful to the backend that
// produced it, during this process; `name` is informative (registered name, MIME type or
// "CF_<number>" for predefined formats).
struct ClipboardFormat {
    uint32_t id = 0;
    std::string name;
    friend bool operator==(const ClipboardFormat&, const ClipboardFormat&) = default;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Opens the clipboard for the main window; false when another program holds it open.
    virtual bool openClipboard() = 0;
    // Closes the clipboard opened by openClipboard().
    virtual void closeClipboard() = 0;
    // The system's clipboard sequence number; it changes whenever the clipboard content changes.
    virtual uint32_t clipboardSequence() = 0;
    // While open: the Unicode text on the clipboard up to its first zero; nothing when there is no
    // text or it cannot be read.
    virtual std::optional<std::u16string> clipboardText() = 0;
    // While open: empties the clipboard and makes this program its owner; false on failure.
    virtual bool emptyClipboard() = 0;
    // While open (after emptyClipboard): puts Unicode text on the clipboard; false on failure.
    virtual bool setClipboardText(const std::u16string& text) = 0;
    // While open (after emptyClipboard): sets the registered format
    // "ExcludeClipboardContentFromMonitorProcessing" to a 4-byte 0, which asks clipboard history and
    // monitors to ignore this content; false on failure.
    virtual bool setClipboardExclusionMarker() = 0;
    // While open: every format the clipboard holds, in the clipboard's order; empty on failure.
    // Formats the system derives from another one on demand (Win32: CF_TEXT from CF_UNICODETEXT)
    // may be left out, since putting the original back brings them back too.
    virtual std::vector<ClipboardFormat> clipboardFormats() = 0;
    // While open: the size in bytes of one format's data; nothing when it cannot be read as bytes
    // (a handle that is not memory, a format that cannot be rendered).
    virtual std::optional<size_t> clipboardDataSize(const ClipboardFormat& format) = 0;
    // While open: one format's data as bytes; nothing when it cannot be read as bytes.
    virtual std::optional<std::string> clipboardData(const ClipboardFormat& format) = 0;
    // While open (after emptyClipboard): puts bytes read by clipboardData() back under the same
    // format; false on failure.
    virtual bool setClipboardData(const ClipboardFormat& format, const std::string& bytes) = 0;

    // --- The selection without a copy ---
    // True when selectionText() reads the user's current selection directly (Wayland's primary
    // selection through data control): no synthetic keys, the clipboard untouched. False where a
    // selection is only had by copying it (the default).
    virtual bool readsSelection() { return false; }
    // The selected text right now; empty when nothing is selected or it cannot be read as text.
    // Only called when readsSelection() is true.
    virtual std::u16string selectionText() { return {}; }
};

}  // namespace quillara::desktop
