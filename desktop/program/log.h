// The program's diagnostic log: one line per call, "YYYY-MM-DD HH:MM:SS message\r\n" in local time,
// in $XDG_STATE_HOME/Quillara/Quillara.log (~/.local/state/Quillara when unset; on Windows
// %LOCALAPPDATA%\Quillara\Quillara.log). A file above 1 MiB is deleted before the next line, so the
// log stays small. It never holds the user's text: callers log lengths, codes and states only.
#pragma once

#include <QString>

namespace quillara {

inline constexpr qint64 kLogLimit = 1048576;

// The log file's path; empty when no folder can be named.
QString logFile();
// Appends one line; never fails visibly (a line that cannot be written is lost).
void writeLog(const QString& message);

}  // namespace quillara
