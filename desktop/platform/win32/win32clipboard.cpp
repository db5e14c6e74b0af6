// The clipboard, opened for the message window: text, the exclusion marker, and every format as
// bytes for saving and restoring the user's whole clipboard.
#include <cstring>

#include "desktop/platform/win32/win32clipboard.h"
#include "desktop/platform/win32/win32handles.h"

namespace quillara::desktop {

namespace {

// Formats whose data is a GDI or other handle rather than global memory: they cannot be kept as
// bytes (Windows makes CF_BITMAP again from a kept CF_DIB).
bool isHandleFormat(UINT format) {
    switch (format) {
        case CF_BITMAP:
        case CF_METAFILEPICT:
        case CF_PALETTE:
        case CF_ENHMETAFILE:
        case CF_OWNERDISPLAY:
        case CF_DSPBITMAP:
        case CF_DSPMETAFILEPICT:
        case CF_DSPENHMETAFILE:
            return true;
        default:
            return format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST;
    }
}

// Copies `size` bytes into new movable global memory and sets it as `format`; the clipboard owns
// the memory once that succeeds, and it is freed when it does not.
bool setGlobal(UINT format, const void* data, size_t size) {
    win32::GlobalMemory memory(size);
    if (!memory.valid()) return false;
    {
        const win32::GlobalLocked target(memory.get());
        if (!target.data()) return false;
        if (size) std::memcpy(target.data(), data, size);
    }
    if (!SetClipboardData(format, memory.get())) return false;
    memory.release();
    return true;
}

std::string formatName(UINT format) {
    wchar_t name[256];
    const int n = GetClipboardFormatNameW(format, name, 256);
    if (n <= 0) return "CF_" + std::to_string(format);
    std::string out;
    for (int i = 0; i < n; ++i) out += name[i] < 0x80 ? static_cast<char>(name[i]) : '?';
    return out;
}

}  // namespace

bool Win32Clipboard::openClipboard() {
    return OpenClipboard(m_window) != 0;
}

void Win32Clipboard::closeClipboard() {
    CloseClipboard();
}

uint32_t Win32Clipboard::clipboardSequence() {
    return GetClipboardSequenceNumber();
}

std::optional<std::u16string> Win32Clipboard::clipboardText() {
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (!data) return std::nullopt;
    const win32::GlobalLocked locked(data);
    const auto* text = locked.data<const char16_t>();
    if (!text) return std::nullopt;
    // Up to the terminating zero, and never past the memory block.
    const size_t units = locked.size() / sizeof(char16_t);
    size_t n = 0;
    while (n < units && text[n]) ++n;
    return std::u16string(text, n);
}

bool Win32Clipboard::emptyClipboard() {
    return EmptyClipboard() != 0;
}

bool Win32Clipboard::setClipboardText(const std::u16string& text) {
    return setGlobal(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

bool Win32Clipboard::setClipboardExclusionMarker() {
    const UINT format = RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
    const DWORD zero = 0;
    return format && setGlobal(format, &zero, sizeof zero);
}

std::vector<ClipboardFormat> Win32Clipboard::clipboardFormats() {
    std::vector<ClipboardFormat> out;
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format))
        out.push_back({format, formatName(format)});
    return out;
}

std::optional<size_t> Win32Clipboard::clipboardDataSize(const ClipboardFormat& format) {
    if (isHandleFormat(format.id)) return std::nullopt;
    HANDLE data = GetClipboardData(format.id);
    if (!data) return std::nullopt;
    return GlobalSize(data);
}

std::optional<std::string> Win32Clipboard::clipboardData(const ClipboardFormat& format) {
    if (isHandleFormat(format.id)) return std::nullopt;
    HANDLE data = GetClipboardData(format.id);
    if (!data) return std::nullopt;
    const win32::GlobalLocked locked(data);
    if (!locked.data()) return std::nullopt;
    return std::string(locked.data<const char>(), locked.size());
}

bool Win32Clipboard::setClipboardData(const ClipboardFormat& format, const std::string& bytes) {
    if (isHandleFormat(format.id)) return false;
    return setGlobal(format.id, bytes.data(), bytes.size());
}

}  // namespace quillara::desktop
