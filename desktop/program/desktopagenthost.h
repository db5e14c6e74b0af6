// The program's view of a DesktopAgent running on one backend: the agent answers the
// `vesk/desktop` calls and runs the shortcuts. The backend's subclass makes the agent over its
// platform, owns that platform, and resets the agent before the platform goes.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "desktop/core/desktopagent.h"
#include "desktop/program/platformagent.h"

namespace quillara {

class DesktopAgentHost : public PlatformAgent {
public:
    void handleDesktopCall(const channels::MethodCall& call, channels::Responder respond) override {
        m_agent->handleDesktopCall(call, std::move(respond));
    }
    void runShortcut(int id) override {
        m_agent->handleMessage(desktop::kMsgHotkey, static_cast<uint64_t>(id), 0);
    }

protected:
    std::unique_ptr<desktop::DesktopAgent> m_agent;
};

}  // namespace quillara
