// An exclusive lock on a file that other processes see: one download of the model file at a time,
// across every process of the user. The file stays on disk (empty); the lock goes with the handle,
// so the OS drops it when the holder ends in any way, a crash included. The build picks the OS
// side: filelock_posix.cpp (flock) or filelock_win32.cpp (LockFileEx).
#pragma once

#include <QString>
#include <QtGlobal>

namespace quillara {

class FileLock {
public:
    enum class Result {
        locked,  // this object holds the lock
        busy,    // another holder (this or another process) has it
        failed,  // the file cannot be opened or locked; the error says why
    };

    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens `path` (creating it) and takes its lock without waiting. On `failed`, `*error` holds a
    // description naming the file. A lock already held by this object is kept and reported as
    // `locked`.
    Result acquire(const QString& path, QString* error);
    // Lets the lock go (closing the handle releases it). Nothing happens when none is held.
    void release();
    bool held() const { return m_handle != -1; }

private:
    qintptr m_handle = -1;  // descriptor (POSIX) or HANDLE (Windows) of the open lock file
};

}  // namespace quillara
