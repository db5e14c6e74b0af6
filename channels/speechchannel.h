// The speech channel (wire name `vesk/photo`): the screens ask the speech output service to read a
// text aloud, to stop, and whether it still speaks. Its method names, argument keys and answers,
// with the one decoder of the service's handler and the encoders of its client.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "channels/channels.h"

namespace quillara::channels {

inline constexpr const char* kSpeechChannel = "vesk/photo";

// "speak" {"text", "lang", "gender"}: reads `text` aloud in a voice for the speech language `lang`
// ("ko", "zh-CN", ...), preferring `gender` ("female" or "male"); true when speaking started, false
// when no voice fits or the engine could not start.
struct SpeakCall {
    static constexpr const char* kMethod = "speak";
    static constexpr const char* kText = "text";
    static constexpr const char* kLang = "lang";
    static constexpr const char* kGender = "gender";
    // Decoding gives "" for a member that is not a string, and "female" for a missing gender.
    std::string text;
    std::string lang;
    std::string gender = "female";
    friend bool operator==(const SpeakCall&, const SpeakCall&) = default;
};
// "stop": stops reading aloud; null.
struct StopSpeakingCall {
    static constexpr const char* kMethod = "stop";
    friend bool operator==(const StopSpeakingCall&, const StopSpeakingCall&) = default;
};
// "speaking": true while a text is read aloud.
struct SpeakingCall {
    static constexpr const char* kMethod = "speaking";
    friend bool operator==(const SpeakingCall&, const SpeakingCall&) = default;
};

using SpeechCall = std::variant<SpeakCall, StopSpeakingCall, SpeakingCall>;

// Reads a call on the speech channel; a method it does not have is refused "not implemented".
Decoded<SpeechCall> decodeSpeechCall(const MethodCall& call);

MethodCall encodeSpeechCall(const SpeechCall& message);

// The "speak" and "speaking" answers: true only for a successful true.
bool decodeSpoken(const Reply& reply);

}  // namespace quillara::channels
