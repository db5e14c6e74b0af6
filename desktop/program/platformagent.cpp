#include "platformagent.h"

namespace quillara {

std::unique_ptr<PlatformAgent> makePlatformAgent(const PlatformAgentContext&) {
    // No desktop agent is built into this program yet.
    return nullptr;
}

QString platformAgentMissingReason() { return {}; }

}  // namespace quillara
