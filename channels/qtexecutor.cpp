/*
 * Wraps a QObject's event loop as an executor; posting from the object's own thread queues too.
 */
#include "channels/qtexecutor.h"

#include <QMetaObject>
#include <QObject>

namespace quillara::channels {

void QtExecutor::post(std::function<void()> task) {
    QMetaObject::invokeMethod(m_context, std::move(task), Qt::QueuedConnection);
}

}  // namespace quillara::channels
