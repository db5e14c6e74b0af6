// The clipboard concern of the Win32 backend, opened for the message window: text, the exclusion
// marker, and every format as bytes for saving and restoring the user's whole clipboard.
#pragma once

#include "desktop/platform/win32/win32common.h"

namespace quillara::desktop {

class Win32Clipboard final : public Clipboard {
public:
    // `window`: the message window the clipboard is opened for.
    explicit Win32Clipboard(HWND window) : m_window(window) {}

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

private:
    HWND m_window;
};

}  // namespace quillara::desktop
