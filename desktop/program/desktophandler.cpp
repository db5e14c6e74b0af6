/*
 * Decodes each desktop call and answers the permission questions on the spot. A language change
 * goes to `onLang` first, and whatever is left, calls that fail to decode included, ends at the
 * agent or as "not implemented".
 */
#include "desktophandler.h"

#include "channels/desktopchannel.h"
#include "platformagent.h"

namespace quillara {

channels::MethodHandler desktopHandler(PlatformAgent* agent,
                                       std::function<void(const std::string& lang)> onLang) {
    // The agent is captured as a bare pointer, so this handler must be taken off the messenger
    // before the agent is destroyed.
    return [agent, onLang](const channels::MethodCall& call, channels::Responder respond) {
        const channels::Decoded<channels::DesktopCall> decoded = channels::decodeDesktopCall(call);
        if (decoded.message) {
            if (std::holds_alternative<channels::AxTrustedCall>(*decoded.message)) {
                // No permission to ask for; the desktop features are there exactly when the agent runs.
                return respond(channels::Reply::success(agent != nullptr));
            }
            if (std::holds_alternative<channels::AskAxCall>(*decoded.message))
                return respond(channels::Reply::success(nullptr));
            if (const auto* setLang = std::get_if<channels::SetLangCall>(&*decoded.message)) {
                if (onLang) onLang(setLang->lang);
                // With an agent the call falls through, so the agent gives the single reply.
                if (!agent) return respond(channels::Reply::success(nullptr));
            }
        }
        if (agent) return agent->handleDesktopCall(call, std::move(respond));
        respond(channels::Reply::notImplemented());
    };
}

}  // namespace quillara
