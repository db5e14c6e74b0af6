/*
 * Takes and drops the file lock with flock on POSIX systems, keeping the open descriptor for as
 * long as the lock is held.
 */
#include "app/filelock.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quillara {

FileLock::Result FileLock::acquire(const QString& path, QString* error) {
    if (held()) return Result::locked;
    // O_CLOEXEC keeps programs started from this process from inheriting the descriptor, which
    // would hold the lock on after release().
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = QStringLiteral("cannot open the lock file %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return Result::failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close(), which may overwrite errno.
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK) return Result::busy;
        *error = QStringLiteral("cannot lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)));
        return Result::failed;
    }
    m_handle = fd;
    return Result::locked;
}

void FileLock::release() {
    if (!held()) return;
    ::close(int(m_handle));  // closing the descriptor releases its lock
    // Makes a second release(), such as the destructor's, do nothing.
    m_handle = -1;
}

}  // namespace quillara
