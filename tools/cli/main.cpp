// quillara-cli: translate text, run single text steps, manage the model file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "engine/text/text.h"
#include "tools/cli/command.h"
#include "tools/cli/console.h"

namespace quillara::cli {

namespace {
std::vector<const Command*>& registry() {
    static std::vector<const Command*> all;
    return all;
}
}  // namespace

Command::Command(const char* name_, const char* summary_, CommandFn run_)
    : name(name_), summary(summary_), run(run_) {
    registry().push_back(this);
}

std::vector<const Command*> commands() {
    auto all = registry();
    std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return std::strcmp(a->name, b->name) < 0; });
    return all;
}

namespace {
int g_outputError = 0;  // errno of the first failed write to standard output
}  // namespace

bool flushResults() {
    errno = 0;
    std::cout.flush();
    const bool ok = std::fflush(stdout) == 0 && !std::cout.fail() && !std::ferror(stdout);
    if (!ok && g_outputError == 0) g_outputError = errno;
    return ok;
}

}  // namespace quillara::cli

namespace {
void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: quillara-cli <command> [arguments]\n"
                 "       quillara-cli --version\n\ncommands:\n");
    for (const auto* c : quillara::cli::commands()) std::fprintf(out, "  %-10s %s\n", c->name, c->summary);
    std::fprintf(out, "\n`quillara-cli <command> --help` describes a command.\n");
}

// Flushes standard output; a write that failed (a full disk, a closed file) is reported on
// standard error, since the command's result would otherwise be lost without a word.
bool flushOutput() {
    if (quillara::cli::flushResults()) return true;
    const int code = quillara::cli::g_outputError;
    std::fprintf(stderr, "quillara-cli: cannot write to standard output: %s\n",
                 code ? std::strerror(code) : "the write failed (no reason given by the system)");
    return false;
}
}  // namespace

namespace quillara::cli {
int run(const std::vector<std::string>& argv) {
    if (argv.size() < 2) {
        usage(stderr);
        return 2;
    }
    const std::string& name = argv[1];
    if (name == "-h" || name == "--help" || name == "help") {
        usage(stdout);
        return flushOutput() ? 0 : 1;
    }
    const bool version = name == "--version" || name == "-V" || (argv.size() == 3 && argv[2] == "--version");
    if (version) {
        std::printf("quillara-cli %s\n", QUILLARA_VERSION);
        return flushOutput() ? 0 : 1;
    }
    for (const auto* c : quillara::cli::commands()) {
        if (name == c->name) {
            const int status = c->run(std::vector<std::string>(argv.begin() + 2, argv.end()));
            return flushOutput() ? status : 1;
        }
    }
    std::fprintf(stderr, "quillara-cli: unknown command '%s'\n", name.c_str());
    usage(stderr);
    return 2;
}
}  // namespace quillara::cli
