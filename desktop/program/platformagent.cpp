#include "platformagent.h"

#ifdef Q_OS_WIN
#include "desktop/core/desktopagent.h"
#include "desktop/platform/win32/win32platform.h"
#endif

namespace quillara {

#ifdef Q_OS_WIN
namespace {

// The desktop agent on the Win32 backend. The backend's message window lives on the UI thread,
// whose Qt event loop dispatches its messages.
class Win32Agent : public PlatformAgent {
public:
    Win32Agent(std::unique_ptr<desktop::Win32Platform> platform, const PlatformAgentContext& context)
        : m_platform(std::move(platform)), m_agent(*m_platform, *context.messenger, context.executor) {}
    void handleDesktopCall(const channels::MethodCall& call, channels::Responder respond) override {
        m_agent.handleDesktopCall(call, std::move(respond));
    }
    void runShortcut(int id) override { m_agent.handleMessage(desktop::kMsgHotkey, static_cast<uint64_t>(id), 0); }

private:
    std::unique_ptr<desktop::Win32Platform> m_platform;
    desktop::DesktopAgent m_agent;
};

}  // namespace
#endif

std::unique_ptr<PlatformAgent> makePlatformAgent(const PlatformAgentContext& context) {
#ifdef Q_OS_WIN
    auto log = context.log;
    auto platform = std::make_unique<desktop::Win32Platform>([log](std::string_view line) {
        if (log) log(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    });
    if (!platform->valid()) return nullptr;
    return std::make_unique<Win32Agent>(std::move(platform), context);
#else
    // No desktop agent is built into this program on this platform yet.
    (void)context;
    return nullptr;
#endif
}

QString platformAgentMissingReason() { return {}; }

DisplayCheck checkDisplay() { return {}; }

}  // namespace quillara
