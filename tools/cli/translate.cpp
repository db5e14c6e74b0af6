// `quillara-cli translate`: translates text given as arguments or on standard input.
#include <QCoreApplication>
#include <QLocale>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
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

// The longest single text accepted, in bytes of UTF-8 after decoding.
constexpr std::size_t kMaxTextBytes = std::size_t(1) << 20;

constexpr int kExitUsage = 2;
constexpr int kExitNoModel = 3;
constexpr int kExitFailed = 4;

constexpr const char* kUsage =
    "usage: quillara-cli translate [options] [--] [TEXT...]\n"
    "Translates TEXT (the words joined by spaces) or, without TEXT, standard input.\n"
    "\n"
    "options:\n"
    "  --from LANG     the source language (needs --to)\n"
    "  --to LANG       the target language\n"
    "  --me LANG       your own language (default: the system language)\n"
    "  --partner LANG  your partner's language (default: ja, or ko when --me is ja)\n"
    "  --batch         every input line is one text; one output line per input line\n"
    "  --model FILE    the model file (default: the one `quillara-cli model path` names)\n"
    "  --verbose       write all of the inference library's diagnostics to the log file\n"
    "                  (Quillara.log; without it only its warnings and errors go there)\n"
    "  -h, --help      show this help\n"
    "  --              end of the options (for a text that begins with \"-\")\n"
    "\n"
    "LANG is a code of `quillara-cli languages`, in any letter case; zh, zh-TW, iw, in and fil\n"
    "are accepted for zh-hans, zh-hant, he, id and tl.\n"
    "Without --from each text goes the way its script and the pair say: a text written in your\n"
    "language into the partner's, any other text into yours (or into --to). A text with no letters,\n"
    "one already in the target language, an empty one, and any text with --from equal to --to\n"
    "come back unchanged without the model.\n"
    "--batch: a line break inside a text is written as the two characters \\n (a carriage return\n"
    "as \\r) and a backslash as \\\\, in the input and in the output, so that every text is one\n"
    "line; any other backslash is kept as it is.\n"
    "A text over 1 MiB (1048576 bytes of UTF-8) or with a NUL character is refused.\n"
    "\n"
    "exit status: 0 translated; 1 the output could not be written; 2 bad usage or input;\n"
    "3 the model file does not exist; 4 the model file is unusable or the translation failed.\n";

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
    return kExitUsage;
}

// Bad input (not bad usage): the message alone.
int refuse(const std::string& problem) {
    std::cerr << "quillara-cli translate: " << problem << "\n";
    return kExitUsage;
}

struct Options {
    std::optional<std::u16string> from, to, me, partner;
    bool batch = false;
    bool verbose = false;
    bool help = false;
    std::optional<std::string> model;
    std::vector<std::string> words;
};

bool isOption(const std::string& a) {
    return a.size() > 1 && a[0] == '-';
}

// Parses the arguments; returns the problem text on bad usage.
std::optional<std::string> parse(const std::vector<std::string>& args, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A value may not look like an option: "--from --to ja" lacks the source, it is not "--to".
        auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size() || isOption(args[i + 1])) return std::nullopt;
            return args[++i];
        };
        auto language = [&](std::optional<std::u16string>& into) -> std::optional<std::string> {
            const auto v = next();
            if (!v) return a + " needs a value (a language code)";
            const auto code = langFromUserCode(*v);
            if (!code) return "unknown language code '" + *v + "' (see `quillara-cli languages`)";
            into = *code;
            return std::nullopt;
        };
        std::optional<std::string> problem;
        if (a == "--from") {
            problem = language(o.from);
        } else if (a == "--to") {
            problem = language(o.to);
        } else if (a == "--me") {
            problem = language(o.me);
        } else if (a == "--partner") {
            problem = language(o.partner);
        } else if (a == "--batch") {
            o.batch = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--model") {
            const auto v = next();
            if (!v) return std::string("--model needs a value (a model file)");
            o.model = *v;
        } else if (a == "--") {
            o.words.insert(o.words.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (isOption(a)) {
            return "unknown option " + a + " (a text that begins with \"-\" goes after --)";
        } else {
            o.words.push_back(a);
        }
        if (problem) return problem;
    }
    if (o.help) return std::nullopt;
    if (o.from && !o.to) return std::string("--from needs --to");
    return std::nullopt;
}

// --batch lines: "\n", "\r" and "\\" stand for a line break, a carriage return and a backslash.
std::u16string unescapeLine(std::u16string_view line) {
    std::u16string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\' && i + 1 < line.size()) {
            const char16_t c = line[i + 1];
            if (c == u'n' || c == u'r' || c == u'\\') {
                out.push_back(c == u'n' ? u'\n' : c == u'r' ? u'\r' : u'\\');
                ++i;
                continue;
            }
        }
        out.push_back(line[i]);
    }
    return out;
}

