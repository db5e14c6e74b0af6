// The check of a model file before it is handed to the inference library: the one place that says
// what is wrong with a file, used by the download's state holder, the app's start-up and the CLI.
#pragma once

#include <QString>
#include <QtGlobal>

namespace quillara {

// What is wrong with the model file at `path` before it is handed to the inference library, or
// empty when nothing is found: the inference library's own check (not a regular file, a link loop,
// a folder that cannot be searched, empty, unreadable, not GGUF, truncated, not a PLaMo 3 model,
// hyper-parameters or tensor shapes out of range) and, when `expectedBytes` > 0, not that size.
// Reads only the file's header, never blocks on a FIFO or device, and says nothing about a file
// that does not exist (callers report that themselves).
QString plamoModelFileProblem(const QString& path, qint64 expectedBytes = 0);

}  // namespace quillara
