#include "platformagent_wayland.h"

#include <QApplication>
#include <QString>

#include "app/prefs.h"
#include "desktop/core/desktopagent.h"
#include "desktop/platform/wayland/waylandplatform.h"
#include "prefsservices.h"

namespace quillara {

namespace {

class WaylandAgent : public PlatformAgent {
public:
    explicit WaylandAgent(const PlatformAgentContext& context) {
        auto services = prefsServices<desktop::wayland::WaylandServices>(m_prefs, context.log);
        services.beep = [] { QApplication::beep(); };
        m_platform = std::make_unique<desktop::wayland::WaylandPlatform>(std::move(services));
    }

    bool start(const PlatformAgentContext& context) {
        if (!m_platform->open()) return false;
        m_agent = std::make_unique<desktop::DesktopAgent>(*m_platform, *context.messenger, context.executor);
        return true;
    }

    // The agent goes first (its overlays are surfaces on the connection), then the connection.
    ~WaylandAgent() override {
        m_agent.reset();
        m_platform.reset();
    }

    void handleDesktopCall(const channels::MethodCall& call, channels::Responder respond) override {
        m_agent->handleDesktopCall(call, std::move(respond));
    }

    void runShortcut(int id) override { m_agent->handleMessage(desktop::kMsgHotkey, static_cast<uint64_t>(id), 0); }

    AgentRoute route() const override {
        return {true, !m_platform->readsSelection() && !m_platform->sendsKeys()};
    }

private:
    Prefs m_prefs;
    std::unique_ptr<desktop::wayland::WaylandPlatform> m_platform;
    std::unique_ptr<desktop::DesktopAgent> m_agent;
};

}  // namespace

std::unique_ptr<PlatformAgent> makeWaylandAgent(const PlatformAgentContext& context) {
    auto agent = std::make_unique<WaylandAgent>(context);
    if (!agent->start(context)) {
        if (context.log) context.log(QStringLiteral("desktop agent: no Wayland compositor answers, global shortcuts off"));
        return nullptr;
    }
    if (context.log) context.log(QStringLiteral("desktop agent: wayland"));
    return agent;
}

}  // namespace quillara
