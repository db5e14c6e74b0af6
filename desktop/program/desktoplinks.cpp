/*
 * Turns the home screen's speech actions into asynchronous channel calls and their replies into
 * plain results for its callbacks. The second half answers desktop calls by method name, passing
 * on to the agent what it does not settle itself.
 */
#include "desktoplinks.h"

#include "platformagent.h"

namespace quillara {

HomeLinks channelLinks(DesktopHotkey& hotkeys, channels::Messenger& messenger, channels::Executor* executor) {
    HomeLinks links;
    links.hotkey = &hotkeys;
    // The links keep a reference to the messenger and the bare executor pointer, so both must
    // outlive every copy of the links.
    links.speak = [&messenger, executor](const QString& text, const QString& lang, const QString& gender,
                                         std::function<void(HomeLinks::Speech)> done) {
        channels::Map args{{"text", text.toStdString()}, {"lang", lang.toStdString()}, {"gender", gender.toStdString()}};
        messenger.invoke("vesk/photo", {"speak", channels::Value(std::move(args))},
                         [done](const channels::Reply& reply) {
                             if (reply.kind != channels::Reply::Kind::Success) {
                                 done(HomeLinks::Speech::failed);
                                 return;
                             }
                             // Only a boolean true counts as spoken; a successful reply with false
                             // or another type means no voice, while an error or an unhandled call
                             // was already reported as failed above.
                             const bool spoken = reply.value.isBool() && reply.value.asBool();
                             done(spoken ? HomeLinks::Speech::spoken : HomeLinks::Speech::noVoice);
                         },
                         executor);
    };
    links.stopSpeaking = [&messenger, executor] {
        messenger.invoke("vesk/photo", {"stop", channels::Value()}, [](const channels::Reply&) {}, executor);
    };
    links.speaking = [&messenger, executor](std::function<void(bool)> done) {
        messenger.invoke("vesk/photo", {"speaking", channels::Value()},
                         [done](const channels::Reply& reply) {
                             // A failed call or a reply that is not a boolean reads as not
                             // speaking, so `done` gets an answer for every reply.
                             done(reply.kind == channels::Reply::Kind::Success && reply.value.isBool() && reply.value.asBool());
                         },
                         executor);
    };
    return links;
}

channels::MethodHandler desktopHandler(PlatformAgent* agent, std::function<void(const std::string& lang)> onLang) {
    return [agent, onLang](const channels::MethodCall& call, channels::Responder respond) {
        if (call.method == "axTrusted") {
            // No permission to ask for; the desktop features are there exactly when the agent runs.
            respond(channels::Reply::success(agent != nullptr));
            return;
        }
        if (call.method == "askAx") {
            respond(channels::Reply::success(nullptr));
            return;
        }
        if (call.method == "setLang") {
            const channels::Value* lang = call.argument.find("lang");
            // A missing, non-string or empty "lang" becomes "ko" for `onLang` only; the agent
            // below receives the call unchanged and reads the argument itself.
            const std::string code = lang && lang->isString() && !lang->asString().empty() ? lang->asString() : "ko";
            if (onLang) onLang(code);
            // Replies here only without an agent; otherwise the agent's reply is the only one.
            if (!agent) {
                respond(channels::Reply::success(nullptr));
                return;
            }
        }
        if (agent) {
            agent->handleDesktopCall(call, std::move(respond));
            return;
        }
        respond(channels::Reply::notImplemented());
    };
}

}  // namespace quillara
