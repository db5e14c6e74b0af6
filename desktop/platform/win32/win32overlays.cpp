// Overlay windows: layered, topmost, never-activating tool windows of class "QuillaraOverlay",
// drawn with UpdateLayeredWindow from the agent's premultiplied bitmaps; and GDI text measuring
// and drawing into those bitmaps.
#include <cmath>
#include <cstring>
#include <map>

#include "desktop/platform/win32/win32overlays.h"

namespace quillara::desktop {

namespace {

// Shows the agent's bitmaps as windows with per-pixel transparency and reports their mouse and
// timer messages to an OverlaySink. The sink travels as the creation parameter into the window's
// user data, where overlayProc reads it back for later messages, so it must outlive the window.
// Text is measured by textExtent, drawn into a Bitmap by drawText and put on screen by
// showOverlay; the last two copy the pixels through a temporary Dib. Measuring and drawing share
// the fonts gdiFont caches until the destructor deletes them.
constexpr wchar_t kOverlayClass[] = L"QuillaraOverlay";
constexpr UINT_PTR kAutoHideTimer = 1;

// An OverlayHandle is the window handle's value carried as an integer; createOverlay makes the
// opposite conversion, and 0 stands for no window.
HWND hwnd(OverlayHandle overlay) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(overlay));
}

LRESULT CALLBACK overlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto* sink = reinterpret_cast<OverlaySink*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!sink) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_MOUSEACTIVATE:
            // Keeps a click from activating the overlay, so the window the user works in stays
            // active, while the click itself is still delivered.
            return MA_NOACTIVATE;
        case WM_TIMER:
            if (wParam != kAutoHideTimer) break;
            sink->overlayEvent(OverlayEvent::AutoHide);
            return 0;
        case WM_MOUSEMOVE:
            sink->overlayEvent(OverlayEvent::MouseMove);
            return 0;
        case WM_LBUTTONDOWN:
            sink->overlayEvent(OverlayEvent::LeftDown);
            return 0;
        case WM_LBUTTONUP:
            sink->overlayEvent(OverlayEvent::LeftUp);
            return 0;
        case WM_MOUSELEAVE:
            sink->overlayEvent(OverlayEvent::MouseLeave);
            return 0;
        case WM_MOUSEWHEEL: {
            // A notch is 120; finer wheels and touchpads send parts of it, which add up per window.
            static std::map<HWND, int> partial;
            int& delta = partial[window];
            // With 80 left over, a delta of 60 makes 140: one WheelUp is sent and 20 stays for the
            // next message. From zero, a delta of -300 sends two WheelDown and leaves -60.
            delta += GET_WHEEL_DELTA_WPARAM(wParam);
            for (; delta >= WHEEL_DELTA; delta -= WHEEL_DELTA) sink->overlayEvent(OverlayEvent::WheelUp);
            for (; delta <= -WHEEL_DELTA; delta += WHEEL_DELTA) sink->overlayEvent(OverlayEvent::WheelDown);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerOverlayClass() {
    // Registration is tried once per process and its outcome kept, so after a failure
    // createOverlay goes on returning 0.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = overlayProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kOverlayClass;
        return RegisterClassExW(&wc) != 0;
    }();
    return registered;
}

// The height is in pixels at scale 1; the weight is on GDI's scale, where 400 is normal and 700
// bold.
struct FontSpec {
    int height;
    int weight;
};
FontSpec fontFor(OverlayFont use) {
    switch (use) {
        case OverlayFont::ButtonLabel:
            return {13, 600};
        case OverlayFont::ButtonHint:
            return {12, 500};
        case OverlayFont::BubbleText:
            return {15, 400};
    }
    // Reached only by a value outside the enumerators, which gets the bubble text's font.
    return {15, 400};
}

UINT layoutFlags(TextLayout layout) {
    // DT_NOPREFIX draws an ampersand as it is instead of underlining the next letter. DT_VCENTER
    // works only together with DT_SINGLELINE. The wrapping flags match those in textExtent, so
    // text breaks into the same lines when measured and when drawn at the same width.
    return layout == TextLayout::WordWrap ? DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX
                                          : DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
}

// A 32-bit top-down DIB section selected into a new memory DC; released by the destructor.
struct Dib {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    void* bits = nullptr;
    Dib(int width, int height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // The negative height puts the top row first in memory, which lets whole bitmaps be copied
        // with one memcpy.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ReleaseDC(nullptr, screen);
        if (dc && bitmap) old = SelectObject(dc, bitmap);
    }
    ~Dib() {
        // A bitmap cannot be deleted properly while it is selected into a DC, so the original one
        // goes back first, then the bitmap and the DC are deleted.
        if (dc && old) SelectObject(dc, old);
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
    }
    bool ok() const { return dc && bitmap && bits; }
};

}  // namespace

Win32Overlays::~Win32Overlays() {
    for (auto& [key, font] : m_fonts) DeleteObject(font);
    if (m_measureDc) DeleteDC(m_measureDc);
}

