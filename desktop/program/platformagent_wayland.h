// The desktop agent on the Wayland backend, for a Wayland session (the Linux seam chooses it).
#pragma once

#include <memory>

#include "platformagent.h"

namespace quillara {

// The agent over the session's compositor; nullptr (with a log line saying why) when no
// compositor answers.
std::unique_ptr<PlatformAgent> makeWaylandAgent(const PlatformAgentContext& context);

}  // namespace quillara
