#include "desktop/core/testing/agentharness.h"

#include <cstdio>

#include "channels/desktopchannel.h"
#include "channels/translatechannel.h"
#include "text/text.h"

namespace quillara::desktop::testing {

std::string formatValue(const channels::Value& value) {
    if (value.isNull()) return "null";
    if (value.isBool()) return value.asBool() ? "true" : "false";
    if (value.isInt32()) return std::to_string(value.asInt32());
    if (value.isInt64()) return std::to_string(value.asInt64());
    if (value.isString()) return text::jsonQuoted(value.asString());
    std::string out;
    if (value.isList()) {
        out = "[";
        for (const auto& item : value.asList()) out += (out.size() > 1 ? "," : "") + formatValue(item);
        return out + "]";
    }
    out = "{";
    for (const auto& [key, item] : value.asMap())
        out += (out.size() > 1 ? "," : "") + text::jsonQuoted(key) + ":" + formatValue(item);
    return out + "}";
}

std::string formatReply(const channels::Reply& reply) {
    switch (reply.kind) {
        case channels::Reply::Kind::Success:
            return "success " + formatValue(reply.value);
        case channels::Reply::Kind::Error:
            return "error " + reply.code + " " + reply.message;
        case channels::Reply::Kind::NotImplemented:
            return "not-implemented";
    }
    return "";
}

AgentHarness::AgentHarness() {
    platform.settleHook = [this] { return ui.runPending(); };
}

AgentHarness::~AgentHarness() {
    stop();
}

void AgentHarness::start() {
    if (translator) {
        messenger.setHandler(
            channels::kTranslateChannel,
            [this](const channels::MethodCall& call, channels::Responder respond) {
                answerTranslate(call, std::move(respond));
            },
            &ui);
    }
    agent = std::make_unique<DesktopAgent>(platform, messenger, &ui);
    messenger.setHandler(
        channels::kDesktopChannel,
        [this](const channels::MethodCall& call, channels::Responder respond) {
            if (agent) agent->handleDesktopCall(call, std::move(respond));
        },
        &ui);
    platform.settle();
}

void AgentHarness::stop() {
    if (!agent) return;
    messenger.setHandler(channels::kDesktopChannel, {}, &ui);
    agent.reset();
    platform.settle();
}

std::vector<std::string> AgentHarness::since(size_t at) const {
    std::vector<std::string> out;
    for (size_t i = at; i < platform.transcript.size(); ++i) out.push_back(platform.transcript[i].line());
    return out;
}

long AgentHarness::timeOf(const std::string& line, size_t at) const {
    for (size_t i = at; i < platform.transcript.size(); ++i)
        if (platform.transcript[i].line() == line) return static_cast<long>(platform.transcript[i].time);
    return -1;
}

void AgentHarness::call(const std::string& method, channels::Value argument) {
    platform.note("call", method + " " + formatValue(argument));
    messenger.invoke(
        channels::kDesktopChannel, {method, std::move(argument)},
        [this, method](const channels::Reply& reply) {
            platform.note("reply", method + " " + formatReply(reply));
        },
        &ui);
    platform.settle();
}

void AgentHarness::answerTranslate(const channels::MethodCall& call, channels::Responder respond) {
    platform.note("translate", call.method + " " + formatValue(call.argument));
    const auto decoded = channels::decodeTranslateCall(call);
    const auto* translate =
        decoded.message ? std::get_if<channels::TranslateCall>(&*decoded.message) : nullptr;
    if (!translate) return respond(channels::Reply::notImplemented());
    const std::u16string key = utf16(translate->text);
    auto it = answers.find(key);
    TranslatorAnswer answer = it != answers.end() ? it->second : fallback;
    if (it == answers.end() && answer.kind == TranslatorAnswer::Text && answer.text.empty())
        answer.text = u"tr:" + key;
    channels::Reply reply;
    switch (answer.kind) {
        case TranslatorAnswer::Text:
            reply = channels::Reply::success(utf8(answer.text));
            break;
        case TranslatorAnswer::Error:
            reply = channels::Reply::error(answer.code, answer.code);
            break;
        case TranslatorAnswer::NotImplemented:
            reply = channels::Reply::notImplemented();
            break;
        case TranslatorAnswer::Null:
            reply = channels::Reply::success(nullptr);
            break;
    }
    if (answer.delayMs == 0) return respond(std::move(reply));
    platform.schedule(
        platform.now() + answer.delayMs,
        [respond = std::move(respond), reply = std::move(reply)]() mutable { respond(std::move(reply)); });
}

}  // namespace quillara::desktop::testing
