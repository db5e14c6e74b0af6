// `quillara-cli languages`: the language codes the other commands accept, with their English names.
#include <cstdio>
#include <string>

#include "app/languages.h"
#include "engine/text/text.h"
#include "tools/cli/command.h"

namespace quillara::cli {

namespace {

// Prints the codes of langCodes as a table on standard output, one line a code, and refuses an
// argument other than a leading help flag with status 2.
constexpr const char* kUsage =
    "usage: quillara-cli languages\n"
    "Lists the language codes (code, then English name). Codes are accepted in any letter case;\n"
    "zh, zh-TW (or zh-Hant, zh-HK), iw, in and fil also name zh-hans, zh-hant, he, id and tl.\n";

int runLanguages(const std::vector<std::string>& args) {
    if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!args.empty()) {
        std::fprintf(stderr, "quillara-cli languages: unexpected argument '%s'\n%s", args[0].c_str(), kUsage);
        return 2;
    }
    for (const auto& code : langCodes()) {
        // A code that langByCode does not find still gets its line, with an empty name. %-8s pads
        // short codes so that the names line up: `he` gets six spaces before the separating one.
        const Lang* lang = langByCode(code);
        std::printf("%-8s %s\n", text::toUtf8(code).c_str(),
                    lang ? text::toUtf8(lang->englishName).c_str() : "");
    }
    return 0;
}

const Command kLanguages{"languages", "list the language codes and their English names", runLanguages};

}  // namespace

}  // namespace quillara::cli
