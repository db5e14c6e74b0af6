/*
 * Runs the inference library's header check on a model file first and then, if that finds nothing,
 * compares the exact size in bytes.
 */
#include "app/modelfilecheck.h"

#include <QFileInfo>

#include <filesystem>
#include <string>

#include "inference/modelcheck.h"

namespace quillara {

QString plamoModelFileProblem(const QString& path, qint64 expectedBytes) {
    const std::string problem = lexcore::modelFileProblem(std::filesystem::path(path.toStdU16String()));
    if (!problem.empty()) return QString::fromStdString(problem);
    // Without a positive expected size, or for a path that is no regular file, there is nothing to
    // compare.
    if (expectedBytes <= 0 || !QFileInfo(path).isFile()) return {};
    const qint64 size = QFileInfo(path).size();
    if (size != expectedBytes)
        return QStringLiteral("it is not the expected size for the built-in model (%1 bytes instead of %2)")
            .arg(size)
            .arg(expectedBytes);
    return {};
}

}  // namespace quillara
