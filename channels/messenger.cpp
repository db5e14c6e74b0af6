// The in-process messenger and the manual executor.
//
// Every call and every reply travels as bytes: it is encoded on the sending side, posted to the
// receiving side's executor and decoded there. Nothing the sender holds is reachable from the
// receiver, and nothing is ever delivered inside invoke() or inside a responder call.
#include "channels/channels.h"

#include <atomic>
#include <exception>

namespace quillara::channels {

namespace {

// One installation of a handler. A call holds it weakly from invoke() to its delivery: a handler
// removed or replaced meanwhile answers the call "not implemented" rather than a handler the
// caller never addressed.
struct Installation {
    MethodHandler handler;
    Executor* receiver;
};

// Sends the encoded reply to the caller's executor, where it is decoded and handed to onReply.
void deliverReply(std::string bytes, std::shared_ptr<ReplyHandler> onReply, Executor* caller) {
    caller->post([bytes = std::move(bytes), onReply = std::move(onReply)] {
        std::string reason;
        std::optional<Reply> reply = decodeReply(bytes, &reason);
        if (!reply) reply = Reply::error("decode", "reply could not be decoded: " + reason);
        if (*onReply) (*onReply)(*reply);
    });
}

}  // namespace

struct Messenger::State {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Installation>> handlers;
};

Messenger::Messenger() : m_state(std::make_shared<State>()) {}
Messenger::~Messenger() = default;

void Messenger::setHandler(const std::string& channel, MethodHandler handler, Executor* receiver) {
    std::lock_guard lock(m_state->mutex);
    if (!handler) {
        m_state->handlers.erase(channel);
        return;
    }
    m_state->handlers[channel] = std::make_shared<Installation>(Installation{std::move(handler), receiver});
}

void Messenger::invoke(const std::string& channel, MethodCall call, ReplyHandler onReply, Executor* caller) {
    auto replyHandler = std::make_shared<ReplyHandler>(std::move(onReply));
    std::shared_ptr<Installation> installation;
    {
        std::lock_guard lock(m_state->mutex);
        auto it = m_state->handlers.find(channel);
        if (it != m_state->handlers.end()) installation = it->second;
    }
    if (!installation) {
        deliverReply(encodeReply(Reply::notImplemented()), std::move(replyHandler), caller);
        return;
    }

    std::weak_ptr<Installation> weak = installation;
    installation->receiver->post([weak, bytes = encodeCall(call), replyHandler, caller] {
        // The responder answers at most once; later calls (or a throw after answering) are ignored.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        Responder respond = [answered, replyHandler, caller](Reply reply) {
            if (answered->exchange(true)) return;
            deliverReply(encodeReply(reply), replyHandler, caller);
        };

        std::shared_ptr<Installation> target = weak.lock();
        if (!target) {
            respond(Reply::notImplemented());
            return;
        }
        std::string reason;
        std::optional<MethodCall> decoded = decodeCall(bytes, &reason);
        if (!decoded) {
            respond(Reply::error("decode", "call could not be decoded: " + reason));
            return;
        }
        try {
            target->handler(*decoded, respond);
        } catch (const std::exception& e) {
            respond(Reply::error("exception", e.what()));
        } catch (...) {
            respond(Reply::error("exception", "unknown exception"));
        }
    });
}

void ManualExecutor::post(std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
}

int ManualExecutor::runPending() {
    int ran = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_tasks.empty()) return ran;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
        ++ran;
    }
}

}  // namespace quillara::channels
