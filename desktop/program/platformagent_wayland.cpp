#include "desktop/program/platformagent_wayland.h"

#include <QApplication>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include "app/prefs.h"
#include "desktop/core/desktopagent.h"
#include "desktop/platform/wayland/portalshortcuts.h"
#include "desktop/platform/wayland/waylandplatform.h"
#include "desktop/program/desktopagenthost.h"
#include "desktop/program/prefsservices.h"

namespace quillara {

namespace {

class WaylandAgent : public DesktopAgentHost {
public:
    explicit WaylandAgent(const PlatformAgentContext& context) {
        auto services = prefsServices<desktop::wayland::WaylandServices>(m_prefs, context.log);
        services.beep = [] { QApplication::beep(); };
        m_platform = std::make_unique<desktop::wayland::WaylandPlatform>(std::move(services));
    }

    bool start(const PlatformAgentContext& context) {
        if (!m_platform->open()) return false;
        m_agent = std::make_unique<desktop::DesktopAgent>(*m_platform, *context.messenger, context.executor);
        startPortal(context.log);
        return true;
    }

    // The agent goes first (its overlays are surfaces on the connection), then the connection.
    ~WaylandAgent() override {
        m_agent.reset();
        m_platform.reset();
    }

    AgentRoute route() const override {
        const bool portal = m_portal.state() == desktop::wayland::PortalShortcuts::State::bound;
        return {!portal, portal, !m_platform->readsSelection() && !m_platform->sendsKeys()};
    }

private:
    // The desktop's GlobalShortcuts portal where it has one; its presses run the shortcuts. The
    // start waits a moment for its answer, so the panel shows the route in use; a portal that asks
    // the user first binds later, and its presses count from then on.
    void startPortal(const std::function<void(const QString&)>& log) {
        QObject::connect(&m_portal, &desktop::wayland::PortalShortcuts::activated, &m_portal,
                         [this](const QString& id) {
                             if (id == QLatin1String("shortcut1")) runShortcut(1);
                             if (id == QLatin1String("shortcut2")) runShortcut(2);
                         });
        QEventLoop wait;
        QObject::connect(&m_portal, &desktop::wayland::PortalShortcuts::finished, &wait, &QEventLoop::quit);
        QTimer::singleShot(1500, &wait, &QEventLoop::quit);
        m_portal.start({{QStringLiteral("shortcut1"),
                         QStringLiteral("Quillara: replace the typed text with its translation"),
                         QStringLiteral("CTRL+j")},
                        {QStringLiteral("shortcut2"), QStringLiteral("Quillara: translate the selected text"),
                         QStringLiteral("CTRL+k")}},
                       log);
        if (m_portal.state() == desktop::wayland::PortalShortcuts::State::idle) wait.exec();
    }

    Prefs m_prefs;
    desktop::wayland::PortalShortcuts m_portal;
    std::unique_ptr<desktop::wayland::WaylandPlatform> m_platform;
};

}  // namespace

std::unique_ptr<PlatformAgent> makeWaylandAgent(const PlatformAgentContext& context) {
    auto agent = std::make_unique<WaylandAgent>(context);
    if (!agent->start(context)) {
        if (context.log)
            context.log(QStringLiteral("desktop agent: no Wayland compositor answers, global shortcuts off"));
        return nullptr;
    }
    if (context.log) context.log(QStringLiteral("desktop agent: wayland"));
    return agent;
}

}  // namespace quillara
