// The program's start-up on Linux with the X11 backend: the desktop agent on X11 when the session
// has an X display (an X11 session, or XWayland for X11 applications), no agent otherwise; the
// display checked before the toolkit starts; one copy per session through the shared Linux
// start-up (posixstartup.h).
#include <QString>

#include <cstdio>

#include "app/prefs.h"
#include "desktop/core/desktopagent.h"
#include "desktop/platform/x11/x11platform.h"
#include "desktop/program/posixstartup.h"
#include "desktop/program/programbackend.h"

namespace quillara {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class X11Agent : public PlatformAgent {
public:
    explicit X11Agent(const PlatformAgentContext& context)
        : m_log(context.log), m_platform(std::make_unique<desktop::x11::X11Platform>(services())) {}

    bool start(const PlatformAgentContext& context) {
        if (!m_platform->open()) return false;
        m_agent = std::make_unique<desktop::DesktopAgent>(*m_platform, *context.messenger, context.executor);
        return true;
    }

    // The agent goes first (its tear-down stops the hook thread, ungrabs the keys and destroys the
    // overlays), then the X connection.
    ~X11Agent() override {
        m_agent.reset();
        m_platform.reset();
    }

    void handleDesktopCall(const channels::MethodCall& call, channels::Responder respond) override {
        m_agent->handleDesktopCall(call, std::move(respond));
    }

private:
    // The shortcuts are stored in the program's preferences; the log is the program's.
    desktop::x11::X11Services services() {
        desktop::x11::X11Services s;
        s.readSetting = [this](std::string_view name) -> std::optional<uint32_t> {
            const auto value = m_prefs.value(fromUtf8(name));
            if (!value) return std::nullopt;
            bool ok = false;
            const uint v = value->toUInt(&ok);
            if (!ok) return std::nullopt;
            return v;
        };
        s.writeSetting = [this](std::string_view name, uint32_t value) {
            m_prefs.write(fromUtf8(name), value);
        };
        s.deleteSetting = [this](std::string_view name) { m_prefs.remove(fromUtf8(name)); };
        s.log = [this](std::string_view line) {
            if (m_log) m_log(fromUtf8(line));
        };
        return s;
    }

    std::function<void(const QString&)> m_log;
    Prefs m_prefs;
    std::unique_ptr<desktop::x11::X11Platform> m_platform;
    std::unique_ptr<desktop::DesktopAgent> m_agent;
};

class X11Backend : public ProgramBackend {
public:
    std::optional<int> beforeToolkit() override {
        if (auto code = PosixStartup::checkAnyDisplay()) return code;
        // Only where the toolkit will use X11 (its xcb platform, chosen, or the default without
        // Wayland): a display that is named but cannot be reached would make it abort. The probe's
        // connection stays open until the toolkit has its own: an X server whose only client
        // leaves resets itself, and a connection made during the reset fails.
        const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
        const bool xcb = platform.isEmpty() ? qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                            : platform.startsWith(QLatin1String("xcb"));
        const QString display = qEnvironmentVariable("DISPLAY");
        if (!xcb || display.isEmpty()) return std::nullopt;
        m_probe = desktop::x11::X11Platform::openDisplayProbe();
        if (!m_probe) {
            std::fprintf(stderr, "quillara: cannot open display %s\n", qPrintable(display));
            return 1;
        }
        return std::nullopt;
    }

    std::optional<int> afterToolkit() override {
        m_probe.reset();  // the toolkit has its own connection now
        return m_posix.claimSingleInstance();
    }

    std::unique_ptr<PlatformAgent> makeAgent(const PlatformAgentContext& context) override {
        auto agent = std::make_unique<X11Agent>(context);
        if (!agent->start(context)) {
            if (context.log)
                context.log(QStringLiteral("desktop agent: no X11 display, global shortcuts off"));
            return nullptr;
        }
        if (context.log) context.log(QStringLiteral("desktop agent: x11"));
        return agent;
    }

    QString agentMissingReason() const override {
        return qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("x11") : QString();
    }

    void attachMainWindow(QWidget* window, std::function<void()> show) override {
        m_posix.attachMainWindow(window, std::move(show));
    }

private:
    std::shared_ptr<void> m_probe;
    PosixStartup m_posix;
};

}  // namespace

std::unique_ptr<ProgramBackend> makeProgramBackend() {
    return std::make_unique<X11Backend>();
}

}  // namespace quillara
