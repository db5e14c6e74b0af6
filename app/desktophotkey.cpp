#include "app/desktophotkey.h"

#include "text/text.h"

namespace quillara {

using channels::Reply;
using channels::Value;

DesktopHotkey::DesktopHotkey(channels::Messenger& messenger, channels::Executor* executor)
    : m_channel(messenger, kChannel, executor) {}

template <typename T>
void DesktopHotkey::call(const char* method, Value argument, Done<T> done,
                         std::function<T(const Value&)> convert) {
    m_channel.invokeMethod(method, std::move(argument),
                           [done = std::move(done), convert = std::move(convert)](const Reply& reply) {
                               HotkeyReply<T> out;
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
                               if (done) done(std::move(out));
                           });
}

HotkeyNames DesktopHotkey::toHotkeyNames(const Value& answer) {
    HotkeyNames out;
    if (answer.isNull()) return out;
    if (!answer.isList()) throw HotkeyTypeError("shortcut list expected");
    for (const Value& element : answer.asList()) {
        if (!element.isList()) throw HotkeyTypeError("shortcut list: element is not a list");
        std::vector<std::u16string> names;
        for (const Value& item : element.asList()) {
            if (!item.isString()) throw HotkeyTypeError("shortcut list: item is not a string");
            names.push_back(text::fromUtf8(item.asString()));
        }
        out.push_back(std::move(names));
    }
    return out;
}

namespace {

DesktopHotkey::Nothing ignore(const Value&) {
    return {};
}

}  // namespace

void DesktopHotkey::trusted(Done<bool> done) {
    call<bool>("axTrusted", Value(), std::move(done), [](const Value& v) {
        if (v.isNull()) return false;
        if (!v.isBool()) throw HotkeyTypeError("axTrusted: bool expected");
        return v.asBool();
    });
}

void DesktopHotkey::ask(Done<Nothing> done) {
    call<Nothing>("askAx", Value(), std::move(done), ignore);
}

void DesktopHotkey::keys(Done<HotkeyNames> done) {
    call<HotkeyNames>("hotkeys", Value(), std::move(done), toHotkeyNames);
}

void DesktopHotkey::record(int32_t id, Done<HotkeyNames> done) {
    call<HotkeyNames>("recordHotkey", Value(channels::Map{{"id", Value(id)}}), std::move(done),
                      toHotkeyNames);
}

void DesktopHotkey::cancel(Done<Nothing> done) {
    call<Nothing>("cancelRecord", Value(), std::move(done), ignore);
}

void DesktopHotkey::reset(Done<HotkeyNames> done) {
    call<HotkeyNames>("resetHotkeys", Value(), std::move(done), toHotkeyNames);
}

void DesktopHotkey::setLang(const std::u16string& lang, Done<Nothing> done) {
    call<Nothing>("setLang", Value(channels::Map{{"lang", Value(text::toUtf8(lang))}}), std::move(done),
                  ignore);
}

}  // namespace quillara
