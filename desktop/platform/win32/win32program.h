// The Windows side of the program's start-up: the single-instance mutex, the parent's console,
// COM for the UI thread, the title bar's light or dark theme, and the native messages the main
// window listens for. (The rest of the program is Qt, which already registers the window class,
// scales by DPI, handles the tray's TaskbarCreated message and restores minimised windows.)
#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QWidget>

#include <functional>

namespace quillara::desktop::win32 {

// The named mutex "Local\QuillaraSingleInstance", owned for the life of the object.
class SingleInstanceMutex {
public:
    SingleInstanceMutex() = default;
    ~SingleInstanceMutex();
    SingleInstanceMutex(const SingleInstanceMutex&) = delete;
    SingleInstanceMutex& operator=(const SingleInstanceMutex&) = delete;
    // True when this is the first copy. Otherwise the mutex handle is closed again and the running
    // copy's main window (the top-level window titled "Quillara") is asked to come forward.
    bool claim();
    // After a claim that found another copy: whether its window was found and asked to come forward.
    bool shownRunning() const { return m_shown; }

private:
    void* m_mutex = nullptr;
    bool m_shown = false;
};

// Attaches to the parent process's console, or with a debugger present opens a console of its
// own, and points standard output and error at it unless they already lead somewhere (a pipe or a
// file given by the parent).
void attachParentConsole();

// COM for the calling thread as a single-threaded apartment, for the object's life.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool m_initialised = false;
};

// Sets the immersive dark-mode attribute (20) of a top-level window exactly when the user's
// "AppsUseLightTheme" is 0; leaves the window alone when that value cannot be read.
void applyTitleBarTheme(QWidget* window);

// Native messages for the main window: the show request of a second copy (-> `showRequested`) and
// WM_DWMCOLORIZATIONCOLORCHANGED (-> the title bar's theme again). Install it on the application.
class ProgramEvents : public QAbstractNativeEventFilter {
public:
    ProgramEvents(QWidget* mainWindow, std::function<void()> showRequested);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QWidget* m_window;
    std::function<void()> m_showRequested;
    unsigned m_showMessage;
};

}  // namespace quillara::desktop::win32
