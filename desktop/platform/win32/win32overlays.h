// The overlay windows of the Win32 backend: layered, topmost, never-activating tool windows drawn
// with UpdateLayeredWindow from the agent's premultiplied bitmaps, and GDI text measuring and
// drawing into those bitmaps.
#pragma once

#include <map>
#include <utility>

#include "desktop/platform/win32/win32common.h"

namespace quillara::desktop {

class Win32Overlays final : public OverlayWindows {
public:
    // `log` receives the overlays that could not be created.
    explicit Win32Overlays(Win32Log log) : m_log(std::move(log)) {}
    // Deletes the fonts and the measuring DC.
    ~Win32Overlays() override;
    Win32Overlays(const Win32Overlays&) = delete;
    Win32Overlays& operator=(const Win32Overlays&) = delete;

    OverlayHandle createOverlay(OverlayKind kind, std::string_view role, OverlaySink* sink) override;
    void destroyOverlay(OverlayHandle overlay) override;
    Size textExtent(OverlayFont font, double scale, const std::u16string& text, int32_t wrapWidth) override;
    void drawText(Bitmap& bitmap, OverlayFont font, double scale, const std::u16string& text, Rect rect,
                  Rgb colour, TextLayout layout) override;
    bool showOverlay(OverlayHandle overlay, Point position, const Bitmap& bitmap) override;
    void hideOverlay(OverlayHandle overlay) override;
    void trackMouseLeave(OverlayHandle overlay) override;
    void startOverlayTimer(OverlayHandle overlay, uint32_t periodMs) override;
    void killOverlayTimer(OverlayHandle overlay) override;

private:
    // The font for `use` at `scale`, made on first use and kept.
    HFONT gdiFont(OverlayFont use, double scale);

    Win32Log m_log;
    std::map<std::pair<int, long>, HFONT> m_fonts;  // (font use, pixel height) -> font
    HDC m_measureDc = nullptr;                      // memory DC for text measurement
};

}  // namespace quillara::desktop