HFONT Win32Overlays::gdiFont(OverlayFont use, double scale) {
    const FontSpec s = fontFor(use);
    const long height = std::lround(s.height * scale);
    // The key holds the rounded height, so scales that round alike share a font: BubbleText at
    // 1.25 gives 18.75 and is stored under 19. If creation fails the slot stays null and the next
    // call tries again.
    auto& slot = m_fonts[{static_cast<int>(use), height}];
    if (!slot)
        slot =
            CreateFontW(-height, 0, 0, 0, s.weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");
    return slot;
}

OverlayHandle Win32Overlays::createOverlay(OverlayKind, std::string_view role, OverlaySink* sink) {
    if (!registerOverlayClass()) return 0;
    // The window starts hidden and without a size; showOverlay gives it its place, size and
    // content.
    HWND window =
        CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kOverlayClass,
                        L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), sink);
    if (!window && m_log) m_log("overlay " + std::string(role) + " failed " + std::to_string(GetLastError()));
    return static_cast<OverlayHandle>(reinterpret_cast<uintptr_t>(window));
}

void Win32Overlays::destroyOverlay(OverlayHandle overlay) {
    if (overlay) DestroyWindow(hwnd(overlay));
}

Size Win32Overlays::textExtent(OverlayFont font, double scale, const std::u16string& text,
                               int32_t wrapWidth) {
    if (!m_measureDc) {
        HDC screen = GetDC(nullptr);
        m_measureDc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
    }
    HGDIOBJ old = SelectObject(m_measureDc, gdiFont(font, scale));
    RECT r{0, 0, wrapWidth, 0};
    const UINT flags =
        DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE);
    DrawTextW(m_measureDc, wide(text), static_cast<int>(text.size()), &r, flags);
    SelectObject(m_measureDc, old);
    // Wrapped text reports the full wrap width even when its lines are shorter: with a wrapWidth
    // of 200 and a widest line of 150, the result is 200 wide. Unwrapped text reports its measured
    // width.
    return {wrapWidth > 0 ? wrapWidth : r.right, r.bottom};
}

void Win32Overlays::drawText(Bitmap& bitmap, OverlayFont font, double scale, const std::u16string& text,
                             Rect rect, Rgb colour, TextLayout layout) {
    if (bitmap.width < 1 || bitmap.height < 1) return;
    Dib dib(bitmap.width, bitmap.height);
    if (!dib.ok()) return;
    // The existing pixels go in first so that the text is drawn over them. `pixels` must hold
    // width * height * 4 bytes; rows of 32-bit pixels have no padding, so 10 by 4 takes 160 bytes.
    std::memcpy(dib.bits, bitmap.pixels.data(), bitmap.pixels.size());
    HGDIOBJ old = SelectObject(dib.dc, gdiFont(font, scale));
    SetBkMode(dib.dc, TRANSPARENT);
    SetTextColor(dib.dc, RGB(colour.r, colour.g, colour.b));
    RECT r{rect.left, rect.top, rect.right, rect.bottom};
    DrawTextW(dib.dc, wide(text), static_cast<int>(text.size()), &r, layoutFlags(layout));
    // GDI may batch drawing calls; without the flush, the copy below could read the bits before
    // the text is in them.
    GdiFlush();
    // The cached font outlives this DC, so it is selected out before the DC is deleted.
    SelectObject(dib.dc, old);
    std::memcpy(bitmap.pixels.data(), dib.bits, bitmap.pixels.size());
}

bool Win32Overlays::showOverlay(OverlayHandle overlay, Point position, const Bitmap& bitmap) {
    if (!overlay || bitmap.width < 1 || bitmap.height < 1) return false;
    Dib dib(bitmap.width, bitmap.height);
    if (!dib.ok()) return false;
    std::memcpy(dib.bits, bitmap.pixels.data(), bitmap.pixels.size());
    HDC screen = GetDC(nullptr);
    POINT destination{position.x, position.y};
    SIZE size{bitmap.width, bitmap.height};
    POINT source{0, 0};
    // A constant alpha of 255 leaves the opacity to each pixel's own alpha, and AC_SRC_ALPHA
    // requires colours already multiplied by it.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const BOOL updated = UpdateLayeredWindow(hwnd(overlay), screen, &destination, &size, dib.dc, &source, 0,
                                             &blend, ULW_ALPHA);
    ReleaseDC(nullptr, screen);
    // Makes the window visible and raises it among the topmost ones without activating it;
    // position and size stay as UpdateLayeredWindow set them.
    SetWindowPos(hwnd(overlay), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return updated != 0;
}

void Win32Overlays::hideOverlay(OverlayHandle overlay) {
    if (overlay) ShowWindow(hwnd(overlay), SW_HIDE);
}

void Win32Overlays::trackMouseLeave(OverlayHandle overlay) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = hwnd(overlay);
    // A request is good for one WM_MOUSELEAVE only; after that event, tracking must be asked for
    // again.
    TrackMouseEvent(&track);
}

void Win32Overlays::startOverlayTimer(OverlayHandle overlay, uint32_t periodMs) {
    // The timer repeats, sending AutoHide each period until killOverlayTimer; starting it again
    // while it runs restarts the wait.
    SetTimer(hwnd(overlay), kAutoHideTimer, periodMs, nullptr);
}

void Win32Overlays::killOverlayTimer(OverlayHandle overlay) {
    KillTimer(hwnd(overlay), kAutoHideTimer);
}

}  // namespace quillara::desktop
