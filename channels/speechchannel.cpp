/*
 * Converts speech calls between MethodCall and typed messages, and reduces a reply to a plain yes
 * or no. Decoding selects the message by method name and reads arguments only for "speak"; a name
 * that matches nothing returns a result with no message set.
 */
#include "channels/speechchannel.h"

namespace quillara::channels {

Decoded<SpeechCall> decodeSpeechCall(const MethodCall& call) {
    Decoded<SpeechCall> out;
    if (call.method == StopSpeakingCall::kMethod) {
        out.message = StopSpeakingCall{};
    } else if (call.method == SpeakingCall::kMethod) {
        out.message = SpeakingCall{};
    } else if (call.method == SpeakCall::kMethod) {
        // Missing and non-string members both become "", so the caller cannot tell them apart.
        auto text = [&](const char* key) {
            const Value* v = call.argument.find(key);
            return v && v->isString() ? v->asString() : std::string();
        };
        SpeakCall m;
        m.text = text(SpeakCall::kText);
        m.lang = text(SpeakCall::kLang);
        // A gender sent as "" is treated like a missing one and keeps "female".
        if (std::string gender = text(SpeakCall::kGender); !gender.empty()) m.gender = std::move(gender);
        out.message = std::move(m);
    }
    return out;
}

MethodCall encodeSpeechCall(const SpeechCall& message) {
    // The generic lambda serves the two calls without arguments.
    return std::visit(Overloaded{
                          [](const SpeakCall& m) {
                              return MethodCall{m.kMethod, Map{{SpeakCall::kText, Value(m.text)},
                                                               {SpeakCall::kLang, Value(m.lang)},
                                                               {SpeakCall::kGender, Value(m.gender)}}};
                          },
                          [](const auto& m) {
                              return MethodCall{m.kMethod, Value()};
                          },
                      },
                      message);
}

// The order matters: the value is read as a bool only after its type is known. Errors, "not
// implemented" and null all give false.
bool decodeSpoken(const Reply& reply) {
    return reply.kind == Reply::Kind::Success && reply.value.isBool() && reply.value.asBool();
}

}  // namespace quillara::channels
