// The console quillara-cli runs in: its entry point and the few descriptor calls the commands
// make. console_posix.cpp and console_win32.cpp hold the two versions; the build compiles one.
#pragma once

#include <string>
#include <vector>

namespace quillara::cli {

// Runs quillara-cli with its arguments (UTF-8, the program's name first) and returns the exit
// status. Defined in main.cpp; the system's entry point (main, or wmain on Windows) calls it.
int run(const std::vector<std::string>& args);

// Whether the descriptor `fd` (0 standard input, 1 output, 2 error) is a terminal.
bool isTerminal(int fd);

// Reads at most `size` bytes of standard input into `buffer`, waiting for some (unbuffered, so a
// line is handled as soon as it arrives). Returns the count, 0 at the end of the input, or -1 on
// an error (errno says which; EINTR when a signal came first).
long readInput(char* buffer, unsigned size);

// Points standard error (descriptor 2) at the null device. Returns a copy of the previous
// descriptor for restoreStderr, or -1 when it could not be redirected (nothing then changed).
int muteStderr();
// Puts back the standard error muteStderr saved in `saved` and closes that copy; nothing for -1.
void restoreStderr(int saved);

}  // namespace quillara::cli
