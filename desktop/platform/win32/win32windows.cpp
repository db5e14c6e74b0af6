// Windows, the caret, the text cursor and the monitors (win32windows.h).
#include <string>
#include <vector>

#include "desktop/platform/win32/win32windows.h"

namespace quillara::desktop {

namespace {

WindowId id(HWND window) {
    return static_cast<WindowId>(reinterpret_cast<uintptr_t>(window));
}
HWND hwnd(WindowId window) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
}

HMONITOR monitorAt(Point p) {
    return MonitorFromPoint({p.x, p.y}, MONITOR_DEFAULTTONEAREST);
}

// GetDpiForMonitor lives in shcore.dll (Windows 8.1 and later); it is looked up at run time.
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
GetDpiForMonitorFn dpiForMonitor() {
    static const GetDpiForMonitorFn fn = [] {
        HMODULE shcore = LoadLibraryW(L"shcore.dll");
        return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    return fn;
}

// Whether two cursors show the same picture (hot spot and bitmaps).
bool sameCursorImage(HCURSOR a, HCURSOR b) {
    ICONINFO ia{}, ib{};
    if (!GetIconInfo(a, &ia)) return false;
    if (!GetIconInfo(b, &ib)) {
        if (ia.hbmMask) DeleteObject(ia.hbmMask);
        if (ia.hbmColor) DeleteObject(ia.hbmColor);
        return false;
    }
    auto bits = [](HBITMAP bitmap) {
        std::vector<unsigned char> out;
        BITMAP info{};
        if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return out;
        out.resize(static_cast<size_t>(info.bmWidthBytes) * static_cast<size_t>(info.bmHeight));
        out.resize(static_cast<size_t>(GetBitmapBits(bitmap, static_cast<LONG>(out.size()), out.data())));
        return out;
    };
    const bool same = ia.xHotspot == ib.xHotspot && ia.yHotspot == ib.yHotspot &&
                      bits(ia.hbmMask) == bits(ib.hbmMask) && bits(ia.hbmColor) == bits(ib.hbmColor);
    for (HBITMAP h : {ia.hbmMask, ia.hbmColor, ib.hbmMask, ib.hbmColor})
        if (h) DeleteObject(h);
    return same;
}

}  // namespace

WindowId Win32Windows::windowAt(Point p) {
    HWND window = WindowFromPoint({p.x, p.y});
    return id(window ? GetAncestor(window, GA_ROOT) : nullptr);
}

WindowId Win32Windows::foregroundWindow() {
    return id(GetForegroundWindow());
}

bool Win32Windows::belongsToThisProgram(WindowId window) {
    if (!window) return false;
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd(window), &process);
    return process == GetCurrentProcessId();
}

// The shared I-beam's handle is the same in every process on Windows. Where it is not (Wine hands
// each process its own copy of the system cursors), a cursor with the I-beam's very picture counts;
// and where the other process's copy cannot even be read (Wine again), the cursor counts when the
// window under the pointer is a standard edit control showing its own cursor (its class cursor, or
// none: the control then sets the I-beam itself), which is the system's I-beam.
bool Win32Windows::cursorIsTextCursor() {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (!GetCursorInfo(&info) || !(info.flags & CURSOR_SHOWING) || !info.hCursor) return false;
    HCURSOR ibeam = LoadCursorW(nullptr, IDC_IBEAM);
    if (info.hCursor == ibeam || sameCursorImage(info.hCursor, ibeam)) return true;
    ICONINFO unreadable{};
    if (GetIconInfo(info.hCursor, &unreadable)) {
        if (unreadable.hbmMask) DeleteObject(unreadable.hbmMask);
        if (unreadable.hbmColor) DeleteObject(unreadable.hbmColor);
        return false;
    }
    HWND window = WindowFromPoint(info.ptScreenPos);
    wchar_t cls[32] = {};
    if (!window || !GetClassNameW(window, cls, 32)) return false;
    const std::wstring name = cls;
    const bool editControl = name == L"Edit" || name == L"RichEdit20W" || name == L"RICHEDIT50W";
    const ULONG_PTR classCursor = GetClassLongPtrW(window, GCLP_HCURSOR);
    return editControl && (classCursor == 0 || classCursor == reinterpret_cast<ULONG_PTR>(info.hCursor));
}

std::optional<Rect> Win32Windows::caretRect() {
    HWND foreground = GetForegroundWindow();
    if (!foreground) return std::nullopt;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &info) || !info.hwndCaret)
        return std::nullopt;
    POINT topLeft{info.rcCaret.left, info.rcCaret.top};
    POINT bottomRight{info.rcCaret.right, info.rcCaret.bottom};
    ClientToScreen(info.hwndCaret, &topLeft);
    ClientToScreen(info.hwndCaret, &bottomRight);
    return Rect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

std::optional<Rect> Win32Windows::windowClientRect(WindowId window) {
    HWND w = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
    RECT client{};
    if (!w || !IsWindow(w) || !GetClientRect(w, &client)) return std::nullopt;
    POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
    if (!ClientToScreen(w, &topLeft) || !ClientToScreen(w, &bottomRight)) return std::nullopt;
    return Rect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// The effective DPI of the monitor; without GetDpiForMonitor (or when it fails) the system DPI.
double Win32Windows::dpiScale(Point p) {
    UINT dpiX = 0, dpiY = 0;
    if (auto fn = dpiForMonitor();
        fn && SUCCEEDED(fn(monitorAt(p), 0 /* MDT_EFFECTIVE_DPI */, &dpiX, &dpiY)) && dpiX)
        return dpiX / 96.0;
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return (dpi > 0 ? dpi : 96) / 96.0;
}

std::optional<Rect> Win32Windows::workArea(Point p) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitorAt(p), &info)) return std::nullopt;
    return Rect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

}  // namespace quillara::desktop
