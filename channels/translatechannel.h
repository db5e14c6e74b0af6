// The `vesk/translate` channel: the desktop program asks the application logic for translations
// of texts it captured in other applications, and tells it when they are no longer wanted. Its
// method names, argument keys and error codes, with the one decoder of the application logic's
// handler (and of the test and development stand-ins) and the encoder of the desktop agent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "channels/channels.h"

namespace quillara::channels {

inline constexpr const char* kTranslateChannel = "vesk/translate";

// Where a captured text came from (the history's origin names) and whether the history may keep
// it; shared by both translate methods.
struct TranslateTag {
    static constexpr const char* kOrigin = "origin";
    static constexpr const char* kPrivate = "private";
    static constexpr const char* kDefaultOrigin = "shortcut2";
    std::string origin = kDefaultOrigin;  // shortcut1, shortcut2, selection, typing, hover
    bool isPrivate = false;               // from a password field or a password manager's clipboard
    friend bool operator==(const TranslateTag&, const TranslateTag&) = default;
};

// "translate" {"text", "source"?, "target"?, "stream"?, "origin"?, "private"?}: the translated
// text. With a "stream" number the translation is also sent as it arrives ("partialTranslation" on
// `vesk/desktop`).
struct TranslateCall {
    static constexpr const char* kMethod = "translate";
    static constexpr const char* kText = "text";
    static constexpr const char* kSource = "source";
    static constexpr const char* kTarget = "target";
    static constexpr const char* kStream = "stream";
    std::string text;
    std::optional<std::string> source;  // only when a string
    std::optional<std::string> target;  // only when a string
    std::optional<int32_t> stream;      // only when an int32
    TranslateTag tag;
    friend bool operator==(const TranslateCall&, const TranslateCall&) = default;
};
// "translateMany" {"texts", "target", "source"?, "origin"?, "private"?}: one translation per text.
struct TranslateManyCall {
    static constexpr const char* kMethod = "translateMany";
    static constexpr const char* kTexts = "texts";
    std::vector<std::string> texts;
    std::string target;
    std::optional<std::string> source;
    TranslateTag tag;
    friend bool operator==(const TranslateManyCall&, const TranslateManyCall&) = default;
};
// "cancel": stops the running translation and the waiting ones; null.
struct CancelTranslationCall {
    static constexpr const char* kMethod = "cancel";
    friend bool operator==(const CancelTranslationCall&, const CancelTranslationCall&) = default;
};
// "warmUp": loads the model ahead of the first translation; null.
struct WarmUpCall {
    static constexpr const char* kMethod = "warmUp";
    friend bool operator==(const WarmUpCall&, const WarmUpCall&) = default;
};
// "stopped": the desktop program has ended; null.
struct StoppedCall {
    static constexpr const char* kMethod = "stopped";
    friend bool operator==(const StoppedCall&, const StoppedCall&) = default;
};

using TranslateChannelCall =
    std::variant<TranslateCall, TranslateManyCall, CancelTranslationCall, WarmUpCall, StoppedCall>;

// Error codes of the answers.
inline constexpr const char* kErrorNoModel = "no_model";  // no model file
inline constexpr const char* kErrorEngine = "engine";     // the engine could not serve (message: why)
inline constexpr const char* kErrorBadArgs = "bad_args";  // the arguments do not fit the method
inline constexpr const char* kErrorOther = "error";       // any other failure

// Reads a call on `vesk/translate`. A method the channel does not have is refused "not
// implemented" whatever its argument; "translate" and "translateMany" without a map argument, a
// "translate" without a string "text", a "translateMany" without a list "texts" of strings or
// without a string "target" are refused with kErrorBadArgs. "translate" may come without "target"
// even with "source": the handler decides whether it needs one.
Decoded<TranslateChannelCall> decodeTranslateCall(const MethodCall& call);

// Members that are not set are left out of the argument map ("private" only when true).
MethodCall encodeTranslateCall(const TranslateChannelCall& message);

}  // namespace quillara::channels
