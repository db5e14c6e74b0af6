// The engine's view of Windows (system.h).
#include "plamo/system.h"

#include <QDir>

namespace quillara::system {

std::tm localTime(std::time_t t) {
    std::tm local{};
    localtime_s(&local, &t);
    return local;
}

QString sharedLibraryFile(const QString& dir, const QString& name) {
    return QDir(dir).filePath(name + QStringLiteral(".dll"));
}

}  // namespace quillara::system
