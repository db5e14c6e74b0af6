/*
 * Gives the program's start-up its Windows services and links a second copy to the running one. A
 * second copy fails to claim the mutex and posts a registered message to the running copy's
 * window, where the native event filter turns it into the show callback. The same filter reapplies
 * the title bar theme when the colours change. Console and COM set-up stand apart from this.
 */
#include "desktop/platform/win32/win32program.h"

// windows.h first: the other Windows headers rely on what it declares.
#include <windows.h>

#include <dwmapi.h>
#include <objbase.h>

#include <cstdio>

namespace quillara::desktop::win32 {

namespace {

// Registered once per session: the same number in every process.
UINT showMessage() {
    static const UINT message = RegisterWindowMessageW(L"QuillaraShowWindow");
    return message;
}

// A handle can be null, invalid, or set but leading nowhere; the file type test catches the last
// case.
bool validHandle(DWORD which) {
    HANDLE h = GetStdHandle(which);
    return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace

SingleInstanceMutex::~SingleInstanceMutex() {
    if (m_mutex) CloseHandle(m_mutex);
}

bool SingleInstanceMutex::claim() {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Local\\QuillaraSingleInstance");
    // An existing mutex also yields a valid handle, so only the last error tells the copies apart;
    // no other call may come between.
    if (mutex && GetLastError() != ERROR_ALREADY_EXISTS) {
        m_mutex = mutex;
        return true;
    }
    // Keeping this handle would keep the name alive after the first copy exits.
    if (mutex) CloseHandle(mutex);
    // The running copy shows its window itself (its toolkit keeps track of the window's state);
    // it may take the foreground because this copy, the one the user just started, lets it.
    if (HWND running = FindWindowW(nullptr, L"Quillara")) {
        DWORD process = 0;
        GetWindowThreadProcessId(running, &process);
        // Must precede the post, so that the permission is in place when the running copy handles
        // the message.
        AllowSetForegroundWindow(process);
        m_shown = PostMessageW(running, showMessage(), 0, 0) != FALSE;
    }
    return false;
}

void attachParentConsole() {
    // Checked before attaching, which can itself change the standard handles.
    const bool hadOutput = validHandle(STD_OUTPUT_HANDLE);
    const bool hadError = validHandle(STD_ERROR_HANDLE);
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!IsDebuggerPresent() || !AllocConsole()) return;
    }
    if (!hadOutput && !std::freopen("CONOUT$", "w", stdout)) return;
    if (!hadError && !std::freopen("CONOUT$", "w", stderr)) return;
    std::fflush(stdout);
    std::fflush(stderr);
}

ComApartment::ComApartment() {
    // S_FALSE counts as success too and needs its own CoUninitialize.
    m_initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment() {
    if (m_initialised) CoUninitialize();
}

void applyTitleBarTheme(QWidget* window) {
    if (!window) return;
    DWORD light = 1;
    DWORD size = sizeof light;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
        return;
    // Light mode writes FALSE, which also undoes an earlier dark setting.
    const BOOL dark = light == 0;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window->winId()), 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */,
                          &dark, sizeof dark);
}

ProgramEvents::ProgramEvents(QWidget* mainWindow, std::function<void()> showRequested)
    : m_window(mainWindow), m_showRequested(std::move(showRequested)), m_showMessage(showMessage()) {}

bool ProgramEvents::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) {
    if (eventType != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    // A failed registration gives 0, which would match WM_NULL.
    if (msg->message == m_showMessage && m_showMessage != 0) {
        if (m_showRequested) m_showRequested();
        if (result) *result = 0;
        return true;
    }
    if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED && m_window &&
        msg->hwnd == reinterpret_cast<HWND>(m_window->winId()))
        applyTitleBarTheme(m_window);
    // Qt still handles the colour message itself.
    return false;
}

}  // namespace quillara::desktop::win32
