// quillara-cli's console on a POSIX system (console.h).
#include "console.h"

#include <fcntl.h>
#include <unistd.h>

namespace quillara::cli {

// Wraps the POSIX calls on descriptors 0 to 2, and main hands its arguments to run unchanged, the
// program's name included.
bool isTerminal(int fd) {
    return isatty(fd) != 0;
}

long readInput(char* buffer, unsigned size) {
    return long(read(0, buffer, size));
}

int muteStderr() {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0) return -1;
    const int saved = dup(2);
    // Redirects only once the copy exists: a failed dup leaves standard error as it was.
    if (saved >= 0) dup2(null, 2);
    close(null);
    return saved;
}

void restoreStderr(int saved) {
    if (saved < 0) return;
    dup2(saved, 2);
    close(saved);
}

}  // namespace quillara::cli

int main(int argc, char** argv) {
    return quillara::cli::run(std::vector<std::string>(argv, argv + argc));
}