std::string escapeLine(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'\\')
            out += u"\\\\";
        else if (c == u'\n')
            out += u"\\n";
        else if (c == u'\r')
            out += u"\\r";
        else
            out.push_back(c);
    }
    return text::toUtf8(out);
}

std::string tooLong(std::size_t line) {
    return (line ? "line " + std::to_string(line) + ": " : std::string()) +
           "the text is longer than 1 MiB (1048576 bytes); split it into smaller texts";
}

// The texts to translate, or the problem with the input.
struct Input {
    std::vector<std::u16string> texts;
    std::string problem;
};

// Checks one decoded text: not too long, no NUL.
std::string checkText(const std::u16string& t, std::size_t line) {
    const std::string where = line ? "line " + std::to_string(line) + ": " : std::string();
    if (t.find(u'\0') != std::u16string::npos) return where + "the text contains a NUL character";
    if (text::toUtf8(t).size() > kMaxTextBytes) return tooLong(line);
    return {};
}

Input readInput(const Options& o) {
    Input in;
    std::vector<std::string> raw;  // undecoded texts (batch: lines)
    if (!o.words.empty()) {
        std::string all;
        for (std::size_t i = 0; i < o.words.size(); ++i)
            all += (i ? (o.batch ? "\n" : " ") : "") + o.words[i];
        if (o.batch) {
            std::size_t start = 0;
            for (std::size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1)
                raw.push_back(all.substr(start, nl - start));
            raw.push_back(all.substr(start));
        } else {
            raw.push_back(all);
        }
    } else {
        // Read in bounded pieces: a text is refused as soon as it cannot fit, not after all of it
        // is in memory. A batch line may shrink to half by its escapes, hence twice the limit.
        const std::size_t rawLimit = o.batch ? 2 * kMaxTextBytes + 1 : kMaxTextBytes + 4096;
        std::string current;
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
            for (std::size_t i = 0; i < n; ++i) {
                if (o.batch && buffer[i] == '\n') {
                    raw.push_back(std::move(current));
                    current.clear();
                } else {
                    current.push_back(buffer[i]);
                }
            }
            if (current.size() > rawLimit) {
                in.problem = tooLong(o.batch ? raw.size() + 1 : 0);
                return in;
            }
        }
        if (!o.batch || !current.empty()) raw.push_back(std::move(current));
    }
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::u16string t = text::fromUtf8(raw[i]);
        if (o.batch) {
            if (!t.empty() && t.back() == u'\r') t.pop_back();
            t = unescapeLine(t);
        } else {
            while (!t.empty() && (t.back() == u'\n' || t.back() == u'\r')) t.pop_back();
        }
        if (std::string problem = checkText(t, o.batch ? i + 1 : 0); !problem.empty()) {
            in.problem = problem;
            return in;
        }
        in.texts.push_back(std::move(t));
    }
    return in;
}

std::vector<std::string> preferredLocales() {
    std::vector<std::string> out;
    for (const auto& l : QLocale::system().uiLanguages()) out.push_back(l.toStdString());
    return out;
}

bool blank(const std::u16string& t) {
    return text::trimView(t).empty();
}

