// `quillara-cli ocr`: the text in a picture file, as the desktop program recognises a screen region.
#include <cstdio>
#include <string>

#include "app/systemlang.h"
#include "engine/text/text.h"
#include "ocr/screentext.h"
#include "tools/cli/command.h"

namespace quillara::cli {

namespace {

// Turns the command's arguments into one recognition call, then maps the outcome to standard
// output or standard error and an exit status. The argument loop stops at the first problem, so
// the recogniser is created only once a file name is known and each language code has been
// converted. Recognised text is the only result sent to standard output; problems go to standard
// error, so a caller can pipe the text. A bad picture shares its exit status with bad usage.
constexpr int kExitUsage = 2;
constexpr int kExitNoModel = 3;
constexpr int kExitFailed = 4;

constexpr const char* kUsage =
    "usage: quillara-cli ocr [--lang LANG[,LANG...]] FILE\n"
    "Prints the text recognised in the picture FILE (PNG, JPEG, BMP, TIFF, ...): lines that wrap\n"
    "within a paragraph are joined, separate lines stay separate. A picture without text prints\n"
    "nothing.\n"
    "\n"
    "options:\n"
    "  --lang LANGS  the languages to recognise, codes of `quillara-cli languages` separated by\n"
    "                commas, the likeliest first (default: ko,ja); Japanese covers horizontal\n"
    "                and vertical text\n"
    "  -h, --help    show this help\n"
    "\n"
    "The models are Tesseract's (Debian's tesseract-ocr-* packages; TESSDATA_PREFIX names another\n"
    "folder of .traineddata files).\n"
    "\n"
    "exit status: 0 recognised (also when there was no text); 1 the output could not be written;\n"
    "2 bad usage, or FILE is missing, not a picture or too large; 3 a language's model is not\n"
    "installed; 4 the recognition failed.\n";

int usage(const std::string& problem) {
    std::fprintf(stderr, "quillara-cli ocr: %s\n%s", problem.c_str(), kUsage);
    return kExitUsage;
}

int runOcr(const std::vector<std::string>& args) {
    std::vector<std::string> languages;
    std::string file;
    bool haveFile = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--lang") {
            if (i + 1 >= args.size()) return usage("--lang needs a value (language codes)");
            // A repeated --lang replaces the earlier list instead of adding to it.
            languages.clear();
            const std::string list = args[++i];
            std::size_t start = 0;
            // The bound is <= so that the empty item after a trailing comma is looked up too, not
            // silently dropped. For "ko,ja" (size 5) the items start at 0 and 3, and start = 6
            // ends the loop.
            while (start <= list.size()) {
                // Without another comma find returns npos; min turns that into the end of the
                // list, which keeps comma + 1 from wrapping round to 0.
                const std::size_t comma = std::min(list.find(',', start), list.size());
                const std::string item = list.substr(start, comma - start);
                const auto code = langFromUserCode(item);
                if (!code)
                    return usage("unknown language code '" + item + "' (see `quillara-cli languages`)");
                languages.push_back(text::toUtf8(*code));
                start = comma + 1;
            }
        } else if (a.size() > 1 && a[0] == '-' && a != "--") {
            return usage("unknown option " + a);
        } else {
            if (a == "--") {
                // A "--" at the very end names no file, so the check after the loop decides.
                if (i + 1 >= args.size()) break;
                ++i;
            }
            if (haveFile) return usage("one picture file at a time");
            // Read through args[i], because after "--" the index has moved on while a still refers
            // to the "--" itself.
            file = args[i];
            haveFile = true;
        }
    }
    if (!haveFile) return usage("no picture file given");

    ocr::ScreenText recogniser;
    // Without --lang the list is passed on empty; no default is filled in here.
    const ocr::Result result = recogniser.recognizeFile(file, languages);
    switch (result.status) {
        case ocr::Status::Ok:
            // Empty text prints not even a line break, and still counts as success.
            if (!result.text.empty()) std::printf("%s\n", result.text.c_str());
            return 0;
        case ocr::Status::BadImage:
            std::fprintf(stderr, "quillara-cli ocr: %s\n", result.problem.c_str());
            return kExitUsage;
        case ocr::Status::NoModel:
            std::fprintf(stderr, "quillara-cli ocr: %s\n", result.problem.c_str());
            return kExitNoModel;
        case ocr::Status::Failed:
            break;
    }
    std::fprintf(stderr, "quillara-cli ocr: %s\n", result.problem.c_str());
    return kExitFailed;
}

const Command kOcr{"ocr", "print the text recognised in a picture file", runOcr};

}  // namespace

}  // namespace quillara::cli
