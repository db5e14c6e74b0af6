// The `vesk/desktop` channel: the application logic calls the desktop program about the global
// shortcuts, the desktop program's display language and the accessibility permission, and sends
// the bubble's translation as it arrives. Its method names, argument keys and answers, with the one
// decoder that the desktop agent, the program's own handler and the development stand-in share and
// the encoders the application logic calls with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "channels/channels.h"
#include "channels/shortcuts.h"

namespace quillara::channels {

inline constexpr const char* kDesktopChannel = "vesk/desktop";

// "axTrusted" (no argument): whether the desktop program has the accessibility permission; a bool.
struct AxTrustedCall {
    static constexpr const char* kMethod = "axTrusted";
    friend bool operator==(const AxTrustedCall&, const AxTrustedCall&) = default;
};
// "askAx" (no argument): asks for the permission; null.
struct AskAxCall {
    static constexpr const char* kMethod = "askAx";
    friend bool operator==(const AskAxCall&, const AskAxCall&) = default;
};
// "hotkeys" (no argument): the shortcut list.
struct HotkeysCall {
    static constexpr const char* kMethod = "hotkeys";
    friend bool operator==(const HotkeysCall&, const HotkeysCall&) = default;
};
// "recordHotkey" {"id": int32}: records a new key for shortcut `id`; the shortcut list once the
// recording ends.
struct RecordHotkeyCall {
    static constexpr const char* kMethod = "recordHotkey";
    static constexpr const char* kId = "id";
    // 1 to kHotkeyCount. Decoding gives 1 for an "id" that is not an int32 or names no shortcut.
    int32_t id = 1;
    friend bool operator==(const RecordHotkeyCall&, const RecordHotkeyCall&) = default;
};
// "cancelRecord" (no argument): ends a running recording (which answers the pending
// "recordHotkey"); null.
struct CancelRecordCall {
    static constexpr const char* kMethod = "cancelRecord";
    friend bool operator==(const CancelRecordCall&, const CancelRecordCall&) = default;
};
// "resetHotkeys" (no argument): every shortcut back to its default; the shortcut list.
struct ResetHotkeysCall {
    static constexpr const char* kMethod = "resetHotkeys";
    friend bool operator==(const ResetHotkeysCall&, const ResetHotkeysCall&) = default;
};
// "setLang" {"lang": string}: the desktop program's display language ("ko", "ja", anything else
// English); null.
struct SetLangCall {
    static constexpr const char* kMethod = "setLang";
    static constexpr const char* kLang = "lang";
    // Decoding gives "ko" for a "lang" that is not a non-empty string.
    std::string lang = "ko";
    friend bool operator==(const SetLangCall&, const SetLangCall&) = default;
};
// "partialTranslation" {"request": int32, "text": string}: the translation of streamed request
// `request` as far as it has arrived; null.
struct PartialTranslationCall {
    static constexpr const char* kMethod = "partialTranslation";
    static constexpr const char* kRequest = "request";
    static constexpr const char* kText = "text";
    // Decoding leaves `request` empty when the call lacks an int32 "request" or a string "text";
    // such a call shows nothing.
    std::optional<int32_t> request;
    std::string text;
    friend bool operator==(const PartialTranslationCall&, const PartialTranslationCall&) = default;
};

using DesktopCall = std::variant<AxTrustedCall, AskAxCall, HotkeysCall, RecordHotkeyCall, CancelRecordCall,
                                 ResetHotkeysCall, SetLangCall, PartialTranslationCall>;

// Reads a call on `vesk/desktop`. Bad arguments never refuse a call (the defaults above apply); a
// method the channel does not have is refused "not implemented".
Decoded<DesktopCall> decodeDesktopCall(const MethodCall& call);

MethodCall encodeDesktopCall(const DesktopCall& message);

// Answers. The shortcut list crosses as a list of lists of strings.
Value encodeShortcutList(const ShortcutList& list);
// A null answer is the empty list; anything but a list of lists of strings is nothing, with the
// reason in `error`.
std::optional<ShortcutList> decodeShortcutList(const Value& answer, std::string* error = nullptr);
// The "axTrusted" answer: null counts as false; anything but a bool or null is nothing.
std::optional<bool> decodeTrusted(const Value& answer);

}  // namespace quillara::channels
