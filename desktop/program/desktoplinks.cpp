#include "desktoplinks.h"

#include "platformagent.h"

namespace quillara {

namespace {

std::optional<KeyList> toKeys(const HotkeyReply<HotkeyNames>& r) {
    if (!r.ok()) return std::nullopt;
    KeyList out;
    for (const auto& keys : *r.value) {
        QStringList names;
        for (const auto& name : keys) names << QString::fromStdU16String(name);
        out.push_back(names);
    }
    return out;
}

}  // namespace

HomeLinks channelLinks(DesktopHotkey& hotkeys, channels::Messenger& messenger, channels::Executor* executor) {
    HomeLinks links;
    links.trusted = [&hotkeys](std::function<void(bool)> done) {
        hotkeys.trusted([done](HotkeyReply<bool> r) { done(r.ok() && *r.value); });
    };
    links.ask = [&hotkeys] { hotkeys.ask(); };
    links.keys = [&hotkeys](HomeLinks::KeysDone done) {
        hotkeys.keys([done](HotkeyReply<HotkeyNames> r) { done(toKeys(r)); });
    };
    links.record = [&hotkeys](int id, HomeLinks::KeysDone done) {
        hotkeys.record(id, [done](HotkeyReply<HotkeyNames> r) { done(toKeys(r)); });
    };
    links.cancel = [&hotkeys] { hotkeys.cancel(); };
    links.reset = [&hotkeys](HomeLinks::KeysDone done) {
        hotkeys.reset([done](HotkeyReply<HotkeyNames> r) { done(toKeys(r)); });
    };
    links.setLang = [&hotkeys](const QString& lang) { hotkeys.setLang(lang.toStdU16String()); };
    links.speak = [&messenger, executor](const QString& text, const QString& lang, const QString& gender,
                                         std::function<void(HomeLinks::Speech)> done) {
        channels::Map args{{"text", text.toStdString()}, {"lang", lang.toStdString()}, {"gender", gender.toStdString()}};
        messenger.invoke("vesk/photo", {"speak", channels::Value(std::move(args))},
                         [done](const channels::Reply& reply) {
                             if (reply.kind != channels::Reply::Kind::Success) {
                                 done(HomeLinks::Speech::failed);
                                 return;
                             }
                             const bool spoken = reply.value.isBool() && reply.value.asBool();
                             done(spoken ? HomeLinks::Speech::spoken : HomeLinks::Speech::noVoice);
                         },
                         executor);
    };
    return links;
}

channels::MethodHandler desktopHandler(PlatformAgent* agent, std::function<void(const std::string& lang)> onLang) {
    return [agent, onLang](const channels::MethodCall& call, channels::Responder respond) {
        if (call.method == "axTrusted") {
            respond(channels::Reply::success(true));
            return;
        }
        if (call.method == "askAx") {
            respond(channels::Reply::success(nullptr));
            return;
        }
        if (call.method == "setLang") {
            const channels::Value* lang = call.argument.find("lang");
            const std::string code = lang && lang->isString() && !lang->asString().empty() ? lang->asString() : "ko";
            if (onLang) onLang(code);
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
