// The engine's view of a POSIX system (system.h).
#include "plamo/system.h"

#include <QDir>

namespace quillara::system {

std::tm localTime(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

QString sharedLibraryFile(const QString& dir, const QString& name) {
    return QDir(dir).filePath(QStringLiteral("lib") + name + QStringLiteral(".so"));
}

}  // namespace quillara::system
