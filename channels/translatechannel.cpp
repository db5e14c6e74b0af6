/*
 * Turns calls on the translate channel into typed messages and back. Decoding settles the method
 * name first: calls without members are accepted whatever their argument, an unknown name leaves
 * the default refusal in place, and only the two translate methods look into the argument map.
 * There a missing required member gives an error reply, while an unusable optional one is treated
 * as absent. Encoding visits the variant and leaves out whatever is unset, so that decoding the
 * result gives an equal message.
 */
#include "channels/translatechannel.h"

namespace quillara::channels {

namespace {

Decoded<TranslateChannelCall> refuse(const std::string& message) {
    Decoded<TranslateChannelCall> out;
    out.refusal = Reply::error(kErrorBadArgs, message);
    return out;
}

// Gives nothing both for a missing key and for a value that is not a string. Callers choose what
// that means: a refusal for "text", an unset optional for "source".
std::optional<std::string> stringMember(const Value& args, const char* key) {
    const Value* v = args.find(key);
    if (!v || !v->isString()) return std::nullopt;
    return v->asString();
}

// Starts from the tag's defaults and overwrites only what has the right type, so origin 3 leaves
// "shortcut2" in place.
TranslateTag tagOf(const Value& args) {
    TranslateTag tag;
    if (auto origin = stringMember(args, TranslateTag::kOrigin)) tag.origin = *origin;
    if (const Value* hidden = args.find(TranslateTag::kPrivate); hidden && hidden->isBool())
        tag.isPrivate = hidden->asBool();
    return tag;
}

// A false flag is left out because tagOf reads its absence as false.
void putTag(Map& args, const TranslateTag& tag) {
    args.emplace(TranslateTag::kOrigin, Value(tag.origin));
    if (tag.isPrivate) args.emplace(TranslateTag::kPrivate, Value(true));
}

void putOptional(Map& args, const char* key, const std::optional<std::string>& value) {
    if (value) args.emplace(key, Value(*value));
}

}  // namespace

Decoded<TranslateChannelCall> decodeTranslateCall(const MethodCall& call) {
    Decoded<TranslateChannelCall> out;
    const std::string& method = call.method;
    if (method == StoppedCall::kMethod) {
        out.message = StoppedCall{};
        return out;
    }
    if (method == CancelTranslationCall::kMethod) {
        out.message = CancelTranslationCall{};
        return out;
    }
    if (method == WarmUpCall::kMethod) {
        out.message = WarmUpCall{};
        return out;
    }
    // Must come before the map check: an unknown method is then "not implemented" even with a null
    // argument.
    if (method != TranslateCall::kMethod && method != TranslateManyCall::kMethod) return out;
    const Value& args = call.argument;
    if (!args.isMap()) return refuse(method + ": the argument must be a map");

    if (method == TranslateManyCall::kMethod) {
        TranslateManyCall m;
        const Value* texts = args.find(TranslateManyCall::kTexts);
        if (!texts || !texts->isList()) return refuse("translateMany: \"texts\" must be a list");
        std::optional<std::string> target = stringMember(args, TranslateCall::kTarget);
        if (!target) return refuse("translateMany: \"target\" is required");
        // One bad element refuses the whole call. Skipping it would shift the later texts against
        // their translations.
        for (const Value& t : texts->asList()) {
            if (!t.isString()) return refuse("translateMany: every text must be a string");
            m.texts.push_back(t.asString());
        }
        m.target = std::move(*target);
        m.source = stringMember(args, TranslateCall::kSource);
        m.tag = tagOf(args);
        out.message = std::move(m);
        return out;
    }

    TranslateCall m;
    std::optional<std::string> text = stringMember(args, TranslateCall::kText);
    if (!text) return refuse("translate: \"text\" must be a string");
    m.text = std::move(*text);
    m.source = stringMember(args, TranslateCall::kSource);
    m.target = stringMember(args, TranslateCall::kTarget);
    // Only an int32 counts; an int64 or a string "6" leaves the stream unset and the call goes on
    // without partial results.
    if (const Value* stream = args.find(TranslateCall::kStream); stream && stream->isInt32())
        m.stream = stream->asInt32();
    m.tag = tagOf(args);
    out.message = std::move(m);
    return out;
}

MethodCall encodeTranslateCall(const TranslateChannelCall& message) {
    return std::visit(Overloaded{
                          [](const TranslateCall& m) {
                              Map args{{TranslateCall::kText, Value(m.text)}};
                              putOptional(args, TranslateCall::kSource, m.source);
                              putOptional(args, TranslateCall::kTarget, m.target);
                              if (m.stream) args.emplace(TranslateCall::kStream, Value(*m.stream));
                              putTag(args, m.tag);
                              return MethodCall{m.kMethod, Value(std::move(args))};
                          },
                          [](const TranslateManyCall& m) {
                              List texts(m.texts.begin(), m.texts.end());
                              Map args{{TranslateManyCall::kTexts, Value(std::move(texts))},
                                       {TranslateCall::kTarget, Value(m.target)}};
                              putOptional(args, TranslateCall::kSource, m.source);
                              putTag(args, m.tag);
                              return MethodCall{m.kMethod, Value(std::move(args))};
                          },
                          [](const auto& m) {
                              // Takes the alternatives that have no overload of their own. A new
                              // message with members needs its own overload above, or its members
                              // would be dropped here without a compile error.
                              return MethodCall{m.kMethod, Value()};
                          },
                      },
                      message);
}

}  // namespace quillara::channels
