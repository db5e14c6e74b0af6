// quillara-cli: translate text, run single text steps, manage the model file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"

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

}  // namespace quillara::cli

namespace {
void usage(std::FILE* out) {
    std::fprintf(out, "usage: quillara-cli <command> [arguments]\n\ncommands:\n");
    for (const auto* c : quillara::cli::commands()) std::fprintf(out, "  %-10s %s\n", c->name, c->summary);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "-h" || name == "--help" || name == "help") {
        usage(stdout);
        return 0;
    }
    for (const auto* c : quillara::cli::commands()) {
        if (name == c->name) return c->run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "quillara-cli: unknown command '%s'\n", name.c_str());
    usage(stderr);
    return 2;
}
