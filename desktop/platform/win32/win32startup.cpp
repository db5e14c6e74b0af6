// The program's start-up on Windows: one copy per session (the named mutex; a second start brings
// the first copy's window forward), the parent's console, COM for the UI thread, the log under
// %LOCALAPPDATA%, the title bar's theme, and the desktop agent on the Win32 backend (whose message
// window lives on the UI thread, where the toolkit's event loop dispatches its messages).
#include <QApplication>
#include <QString>
#include <QWidget>

#include "desktop/core/desktopagent.h"
#include "desktop/platform/win32/win32platform.h"
#include "desktop/platform/win32/win32program.h"
#include "desktop/program/desktopagenthost.h"
#include "desktop/program/log.h"
#include "desktop/program/programbackend.h"

namespace quillara {

namespace {

class Win32Agent : public DesktopAgentHost {
public:
    Win32Agent(std::unique_ptr<desktop::Win32Platform> platform, const PlatformAgentContext& context)
        : m_platform(std::move(platform)) {
        m_agent = std::make_unique<desktop::DesktopAgent>(*m_platform, *context.messenger, context.executor);
    }
    // The agent goes first: its tear-down unregisters the keys and destroys the overlays.
    ~Win32Agent() override { m_agent.reset(); }

private:
    std::unique_ptr<desktop::Win32Platform> m_platform;
};

class Win32Backend : public ProgramBackend {
public:
    // A `--shortcut N` start that finds a running copy only brings its window forward.
    std::optional<int> beforeToolkit(int /*shortcut*/) override {
        if (!m_mutex.claim()) {
            // The running copy may still be starting (no window yet) or hang.
            writeLog(m_mutex.shownRunning()
                         ? QStringLiteral("second start: showed the running window")
                         : QStringLiteral("second start: another copy runs, but its window was not found"));
            return 0;
        }
        desktop::win32::attachParentConsole();
        // Before the toolkit, which would otherwise set up COM for the UI thread its own way; it
        // ends after the toolkit, as this object outlives it.
        m_com = std::make_unique<desktop::win32::ComApartment>();
        return std::nullopt;
    }

    std::optional<int> afterToolkit() override { return std::nullopt; }

    std::unique_ptr<PlatformAgent> makeAgent(const PlatformAgentContext& context) override {
        auto log = context.log;
        auto platform = std::make_unique<desktop::Win32Platform>([log](std::string_view line) {
            if (log) log(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
        });
        if (!platform->valid()) return nullptr;
        return std::make_unique<Win32Agent>(std::move(platform), context);
    }

    QString agentMissingReason() const override { return {}; }

    void attachMainWindow(QWidget* window, std::function<void()> show, std::function<void(int)>) override {
        m_events = std::make_unique<desktop::win32::ProgramEvents>(window, std::move(show));
        qApp->installNativeEventFilter(m_events.get());
        // The filter goes with the window it serves.
        QObject::connect(window, &QObject::destroyed, [this] {
            qApp->removeNativeEventFilter(m_events.get());
            m_events.reset();
        });
        desktop::win32::applyTitleBarTheme(window);
    }

private:
    desktop::win32::SingleInstanceMutex m_mutex;
    std::unique_ptr<desktop::win32::ComApartment> m_com;
    std::unique_ptr<desktop::win32::ProgramEvents> m_events;
};

}  // namespace

std::unique_ptr<ProgramBackend> makeProgramBackend() {
    return std::make_unique<Win32Backend>();
}

QString userStateFolder() {
    return qEnvironmentVariable("LOCALAPPDATA");
}

}  // namespace quillara
