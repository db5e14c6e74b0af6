#include "app/screentranslate.h"

#include "app/languages.h"
#include "text/text.h"

namespace quillara {

using channels::Reply;
using channels::Value;

namespace {

Reply badArgs(const std::string& message) {
    return Reply::error("bad_args", message);
}

// An engine failure as a reply: PlamoUnavailable by its reason, anything else as "error".
Reply failure(const std::exception_ptr& error) {
    if (auto reason = plamoUnavailableReason(error))
        return Reply::error(*reason == "no_model" ? "no_model" : "engine", *reason);
    return Reply::error("error", plamoErrorText(error));
}

// The member `key` when it is a string.
std::optional<std::u16string> stringArg(const Value& args, const char* key) {
    const Value* v = args.find(key);
    if (!v || !v->isString()) return std::nullopt;
    return text::fromUtf8(v->asString());
}

}  // namespace

ScreenTranslate::ScreenTranslate(TranslationBridge& bridge, PlamoEngine& engine)
    : m_bridge(bridge), m_engine(engine) {}

ScreenTranslate::~ScreenTranslate() = default;

void ScreenTranslate::init(channels::Messenger& messenger, channels::Executor* executor) {
    m_messenger = &messenger;
    m_executor = executor;
    m_channel = std::make_unique<channels::MethodChannel>(messenger, kChannel, executor);
    m_channel->setMethodCallHandler([this](const channels::MethodCall& call, channels::Responder respond) {
        handle(call, std::move(respond));
    });
}

void ScreenTranslate::handle(const channels::MethodCall& call, channels::Responder respond) {
    if (call.method == "stopped") {
        // The desktop program has ended: nothing waits for its translations any more.
        m_bridge.cancel();
        m_engine.keepLoaded(false);
        return respond(Reply::success(Value()));
    }
    if (call.method == "cancel") {
        m_bridge.cancel();
        return respond(Reply::success(Value()));
    }
    if (call.method == "warmUp") {
        m_engine.warmUp([](PlamoReply<bool>) {});  // its failure shows on the first translation
        return respond(Reply::success(Value()));
    }
    // A name outside the table is not implemented whatever its argument.
    if (call.method != "translate" && call.method != "translateMany") return respond(Reply::notImplemented());
    const Value& args = call.argument;
    if (!args.isMap()) return respond(badArgs(call.method + ": the argument must be a map"));

    const std::optional<std::u16string> source = stringArg(args, "source");
    const std::optional<std::u16string> target = stringArg(args, "target");

    if (call.method == "translateMany") {
        const Value* texts = args.find("texts");
        if (!texts || !texts->isList()) return respond(badArgs("translateMany: \"texts\" must be a list"));
        if (!target) return respond(badArgs("translateMany: \"target\" is required"));
        std::vector<std::u16string> list;
        for (const Value& t : texts->asList()) {
            if (!t.isString()) return respond(badArgs("translateMany: every text must be a string"));
            list.push_back(text::fromUtf8(t.asString()));
        }
        m_bridge.translateManyTo(std::move(list), *target, source,
                                 [respond](PlamoReply<std::vector<std::u16string>> reply) {
                                     if (!reply.ok()) return respond(failure(reply.error));
                                     channels::List out;
                                     for (const auto& t : *reply.value) out.emplace_back(text::toUtf8(t));
                                     respond(Reply::success(Value(std::move(out))));
                                 });
        return;
    }

    const std::optional<std::u16string> textArg = stringArg(args, "text");
    if (!textArg) return respond(badArgs("translate: \"text\" must be a string"));
    const std::u16string& text = *textArg;

    if (!source) {
        PlamoEngine::Partial partial;
        const Value* stream = args.find("stream");
        if (stream && stream->isInt32() && m_messenger) {
            partial = [messenger = m_messenger, executor = m_executor,
                       request = stream->asInt32()](const std::u16string& shown) {
                messenger->invoke("vesk/desktop",
                                  {"partialTranslation",
                                   channels::Map{{"request", Value(request)}, {"text", Value(text::toUtf8(shown))}}},
                                  [](const Reply&) {}, executor);
            };
        }
        m_bridge.translateAuto(
            text, target,
            [respond](PlamoReply<std::u16string> reply) {
                if (!reply.ok()) return respond(failure(reply.error));
                respond(Reply::success(Value(text::toUtf8(*reply.value))));
            },
            std::move(partial));
        return;
    }
    // A text not written in the script of the stated source language is left as it is.
    if (!writtenIn(text, *source)) return respond(Reply::success(Value(text::toUtf8(text))));
    if (!target) return respond(badArgs("translate: \"target\" is required with \"source\""));
    m_bridge.translateManyTo({text}, *target, source,
                             [respond](PlamoReply<std::vector<std::u16string>> reply) {
                                 if (!reply.ok()) return respond(failure(reply.error));
                                 if (reply.value->size() != 1)
                                     return respond(Reply::error("error", "translate: no single result"));
                                 respond(Reply::success(Value(text::toUtf8(reply.value->front()))));
                             });
}

}  // namespace quillara
