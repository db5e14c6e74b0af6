/*
 * Guards a path with an exclusive lock tied to an open handle: acquire() keeps the handle in
 * m_handle, and release() closes it and sets the field back to -1.
 */
#include "app/filelock.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace quillara {

FileLock::Result FileLock::acquire(const QString& path, QString* error) {
    if (held()) return Result::locked;
    // Full sharing lets a second process open the same file, so a clash shows up at LockFileEx as
    // busy and not here as failed.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = QStringLiteral("cannot open the lock file %1").arg(path);
        return Result::failed;
    }
    OVERLAPPED at = {};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        // Read before CloseHandle, which may overwrite the thread's last error.
        const DWORD code = GetLastError();
        CloseHandle(h);
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return Result::busy;
        *error = QStringLiteral("cannot lock %1").arg(path);
        return Result::failed;
    }
    m_handle = reinterpret_cast<qintptr>(h);
    return Result::locked;
}

void FileLock::release() {
    if (!held()) return;
    CloseHandle(reinterpret_cast<HANDLE>(m_handle));  // closing the handle releases its lock
    m_handle = -1;
}

}  // namespace quillara
