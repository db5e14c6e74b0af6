/*
 * Converts the desktop channel's traffic between its generic form (MethodCall, Value) and typed
 * messages, without keeping any state. A call is matched by method name, then its arguments are
 * read one by one into a message that already holds its defaults, so an unusable argument simply
 * leaves the default in place. Answers are read strictly instead: a wrong type anywhere gives up
 * the whole answer.
 */
#include "channels/desktopchannel.h"

#include <string_view>

namespace quillara::channels {

namespace {

// Compares the whole method name, case included, with the name the message type declares.
template <typename Message>
bool is(const MethodCall& call) {
    return call.method == Message::kMethod;
}

}  // namespace

Decoded<DesktopCall> decodeDesktopCall(const MethodCall& call) {
    // When the argument is not a map every lookup finds nothing, so the defaults apply.
    const Value& args = call.argument;
    // Starts without a message. If no branch below matches, it is returned like that, which is how
    // an unknown method is told apart from a known one with bad arguments.
    Decoded<DesktopCall> out;
    if (is<AxTrustedCall>(call)) {
        out.message = AxTrustedCall{};
    } else if (is<AskAxCall>(call)) {
        out.message = AskAxCall{};
    } else if (is<HotkeysCall>(call)) {
        out.message = HotkeysCall{};
    } else if (is<RecordHotkeyCall>(call)) {
        RecordHotkeyCall m;
        const Value* id = args.find(RecordHotkeyCall::kId);
        // The pointer and type tests must come before asInt32(). With three shortcuts, ids 1 to 3
        // are taken over, while 0, 4 or -1 leaves m.id at 1.
        if (id && id->isInt32() && id->asInt32() >= 1 && static_cast<size_t>(id->asInt32()) <= kHotkeyCount)
            m.id = id->asInt32();
        out.message = m;
    } else if (is<CancelRecordCall>(call)) {
        out.message = CancelRecordCall{};
    } else if (is<ResetHotkeysCall>(call)) {
        out.message = ResetHotkeysCall{};
    } else if (is<SetLangCall>(call)) {
        SetLangCall m;
        const Value* lang = args.find(SetLangCall::kLang);
        // An empty string counts as missing, so "ko" stays.
        if (lang && lang->isString() && !lang->asString().empty()) m.lang = lang->asString();
        out.message = std::move(m);
    } else if (is<PartialTranslationCall>(call)) {
        PartialTranslationCall m;
        const Value* request = args.find(PartialTranslationCall::kRequest);
        const Value* text = args.find(PartialTranslationCall::kText);
        // Both members are taken or neither: a valid request number with a missing text must not
        // look like a usable call.
        if (request && request->isInt32() && text && text->isString()) {
            m.request = request->asInt32();
            m.text = text->asString();
        }
        out.message = std::move(m);
    }
    return out;
}

// The generic lambda at the end catches the messages without arguments, because overload
// resolution prefers an exact non-template match. A new message that carries arguments needs its
// own lambda here; without one it still compiles but is sent with a null argument.
MethodCall encodeDesktopCall(const DesktopCall& message) {
    return std::visit(Overloaded{
                          [](const RecordHotkeyCall& m) {
                              return MethodCall{m.kMethod, Map{{RecordHotkeyCall::kId, Value(m.id)}}};
                          },
                          [](const SetLangCall& m) {
                              return MethodCall{m.kMethod, Map{{SetLangCall::kLang, Value(m.lang)}}};
                          },
                          [](const PartialTranslationCall& m) {
                              return MethodCall{
                                  m.kMethod,
                                  Map{{PartialTranslationCall::kRequest, Value(m.request.value_or(0))},
                                      {PartialTranslationCall::kText, Value(m.text)}}};
                          },
                          [](const auto& m) {
                              return MethodCall{m.kMethod, Value()};
                          },
                      },
                      message);
}

Value encodeShortcutList(const ShortcutList& list) {
    List out;
    for (const auto& names : list) {
        List inner;
        for (const std::string& name : names) inner.emplace_back(name);
        out.emplace_back(std::move(inner));
    }
    return Value(std::move(out));
}

std::optional<ShortcutList> decodeShortcutList(const Value& answer, std::string* error) {
    // Stores the reason only if the caller passed a string for it. On success the string is left
    // untouched, so callers should test the result and not the text.
    auto fail = [error](const char* reason) -> std::optional<ShortcutList> {
        if (error) *error = reason;
        return std::nullopt;
    };
    ShortcutList out;
    if (answer.isNull()) return out;
    if (!answer.isList()) return fail("shortcut list expected");
    // One bad element discards the names gathered so far. Empty inner lists pass, and the number
    // of shortcuts is not compared with kHotkeyCount.
    for (const Value& element : answer.asList()) {
        if (!element.isList()) return fail("shortcut list: element is not a list");
        std::vector<std::string> names;
        for (const Value& item : element.asList()) {
            if (!item.isString()) return fail("shortcut list: item is not a string");
            names.push_back(item.asString());
        }
        out.push_back(std::move(names));
    }
    return out;
}

// Callers must look at the value as well as at its presence: an answer of false is a filled
// optional and tests true in a plain if.
std::optional<bool> decodeTrusted(const Value& answer) {
    if (answer.isNull()) return false;
    if (!answer.isBool()) return std::nullopt;
    return answer.asBool();
}

}  // namespace quillara::channels
