// Sub-commands of quillara-cli. Each command registers itself from its own source file:
//
//   static const quillara::cli::Command kStep{"step", "run pure text steps over JSON lines", runStep};
#pragma once

#include <string>
#include <vector>

namespace quillara::cli {

// Runs a sub-command. `args` holds the arguments after the command's name (UTF-8, as given).
// Returns the process exit status.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct Command {
    Command(const char* name, const char* summary, CommandFn run);
    const char* name;
    const char* summary;
    CommandFn run;
};

// Every registered command, sorted by name.
std::vector<const Command*> commands();

// Flushes standard output (the C++ stream and stdio's buffer under it). Returns false when a write
// has failed; the system's reason for the first failure is kept for the message the program ends
// with (the streams keep only a failure flag, and errno is gone by then).
bool flushResults();

}  // namespace quillara::cli
