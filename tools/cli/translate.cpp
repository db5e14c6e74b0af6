// `quillara-cli translate`: translates text given as arguments or on standard input.
#include <QCoreApplication>
#include <QLocale>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>  // MinGW declares isatty, dup, dup2, open and close here
constexpr const char* kNullDevice = "NUL";
#else
#include <unistd.h>
constexpr const char* kNullDevice = "/dev/null";
#endif

#include "app/bridge.h"
#include "app/languages.h"
#include "app/plamomodel.h"
#include "app/systemlang.h"
#include "command.h"
#include "plamo/engineservice.h"
#include "text/text.h"

namespace quillara::cli {

namespace {

constexpr const char* kUsage =
    "usage: quillara-cli translate [--from LANG --to LANG | --me LANG --partner LANG [--to LANG]]\n"
    "                              [--batch] [--model FILE] [--verbose] [TEXT...]\n"
    "Translates TEXT (or standard input). Without --from the direction follows the text's script and\n"
    "the pair (--me defaults to the system language). --batch: every input line is one text.\n"
    "--verbose keeps the inference library's diagnostics on standard error.\n";

// Sends standard error to the null device while it lives: llama.cpp writes its diagnostics there
// on every load and generation, which would bury the translation.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        m_saved = dup(2);
        const int null = open(kNullDevice, O_WRONLY);
        if (m_saved >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (m_saved >= 0) {
            dup2(m_saved, 2);
            close(m_saved);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int m_saved = -1;
};

int usage(const std::string& problem) {
    std::cerr << "quillara-cli translate: " << problem << "\n" << kUsage;
    return 2;
}

struct Options {
    std::optional<std::u16string> from, to, me, partner;
    bool batch = false;
    bool verbose = false;
    std::optional<std::string> model;
    std::vector<std::string> words;
};

// Parses the arguments; returns the problem text on bad usage.
std::optional<std::string> parse(const std::vector<std::string>& args, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::optional<std::u16string>& into) -> std::optional<std::string> {
            if (i + 1 >= args.size()) return a + " needs a value";
            into = text::fromUtf8(args[++i]);
            return std::nullopt;
        };
        std::optional<std::string> problem;
        if (a == "--from") {
            problem = value(o.from);
        } else if (a == "--to") {
            problem = value(o.to);
        } else if (a == "--me") {
            problem = value(o.me);
        } else if (a == "--partner") {
            problem = value(o.partner);
        } else if (a == "--batch") {
            o.batch = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--model") {
            if (i + 1 >= args.size()) return std::string("--model needs a file");
            o.model = args[++i];
        } else if (a == "--") {
            o.words.insert(o.words.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return "unknown option " + a;
        } else {
            o.words.push_back(a);
        }
        if (problem) return problem;
    }
    if (o.from && !o.to) return std::string("--from needs --to");
    for (const auto* lang : {&o.from, &o.to, &o.me, &o.partner}) {
        if (*lang && !langByCode(**lang)) return "unknown language code " + text::toUtf8(**lang);
    }
    return std::nullopt;
}

std::vector<std::u16string> inputTexts(const Options& o) {
    std::string all;
    if (!o.words.empty()) {
        for (std::size_t i = 0; i < o.words.size(); ++i)
            all += (i ? (o.batch ? "\n" : " ") : "") + o.words[i];
    } else {
        all.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    std::u16string whole = text::fromUtf8(all);
    if (!o.batch) {
        while (!whole.empty() && (whole.back() == u'\n' || whole.back() == u'\r')) whole.pop_back();
        return {whole};
    }
    std::vector<std::u16string> lines;
    for (auto& line : text::split(whole, u"\n")) {
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        lines.push_back(line);
    }
    if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the final line break
    return lines;
}

std::vector<std::string> preferredLocales() {
    std::vector<std::string> out;
    for (const auto& l : QLocale::system().uiLanguages()) out.push_back(l.toStdString());
    return out;
}

int runTranslate(const std::vector<std::string>& args) {
    Options o;
    if (auto problem = parse(args, o)) return usage(*problem);
    const auto texts = inputTexts(o);
    if (texts.empty() || (texts.size() == 1 && text::trimView(texts[0]).empty()))
        return usage("no text to translate");

    int argc = 1;
    char name[] = "quillara-cli";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    const QString modelPath = o.model ? QString::fromStdString(*o.model) : _modelFile();
    PlamoEngine::Options engineOptions;
    engineOptions.modelFile = [modelPath] { return modelPath.toStdU16String(); };
    PlamoEngine engine(std::move(engineOptions));
    TranslationBridge bridge(engine);
    const std::u16string me = o.me ? *o.me : systemLang(preferredLocales());
    bridge.setPair(me, o.partner ? *o.partner : defaultPartnerLang(me));

    const bool showStatus = isatty(2);
    if (showStatus) std::cerr << "loading model…" << std::flush;
    std::optional<QuietStderr> quiet;
    if (!o.verbose) quiet.emplace();
    auto clearStatus = [&] {
        quiet.reset();
        if (showStatus) std::cerr << "\r\033[K" << std::flush;
    };

    int status = 0;
    auto fail = [&](const std::exception_ptr& error) {
        clearStatus();
        const auto reason = plamoUnavailableReason(error);
        if (reason == "no_model") {
            std::cerr << "quillara-cli: the model file is missing: " << modelPath.toStdString()
                      << "\ndownload it with: quillara-cli model download\n";
            status = 3;
        } else {
            std::cerr << "quillara-cli: translation failed: " << plamoErrorText(error) << "\n";
            status = 4;
        }
        app.exit(status);
    };
    auto print = [&](const std::vector<std::u16string>& out) {
        clearStatus();
        for (const auto& t : out) std::cout << text::toUtf8(t) << "\n";
        std::cout.flush();
        app.exit(0);
    };

    QTimer::singleShot(0, &app, [&] {
        if (o.batch || o.from) {
            const std::u16string target = o.to ? *o.to : bridge.partnerLang();
            std::optional<std::u16string> source = o.from;
            if (!o.to && !source) source = bridge.myLang();
            bridge.translateManyTo(texts, target, source, [&](PlamoReply<std::vector<std::u16string>> r) {
                r.ok() ? print(*r.value) : fail(r.error);
            });
        } else {
            bridge.translateAuto(texts[0], o.to, [&](PlamoReply<std::u16string> r) {
                r.ok() ? print({*r.value}) : fail(r.error);
            });
        }
    });
    return app.exec();
}

const Command kTranslate{"translate", "translate text given as arguments or on standard input", runTranslate};

}  // namespace

}  // namespace quillara::cli