int runTranslate(const std::vector<std::string>& args) {
    Options o;
    if (auto problem = parse(args, o)) return usage(*problem);
    if (o.help) {
        std::cout << kUsage;
        return 0;
    }
    const Input input = readInput(o);
    if (!input.problem.empty()) return refuse(input.problem);
    const std::vector<std::u16string>& texts = input.texts;
    if (!o.batch && (texts.empty() || blank(texts[0]))) return usage("no text to translate");

    auto printAll = [&](const std::vector<std::u16string>& out) {
        for (const auto& t : out) std::cout << (o.batch ? escapeLine(t) : text::toUtf8(t)) << "\n";
        std::cout.flush();
    };
    if (o.from && *o.from == *o.to) {
        printAll(texts);  // nothing to translate
        return 0;
    }

    int argc = 1;
    char name[] = "quillara-cli";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    const QString modelPath = o.model ? QString::fromStdString(*o.model) : _modelFile();
    // What is wrong with the model file, found before it is loaded (a FIFO would hang the loader,
    // and every other problem would only read "load -1"). The engine asks for the path on its
    // worker thread when it first needs the model.
    struct Diagnosis {
        std::mutex mutex;
        QString problem;
    };
    auto diagnosis = std::make_shared<Diagnosis>();
    PlamoEngine::Options engineOptions;
    const qint64 expected = o.model ? 0 : kPlamoBytes;
    engineOptions.modelFile = [modelPath, expected, diagnosis]() -> std::u16string {
        const QString problem = plamoModelFileProblem(modelPath, expected);
        if (problem.isEmpty()) return modelPath.toStdU16String();
        std::lock_guard lock(diagnosis->mutex);
        diagnosis->problem = problem;
        return {};  // nothing to load
    };
    PlamoEngine engine(std::move(engineOptions));
    TranslationBridge bridge(engine);
    const std::u16string me = o.me ? *o.me : systemLang(preferredLocales());
    bridge.setPair(me, o.partner ? *o.partner : defaultPartnerLang(me));

    const bool showStatus = isatty(2);
    bool statusShown = false;
    std::optional<QuietStderr> quiet;
    auto clearStatus = [&] {
        quiet.reset();
        if (statusShown) std::cerr << "\r\033[K" << std::flush;
        statusShown = false;
    };

    int status = 0;
    bool finished = false;
    auto fail = [&](const std::exception_ptr& error) {
        if (finished) return;
        finished = true;
        clearStatus();
        const auto reason = plamoUnavailableReason(error);
        QString problem;
        {
            std::lock_guard lock(diagnosis->mutex);
            problem = diagnosis->problem;
        }
        if (!problem.isEmpty()) {
            std::cerr << "quillara-cli: cannot use the model file " << modelPath.toStdString() << ": "
                      << problem.toStdString() << "\n";
            if (!o.model) std::cerr << "download it again with: quillara-cli model download\n";
            status = kExitFailed;
        } else if (reason == "no_model") {
            if (o.model) {
                std::cerr << "quillara-cli: the model file does not exist: " << modelPath.toStdString()
                          << "\n";
            } else {
                std::cerr << "quillara-cli: the model file is missing: " << modelPath.toStdString()
                          << "\ndownload it with: quillara-cli model download\n";
            }
            status = kExitNoModel;
        } else {
            std::cerr << "quillara-cli: translation failed: " << plamoErrorText(error) << "\n";
            status = kExitFailed;
        }
        app.exit(status);
    };
    auto print = [&](const std::vector<std::u16string>& out) {
        if (finished) return;
        finished = true;
        clearStatus();
        printAll(out);
        app.exit(0);
    };

    // Every text that needs the model goes, with the others of the same direction, in one batch;
    // the rest come back as they are.
    struct Group {
        std::u16string source, target;
        std::vector<std::size_t> members;
    };
    std::vector<Group> groups;
    auto results = std::make_shared<std::vector<std::u16string>>(texts);
    {
        std::map<std::pair<std::u16string, std::u16string>, std::size_t> index;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (blank(texts[i])) continue;
            std::u16string source, target;
            if (o.from) {
                source = *o.from;
                target = *o.to;
            } else {
                const auto direction = bridge.autoDirection(texts[i], o.to);
                if (!direction) continue;
                source = direction->source;
                target = direction->target;
            }
            auto [it, added] = index.try_emplace({source, target}, groups.size());
            if (added) groups.push_back({source, target, {}});
            groups[it->second].members.push_back(i);
        }
    }
    if (groups.empty()) {
        printAll(texts);
        return 0;
    }

    if (showStatus) {
        std::cerr << "loading model…" << std::flush;
        statusShown = true;
    }
    // The inference library reads this when it first loads (its log goes to the log file).
    if (o.verbose) qputenv("QUILLARA_ENGINE_LOG", "all");
    if (!o.verbose) quiet.emplace();
    std::size_t pending = groups.size();
    QTimer::singleShot(0, &app, [&] {
        for (const Group& g : groups) {
            std::vector<std::u16string> batch;
            for (std::size_t i : g.members) batch.push_back(texts[i]);
            auto done = [&, members = g.members](PlamoReply<std::vector<std::u16string>> r) {
                if (!r.ok()) return fail(r.error);
                for (std::size_t k = 0; k < members.size() && k < r.value->size(); ++k)
                    (*results)[members[k]] = (*r.value)[k];
                if (--pending == 0) print(*results);
            };
            if (!o.batch && !o.from) {
                // One text in the automatic direction: exactly what the program itself does.
                bridge.translateAuto(batch[0], o.to, [done](PlamoReply<std::u16string> r) {
                    if (!r.ok()) return done({std::nullopt, r.error});
                    done({std::vector<std::u16string>{*r.value}, nullptr});
                });
            } else {
                bridge.translateManyTo(std::move(batch), g.target, g.source, done);
            }
        }
    });
    return app.exec();
}

const Command kTranslate{"translate", "translate text given as arguments or on standard input", runTranslate};

}  // namespace

}  // namespace quillara::cli
