/*
 * Sends requests to the desktop program over a method channel and turns what comes back into typed
 * outcomes. The public operations differ just in the message they send and the conversion they
 * pass; call() does the rest, so a wrong answer type, an error reply and an unimplemented method
 * all arrive in the callback as an exception pointer and are not thrown at the caller.
 */
#include "app/desktophotkey.h"

#include "text/text.h"

namespace quillara {

using channels::Reply;
using channels::Value;

DesktopHotkey::DesktopHotkey(channels::Messenger& messenger, channels::Executor* executor)
    : m_channel(messenger, channels::kDesktopChannel, executor) {}

// The reply handler owns the callback and the conversion and does not capture this.
template <typename T>
void DesktopHotkey::call(const channels::DesktopCall& message, Done<T> done,
                         std::function<T(const Value&)> convert) {
    channels::MethodCall call = channels::encodeDesktopCall(message);
    m_channel.invokeMethod(std::move(call.method), std::move(call.argument),
                           [done = std::move(done), convert = std::move(convert)](const Reply& reply) {
                               HotkeyReply<T> out;
                               // Error replies are thrown here just to be caught below, which
                               // gives them and exceptions from convert one path into out.error.
                               try {
                                   switch (reply.kind) {
                                       case Reply::Kind::Success:
                                           out.value = convert(reply.value);
                                           break;
                                       case Reply::Kind::Error:
                                           throw DesktopCallError(reply.code, reply.message);
                                       case Reply::Kind::NotImplemented:
                                           throw DesktopCallError("not_implemented", "");
                                   }
                               } catch (...) {
                                   out.value.reset();
                                   out.error = std::current_exception();
                               }
                               // Outside the try block, so an exception from the callback is not
                               // mistaken for a failed reply; an empty callback is allowed.
                               if (done) done(std::move(out));
                           });
}

// Order and grouping are kept: an answer of [Ctrl, A] and [F9] gives two lists in that order.
// Called directly, it throws on a bad answer; through call(), the error ends up in the reply.
HotkeyNames DesktopHotkey::toHotkeyNames(const Value& answer) {
    std::string error;
    const std::optional<channels::ShortcutList> list = channels::decodeShortcutList(answer, &error);
    if (!list) throw HotkeyTypeError(error);
    HotkeyNames out;
    for (const auto& names : *list) {
        std::vector<std::u16string>& converted = out.emplace_back();
        for (const std::string& name : names) converted.push_back(text::fromUtf8(name));
    }
    return out;
}

namespace {

// Whatever a successful reply holds is accepted; the returned monostate still fills value, so ok()
// is true.
DesktopHotkey::Nothing ignore(const Value&) {
    return {};
}

}  // namespace

void DesktopHotkey::trusted(Done<bool> done) {
    call<bool>(channels::AxTrustedCall{}, std::move(done), [](const Value& v) {
        const std::optional<bool> trusted = channels::decodeTrusted(v);
        if (!trusted) throw HotkeyTypeError("axTrusted: bool expected");
        return *trusted;
    });
}

void DesktopHotkey::ask(Done<Nothing> done) {
    call<Nothing>(channels::AskAxCall{}, std::move(done), ignore);
}

void DesktopHotkey::keys(Done<HotkeyNames> done) {
    call<HotkeyNames>(channels::HotkeysCall{}, std::move(done), toHotkeyNames);
}

void DesktopHotkey::record(int32_t id, Done<HotkeyNames> done) {
    call<HotkeyNames>(channels::RecordHotkeyCall{id}, std::move(done), toHotkeyNames);
}

void DesktopHotkey::cancel(Done<Nothing> done) {
    call<Nothing>(channels::CancelRecordCall{}, std::move(done), ignore);
}

void DesktopHotkey::reset(Done<HotkeyNames> done) {
    call<HotkeyNames>(channels::ResetHotkeysCall{}, std::move(done), toHotkeyNames);
}

void DesktopHotkey::setLang(const std::u16string& lang, Done<Nothing> done) {
    call<Nothing>(channels::SetLangCall{text::toUtf8(lang)}, std::move(done), ignore);
}

}  // namespace quillara
