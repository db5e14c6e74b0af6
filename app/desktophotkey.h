// DesktopHotkey: the application logic's client of the desktop program's `vesk/desktop` channel —
// the global shortcuts, the desktop program's display language and the accessibility permission.
//
// Every operation is asynchronous and never blocks: it sends its call and returns at once; the
// outcome reaches the given callback later, on the executor the client was made with (the
// application's main thread). A wrong answer type is raised to the caller as a HotkeyTypeError in
// the outcome, an error reply or a method the desktop program does not implement as a
// DesktopCallError.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "channels/channels.h"
#include "channels/desktopchannel.h"

namespace quillara {

// The outcome of one DesktopHotkey operation: a value, or the error raised for it.
template <typename T>
struct HotkeyReply {
    std::optional<T> value;
    std::exception_ptr error;
    bool ok() const { return value.has_value(); }
};

// The answer does not have the shape the operation expects (e.g. a list item that is not a string).
class HotkeyTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The desktop program answered with an error (its code and message), or with "not implemented"
// (code "not_implemented").
class DesktopCallError : public std::runtime_error {
public:
    DesktopCallError(std::string code, const std::string& message)
        : std::runtime_error(message.empty() ? code : code + ": " + message), m_code(std::move(code)) {}
    const std::string& code() const { return m_code; }

private:
    std::string m_code;
};

// One list per shortcut (shortcut 1 first): "Ctrl", "Alt", "Shift", "Win" as used, then the key name.
using HotkeyNames = std::vector<std::vector<std::u16string>>;

class DesktopHotkey {
public:
    template <typename T>
    using Done = std::function<void(HotkeyReply<T>)>;
    // Operations that answer nothing complete with an empty value.
    using Nothing = std::monostate;

    // Calls go over `messenger`; outcomes are delivered on `executor`, which must outlive the client.
    DesktopHotkey(channels::Messenger& messenger, channels::Executor* executor);

    // Whether the desktop program has the accessibility permission; a null answer counts as false.
    void trusted(Done<bool> done);
    // Asks the desktop program to request the permission.
    void ask(Done<Nothing> done = {});
    // The current shortcuts.
    void keys(Done<HotkeyNames> done);
    // Starts recording shortcut `id` (2 or 3: that shortcut, anything else shortcut 1); completes when the
    // recording ends, with the shortcuts then in force.
    void record(int32_t id, Done<HotkeyNames> done);
    // Ends a running recording (which completes the pending `record`).
    void cancel(Done<Nothing> done = {});
    // Puts every shortcut back to its default; completes with the shortcuts after the reset.
    void reset(Done<HotkeyNames> done);
    // Tells the desktop program the user's language ("ko", "ja"; anything else gives English).
    void setLang(const std::u16string& lang, Done<Nothing> done = {});

    // The conversion `keys`, `record` and `reset` apply to a successful answer: null gives an empty
    // list; every element must be a list of strings, else HotkeyTypeError is thrown.
    static HotkeyNames toHotkeyNames(const channels::Value& answer);

private:
    template <typename T>
    void call(const channels::DesktopCall& message, Done<T> done,
              std::function<T(const channels::Value&)> convert);

    channels::MethodChannel m_channel;
};

}  // namespace quillara
