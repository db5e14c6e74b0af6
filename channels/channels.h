// Named method channels: the only meeting point of the application logic and the desktop agent.
// A call is a method name plus one argument value; a reply is success (a value), an error (code,
// message) or "not implemented". Values cross as copies through a small binary codec, so the two
// ends behave as if they lived in two processes. Plain C++: no Qt, no OS headers.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillara::channels {

class Value;
using List = std::vector<Value>;
using Map = std::map<std::string, Value>;

// null, bool, int32, int64, UTF-8 string, list, string-keyed map.
class Value {
public:
    using Storage = std::variant<std::monostate, bool, int32_t, int64_t, std::string, List, Map>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_v(b) {}
    Value(int32_t i) : m_v(i) {}
    Value(int64_t i) : m_v(i) {}
    Value(const char* s) : m_v(std::string(s)) {}
    Value(std::string s) : m_v(std::move(s)) {}
    Value(List l) : m_v(std::move(l)) {}
    Value(Map m) : m_v(std::move(m)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_v); }
    bool isBool() const { return std::holds_alternative<bool>(m_v); }
    bool isInt32() const { return std::holds_alternative<int32_t>(m_v); }
    bool isInt64() const { return std::holds_alternative<int64_t>(m_v); }
    bool isString() const { return std::holds_alternative<std::string>(m_v); }
    bool isList() const { return std::holds_alternative<List>(m_v); }
    bool isMap() const { return std::holds_alternative<Map>(m_v); }

    // Accessors: undefined unless the matching is*() is true.
    bool asBool() const { return std::get<bool>(m_v); }
    int32_t asInt32() const { return std::get<int32_t>(m_v); }
    int64_t asInt64() const { return std::get<int64_t>(m_v); }
    const std::string& asString() const { return std::get<std::string>(m_v); }
    const List& asList() const { return std::get<List>(m_v); }
    const Map& asMap() const { return std::get<Map>(m_v); }

    // Map lookup: the member's value, or nullptr when this is not a map or has no such key.
    const Value* find(const std::string& key) const;

    const Storage& storage() const { return m_v; }
    friend bool operator==(const Value& a, const Value& b) { return a.m_v == b.m_v; }

private:
    Storage m_v;
};

struct MethodCall {
    std::string method;
    Value argument;
};

struct Reply {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    Value value;          // Success only
    std::string code;     // Error only
    std::string message;  // Error only

    static Reply success(Value v) { return {Kind::Success, std::move(v), {}, {}}; }
    static Reply error(std::string code, std::string message) {
        return {Kind::Error, {}, std::move(code), std::move(message)};
    }
    static Reply notImplemented() { return {}; }
};

// What a channel's decoder makes of one call: the channel's message with its arguments read, or
// the reply that refuses the call ("not implemented" for a method the channel does not have, an
// error for arguments the method cannot work with).
template <typename Message>
struct Decoded {
    std::optional<Message> message;
    Reply refusal = Reply::notImplemented();  // when there is no message
};

// Visits a message variant with one lambda per message type.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Codec. Decoders never throw and never crash: malformed, truncated, over-deep (more than
// kMaxDepth nested lists/maps) or over-long input gives std::nullopt and, when `error` is given,
// a short reason.
constexpr int kMaxDepth = 64;
constexpr size_t kMaxEncodedSize = 64u << 20;

std::string encodeValue(const Value& v);
std::optional<Value> decodeValue(std::string_view bytes, std::string* error = nullptr);
std::string encodeCall(const MethodCall& call);
std::optional<MethodCall> decodeCall(std::string_view bytes, std::string* error = nullptr);
std::string encodeReply(const Reply& reply);
std::optional<Reply> decodeReply(std::string_view bytes, std::string* error = nullptr);

// A thread's task queue. post() may be called from any thread; the task runs later on the
// executor's own thread, never inside post().
class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(std::function<void()> task) = 0;
};

// Answers one call. Call it exactly once, on any thread; the reply is delivered on the caller's
// executor. Dropping it unanswered (destroying every copy) is allowed: the caller then never hears.
using Responder = std::function<void(Reply)>;
using MethodHandler = std::function<void(const MethodCall&, Responder)>;
using ReplyHandler = std::function<void(const Reply&)>;

// In-process messenger. Calls and replies are encoded, posted to the receiving side's executor
// and decoded there: never delivered re-entrantly inside invoke() or inside a responder call.
// A call on a channel without a handler is answered "not implemented". A call or reply that the
// receiving side cannot decode (a string that is not UTF-8, nesting deeper than kMaxDepth, more
// than kMaxEncodedSize bytes) reaches the caller as the error code "decode"; a handler that throws
// before answering answers the error code "exception" with the exception's text. A responder
// called more than once sends only the first reply.
class Messenger {
public:
    Messenger();
    ~Messenger();
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;

    // Installs (or, with an empty handler, removes) the handler of `channel`; calls run on
    // `receiver`, which must outlive the handler's installation.
    void setHandler(const std::string& channel, MethodHandler handler, Executor* receiver);

    // Sends a call; `onReply` runs once on `caller` when the reply arrives.
    void invoke(const std::string& channel, MethodCall call, ReplyHandler onReply, Executor* caller);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// One named channel over a messenger: the convenience both ends use.
class MethodChannel {
public:
    MethodChannel(Messenger& messenger, std::string name, Executor* executor)
        : m_messenger(messenger), m_name(std::move(name)), m_executor(executor) {}
    // Removes the handler this channel installed; a channel that only calls leaves the other end's
    // handler in place.
    ~MethodChannel() {
        if (m_installed) m_messenger.setHandler(m_name, {}, m_executor);
    }

    const std::string& name() const { return m_name; }
    void setMethodCallHandler(MethodHandler handler) {
        m_installed = static_cast<bool>(handler);
        m_messenger.setHandler(m_name, std::move(handler), m_executor);
    }
    void invokeMethod(std::string method, Value argument, ReplyHandler onReply) {
        m_messenger.invoke(m_name, {std::move(method), std::move(argument)}, std::move(onReply), m_executor);
    }

private:
    Messenger& m_messenger;
    std::string m_name;
    Executor* m_executor;
    bool m_installed = false;
};

// An executor for tests and tools: tasks wait in a queue until runPending() is called on the
// thread that owns it.
class ManualExecutor : public Executor {
public:
    void post(std::function<void()> task) override;
    // Runs queued tasks (including ones they post) until the queue is empty; returns how many ran.
    int runPending();

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
};

}  // namespace quillara::channels
