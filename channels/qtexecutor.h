// An executor that runs its tasks on the thread of a QObject, through that thread's event loop.
// Used by the program for the UI thread's end of the channels.
#pragma once

#include "channels/channels.h"

class QObject;

namespace quillara::channels {

class QtExecutor : public Executor {
public:
    // `context` must outlive the executor; tasks still queued when it is destroyed are dropped.
    explicit QtExecutor(QObject* context) : m_context(context) {}
    // Queues the task on the context's thread (a queued invocation: never run inside post()).
    void post(std::function<void()> task) override;

private:
    QObject* m_context;
};

}  // namespace quillara::channels
