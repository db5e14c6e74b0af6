// quillara-cli's console on Windows (console.h).
#include "console.h"

#include <fcntl.h>
#include <io.h>  // MinGW declares _isatty, _dup, _dup2, _open and _close here

#include "text/text.h"

namespace quillara::cli {

bool isTerminal(int fd) {
    return _isatty(fd) != 0;
}

long readInput(char* buffer, unsigned size) {
    return _read(0, buffer, size);
}

int muteStderr() {
    const int null = _open("NUL", O_WRONLY);
    if (null < 0) return -1;
    const int saved = _dup(2);
    if (saved >= 0) _dup2(null, 2);
    _close(null);
    return saved;
}

void restoreStderr(int saved) {
    if (saved < 0) return;
    _dup2(saved, 2);
    _close(saved);
}

}  // namespace quillara::cli

// Windows hands a narrow main() its arguments in the ANSI code page, which loses Korean and
// Japanese text; the wide entry point (linked with -municode) gets them whole and passes them on as
// UTF-8 like everywhere else. Output is UTF-8 too, so the console is switched to it.
extern "C" __declspec(dllimport) int __stdcall SetConsoleOutputCP(unsigned int codePage);

int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(65001);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(quillara::text::toUtf8(reinterpret_cast<const char16_t*>(argv[i])));
    return quillara::cli::run(args);
}
