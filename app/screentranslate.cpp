/*
 * Answers translation calls from a message channel by handing them to the bridge. init() installs
 * the handler, and handle() decodes each call, answers a refused one at once and dispatches the
 * others by type. Texts are UTF-8 on the channel and UTF-16 in the bridge, so they are converted
 * on the way in and again on the way out. The responder travels inside the bridge's callback,
 * which sends the reply when the translation ends.
 */
#include "app/screentranslate.h"

#include "app/languages.h"
#include "channels/desktopchannel.h"
#include "engine/text/text.h"

namespace quillara {

using channels::Reply;
using channels::Value;

namespace {

// An engine failure as a reply: PlamoUnavailable by its reason, anything else as kErrorOther.
Reply failure(const std::exception_ptr& error) {
    // A reason of "no_model" gets its own code; another one, such as "cancelled", becomes
    // kErrorEngine. In both cases the reason itself is the message.
    if (auto reason = plamoUnavailableReason(error))
        return Reply::error(*reason == "no_model" ? channels::kErrorNoModel : channels::kErrorEngine,
                            *reason);
    return Reply::error(channels::kErrorOther, plamoErrorText(error));
}

std::optional<std::u16string> fromUtf8(const std::optional<std::string>& s) {
    // Absent stays distinct from an empty string, since translate() chooses its path by whether a
    // source and a target are present.
    if (!s) return std::nullopt;
    return text::fromUtf8(*s);
}

// Where the text came from, and "private" when the capture read it from a clipboard marked by a
// password manager or from a password field: translated, never kept.
TranslateTag tagOf(const channels::TranslateTag& tag) {
    TranslateTag out;
    out.origin = tag.origin;
    out.keep = !tag.isPrivate;
    return out;
}

}  // namespace

ScreenTranslate::ScreenTranslate(TranslationBridge& bridge, PlamoEngine& engine)
    : m_bridge(bridge), m_engine(engine) {}

ScreenTranslate::~ScreenTranslate() = default;

// The messenger and the executor are also kept for the partial translations, which go out as calls
// of their own.
void ScreenTranslate::init(channels::Messenger& messenger, channels::Executor* executor) {
    m_messenger = &messenger;
    m_executor = executor;
    m_channel = std::make_unique<channels::MethodChannel>(messenger, channels::kTranslateChannel, executor);
    m_channel->setMethodCallHandler([this](const channels::MethodCall& call, channels::Responder respond) {
        handle(call, std::move(respond));
    });
}

void ScreenTranslate::handle(const channels::MethodCall& call, channels::Responder respond) {
    channels::Decoded<channels::TranslateChannelCall> decoded = channels::decodeTranslateCall(call);
    if (!decoded.message) return respond(decoded.refusal);
    std::visit(
        channels::Overloaded{
            [&](const channels::StoppedCall&) {
                // The desktop program has ended: nothing waits for its translations any more.
                m_bridge.cancel();
                m_engine.keepLoaded(false);
                respond(Reply::success(Value()));
            },
            [&](const channels::CancelTranslationCall&) {
                // Unlike StoppedCall, this leaves keepLoaded as it is: the desktop program is
                // still running and may ask again.
                m_bridge.cancel();
                respond(Reply::success(Value()));
            },
            [&](const channels::WarmUpCall&) {
                m_engine.warmUp([](PlamoReply<bool>) {});  // its failure shows on the first translation
                // Success here means that the warm-up was requested, not that it has finished.
                respond(Reply::success(Value()));
            },
            [&](const channels::TranslateManyCall& m) { translateMany(m, std::move(respond)); },
            [&](const channels::TranslateCall& m) { translate(m, std::move(respond)); },
        },
        *decoded.message);
}

// The callback captures the responder but not `this`, so it can still answer after this object is
// gone. A failure answers for the whole batch: no partial list is sent.
void ScreenTranslate::translateMany(const channels::TranslateManyCall& call, channels::Responder respond) {
    std::vector<std::u16string> list;
    for (const std::string& t : call.texts) list.push_back(text::fromUtf8(t));
    m_bridge.translateManyTo(
        std::move(list), text::fromUtf8(call.target), fromUtf8(call.source),
        [respond](PlamoReply<std::vector<std::u16string>> reply) {
            if (!reply.ok()) return respond(failure(reply.error));
            channels::List out;
            for (const auto& t : *reply.value) out.emplace_back(text::toUtf8(t));
            respond(Reply::success(Value(std::move(out))));
        },
        tagOf(call.tag));
}

void ScreenTranslate::translate(const channels::TranslateCall& call, channels::Responder respond) {
    // This variable shares its name with the namespace; text::toUtf8 below still works because
    // lookup before :: ignores variables.
    const std::u16string text = text::fromUtf8(call.text);
    const std::optional<std::u16string> source = fromUtf8(call.source);
    const std::optional<std::u16string> target = fromUtf8(call.target);
    const TranslateTag tag = tagOf(call.tag);

    // Without a source the bridge takes the automatic route, where the target may be absent too.
    // Only this route streams; with a source, the call's stream number is not used.
    if (!source) {
        PlamoEngine::Partial partial;
        if (call.stream && m_messenger) {
            // Copies the pointers and the request number instead of capturing `this`, so partials
            // do not depend on this object's lifetime. The number lets the receiver match a
            // partial text to its call, and the reply to it is ignored.
            partial = [messenger = m_messenger, executor = m_executor,
                       request = *call.stream](const std::u16string& shown) {
                messenger->invoke(
                    channels::kDesktopChannel,
                    channels::encodeDesktopCall(
                        channels::PartialTranslationCall{request, text::toUtf8(shown)}),
                    [](const Reply&) {}, executor);
            };
        }
        m_bridge.translateAuto(
            text, target,
            [respond](PlamoReply<std::u16string> reply) {
                if (!reply.ok()) return respond(failure(reply.error));
                respond(Reply::success(Value(text::toUtf8(*reply.value))));
            },
            std::move(partial), tag);
        return;
    }
    // A text not written in the script of the stated source language is left as it is.
    if (!writtenIn(text, *source)) return respond(Reply::success(Value(text::toUtf8(text))));
    // Checked after the script test, so a text that is returned unchanged needs no target.
    if (!target)
        return respond(
            Reply::error(channels::kErrorBadArgs, "translate: \"target\" is required with \"source\""));
    // A single text goes through as a batch of one. The size is checked before front(), which is
    // undefined on an empty vector.
    m_bridge.translateManyTo(
        {text}, *target, source,
        [respond](PlamoReply<std::vector<std::u16string>> reply) {
            if (!reply.ok()) return respond(failure(reply.error));
            if (reply.value->size() != 1)
                return respond(Reply::error(channels::kErrorOther, "translate: no single result"));
            respond(Reply::success(Value(text::toUtf8(reply.value->front()))));
        },
        tag);
}

}  // namespace quillara
