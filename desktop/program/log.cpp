/*
 * Works out the log's path and appends to it, opening the file afresh for each line so nothing
 * stays open between calls.
 */
#include "desktop/program/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "desktop/program/programbackend.h"

namespace quillara {

QString logFile() {
    const QString base = userStateFolder();
    if (base.isEmpty()) return {};
    return QDir(base).filePath(QStringLiteral("Quillara/Quillara.log"));
}

void writeLog(const QString& message) {
    const QString path = logFile();
    if (path.isEmpty()) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QFileInfo info(path);
    // Checked before writing: a file of exactly 1048576 bytes still takes a line, one of 1048577
    // is removed and started anew.
    if (info.exists() && info.size() > kLogLimit) QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "));
    file.write((stamp + message + QStringLiteral("\r\n")).toUtf8());
}

}  // namespace quillara
