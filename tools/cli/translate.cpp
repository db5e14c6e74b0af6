// `quillara-cli translate`: translates text given as arguments or on standard input.
#include <QCoreApplication>
#include <QLocale>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/bridge.h"
#include "app/languages.h"
#include "app/modelfilecheck.h"
#include "app/plamomodel.h"
#include "app/systemlang.h"
#include "engine/plamo/engineservice.h"
#include "engine/text/text.h"
#include "tools/cli/command.h"
#include "tools/cli/console.h"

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
    "  --batch         every input line is one text; one output line per input line, written\n"
    "                  as soon as the lines before it are (lines are translated as they arrive)\n"
    "  --model FILE    the model file (default: the one `quillara-cli model path` names)\n"
    "  --threads N     CPU threads for the model, 1 to 256 (default: one per performance core)\n"
    "  --cache on|off  reuse the prompt work of earlier requests (default: on; the results are\n"
    "                  the same either way)\n"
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
    "A text over 1 MiB (1048576 bytes of UTF-8), with a NUL character or not in UTF-8 is refused;\n"
    "in a batch the lines before it are translated and written first.\n"
    "\n"
    "exit status: 0 translated; 1 the output could not be written; 2 bad usage or input;\n"
    "3 the model file does not exist; 4 the model file is unusable or the translation failed.\n";

// Sends standard error to the null device while it lives: llama.cpp writes its diagnostics there
// on every load and generation, which would bury the translation.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        m_saved = muteStderr();
    }
    ~QuietStderr() {
        std::fflush(stderr);
        restoreStderr(m_saved);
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
    int threads = 0;  // 0: automatic
    bool cache = true;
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
        } else if (a == "--threads") {
            const auto v = next();
            int n = 0;
            const bool number = v && !v->empty() && v->size() <= 3 &&
                                v->find_first_not_of("0123456789") == std::string::npos &&
                                (n = std::stoi(*v)) >= 1 && n <= 256;
            if (!number) return std::string("--threads needs a number from 1 to 256");
            o.threads = n;
        } else if (a == "--cache") {
            const auto v = next();
            if (!v || (*v != "on" && *v != "off")) return std::string("--cache needs on or off");
            o.cache = *v == "on";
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

// Why `raw` is not valid UTF-8, or empty when it is. Well-formed UTF-8 decodes to `decoded` and
// encodes back to the same bytes; anything else would reach the model as U+FFFD characters (and
// could then read as "too long" for the replacements).
std::string notUtf8(const std::string& raw, const std::u16string& decoded, std::size_t line) {
    if (text::toUtf8(decoded) == raw) return {};
    return (line ? "line " + std::to_string(line) + ": " : std::string()) + "the text is not valid UTF-8";
}

// Checks one decoded text: not too long, no NUL.
std::string checkText(const std::u16string& t, std::size_t line) {
    const std::string where = line ? "line " + std::to_string(line) + ": " : std::string();
    if (t.find(u'\0') != std::u16string::npos) return where + "the text contains a NUL character";
    if (text::toUtf8(t).size() > kMaxTextBytes) return tooLong(line);
    return {};
}

// The one text to translate without --batch (the words, or all of standard input), or the problem
// with it.
struct Input {
    std::u16string text;
    std::string problem;
};

Input readText(const Options& o) {
    std::string raw;
    if (!o.words.empty()) {
        for (std::size_t i = 0; i < o.words.size(); ++i) raw += (i ? " " : "") + o.words[i];
    } else {
        // Read in bounded pieces: a text is refused as soon as it cannot fit, not after all of it
        // is in memory.
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
            raw.append(buffer, n);
            if (raw.size() > kMaxTextBytes + 4096) return {{}, tooLong(0)};
        }
    }
    Input in{text::fromUtf8(raw), {}};
    if (std::string problem = notUtf8(raw, in.text, 0); !problem.empty()) return {{}, std::move(problem)};
    while (!in.text.empty() && (in.text.back() == u'\n' || in.text.back() == u'\r')) in.text.pop_back();
    in.problem = checkText(in.text, 0);
    return in;
}

// One --batch input line, decoded, or why it cannot be translated.
struct BatchLine {
    std::u16string text;
    std::string problem;  // not empty: the line is refused
};

BatchLine decodeBatchLine(const std::string& raw, std::size_t number) {
    std::u16string t = text::fromUtf8(raw);
    if (std::string problem = notUtf8(raw, t, number); !problem.empty()) return {{}, std::move(problem)};
    if (!t.empty() && t.back() == u'\r') t.pop_back();
    t = unescapeLine(t);
    std::string problem = checkText(t, number);
    if (!problem.empty()) return {{}, std::move(problem)};
    return {std::move(t), {}};
}

// --batch lines on their way from the reader to the translation. The reader waits while
// kQueuedLines lines are queued, so input is read only as fast as it is translated.
class LineQueue {
public:
    static constexpr std::size_t kQueuedLines = 8;

    // Called when there is something new to take, or the reader has begun to wait for input (on
    // the reader's thread, so it only posts to the main thread).
    void setWake(std::function<void()> wake) { m_wake = std::move(wake); }

    // Reader side. False when the run wants no more lines (the reader then stops).
    bool push(BatchLine line) {
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [&] { return m_closed || m_lines.size() < kQueuedLines; });
        if (m_closed) return false;
        m_lines.push_back(std::move(line));
        wakeLocked();
        return true;
    }
    void finish() {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        wakeLocked();
    }
    // The reader is about to wait for input with no part of a line read ahead.
    void setWaiting(bool waiting) {
        std::lock_guard lock(m_mutex);
        m_waiting = waiting;
        if (waiting && m_lines.empty()) wakeLocked();
    }

    // Main thread side.
    std::optional<BatchLine> take() {
        std::lock_guard lock(m_mutex);
        if (m_lines.empty()) return std::nullopt;
        BatchLine line = std::move(m_lines.front());
        m_lines.pop_front();
        m_space.notify_one();
        return line;
    }
    // Every line has been taken and there is no more input.
    bool ended() const {
        std::lock_guard lock(m_mutex);
        return m_ended && m_lines.empty();
    }
    // Nothing is queued and the reader waits for more input: what has been read is all there is
    // for now.
    bool waiting() const {
        std::lock_guard lock(m_mutex);
        return m_lines.empty() && m_waiting;
    }
    // No more lines and no more wakes (before the event loop ends).
    void close() {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_wake = nullptr;
        m_space.notify_all();
    }

private:
    void wakeLocked() {
        if (m_wake && !m_closed) m_wake();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_space;
    std::deque<BatchLine> m_lines;
    std::function<void()> m_wake;
    bool m_ended = false, m_waiting = false, m_closed = false;
};

// Reads standard input line by line into `queue` (on its own thread). A line that grows past what
// any text may be is refused as soon as it does, before the rest of it is read.
void readBatchLines(const std::shared_ptr<LineQueue>& queue) {
    // A batch line may shrink to half by its escapes, hence twice the limit.
    const std::size_t rawLimit = 2 * kMaxTextBytes + 1;
    std::string current;
    std::size_t number = 0;
    char buffer[65536];
    for (;;) {
        if (current.empty()) queue->setWaiting(true);
        const long n = readInput(buffer, sizeof buffer);
        queue->setWaiting(false);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (std::size_t i = 0; i < std::size_t(n); ++i) {
            if (buffer[i] != '\n') {
                current.push_back(buffer[i]);
                continue;
            }
            if (!queue->push(decodeBatchLine(current, ++number))) return;
            current.clear();
        }
        if (current.size() > rawLimit) {
            queue->push({{}, tooLong(number + 1)});
            return;
        }
    }
    if (!current.empty() && !queue->push(decodeBatchLine(current, ++number))) return;
    queue->finish();
}

std::vector<std::string> preferredLocales() {
    std::vector<std::string> out;
    for (const auto& l : QLocale::system().uiLanguages()) out.push_back(l.toStdString());
    return out;
}

bool blank(const std::u16string& t) {
    return text::trimView(t).empty();
}

// The engine and bridge of one run and the way it ends: the event loop, the status line on a
// terminal, the inference library's diagnostics kept off standard error, the messages of failures.
class Session {
public:
    explicit Session(const Options& o) : m_o(o), m_app(m_argc, m_argv) {
        m_modelPath = o.model ? QString::fromStdString(*o.model) : plamoModelFile();
        PlamoEngine::Options engineOptions;
        engineOptions.threads = o.threads;
        engineOptions.cacheMode = o.cache ? 1 : 0;
        // What is wrong with the model file, found before it is loaded (a FIFO would hang the
        // loader, and every other problem would only read "load -1"). The engine asks for the path
        // on its worker thread when it first needs the model.
        const qint64 expected = o.model ? 0 : kPlamoBytes;
        engineOptions.modelFile = [path = m_modelPath, expected,
                                   diagnosis = m_diagnosis]() -> std::u16string {
            const QString problem = plamoModelFileProblem(path, expected);
            if (problem.isEmpty()) return path.toStdU16String();
            std::lock_guard lock(diagnosis->mutex);
            diagnosis->problem = problem;
            return {};  // nothing to load
        };
        m_engine.emplace(std::move(engineOptions));
        m_bridge.emplace(*m_engine);
        const std::u16string me = o.me ? *o.me : systemLang(preferredLocales());
        m_bridge->setPair(me, o.partner ? *o.partner : defaultPartnerLang(me));
    }

    // The engine unloads the model here, and the library reports that on standard error too.
    ~Session() {
        if (m_working && !m_o.verbose) m_quiet.emplace();
        m_bridge.reset();
        m_engine.reset();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    TranslationBridge& bridge() { return *m_bridge; }
    QCoreApplication& app() { return m_app; }
    bool finished() const { return m_finished; }

    // The direction `text` goes, or nothing when it comes back unchanged without the model.
    std::optional<TranslationBridge::Direction> direction(const std::u16string& text) const {
        if (blank(text)) return std::nullopt;
        if (m_o.from) {
            if (*m_o.from == *m_o.to) return std::nullopt;
            return TranslationBridge::Direction{*m_o.from, *m_o.to};
        }
        return m_bridge->autoDirection(text, m_o.to);
    }

    // Before the first request: the status line, and quiet for the library's diagnostics.
    void working() {
        if (m_working) return;
        m_working = true;
        if (isTerminal(2)) {
            std::cerr << "loading model…" << std::flush;
            m_statusShown = true;
        }
        // The inference library reads this when it first loads (its log goes to the log file).
        if (m_o.verbose) qputenv("QUILLARA_ENGINE_LOG", "all");
        if (!m_o.verbose) m_quiet.emplace();
    }

    // Ends the run with `status` once the event loop has control again.
    void finish(int status) {
        if (m_finished) return;
        m_finished = true;
        clearStatus();
        m_app.exit(status);
    }
    void refuse(const std::string& problem) {
        clearStatus();
        finish(cli::refuse(problem));
    }
    void fail(const std::exception_ptr& error) {
        if (m_finished) return;
        clearStatus();
        const auto reason = plamoUnavailableReason(error);
        QString problem;
        {
            std::lock_guard lock(m_diagnosis->mutex);
            problem = m_diagnosis->problem;
        }
        int status = kExitFailed;
        if (!problem.isEmpty()) {
            std::cerr << "quillara-cli: cannot use the model file " << m_modelPath.toStdString() << ": "
                      << problem.toStdString() << "\n";
            if (!m_o.model) std::cerr << "download it again with: quillara-cli model download\n";
        } else if (reason == "no_model") {
            if (m_o.model) {
                std::cerr << "quillara-cli: the model file does not exist: " << m_modelPath.toStdString()
                          << "\n";
            } else {
                std::cerr << "quillara-cli: the model file is missing: " << m_modelPath.toStdString()
                          << "\ndownload it with: quillara-cli model download\n";
            }
            status = kExitNoModel;
        } else {
            std::cerr << "quillara-cli: translation failed: " << plamoErrorText(error) << "\n";
        }
        finish(status);
    }

    int exec() { return m_app.exec(); }

private:
    void clearStatus() {
        m_quiet.reset();
        if (m_statusShown) std::cerr << "\r\033[K" << std::flush;
        m_statusShown = false;
    }

    struct Diagnosis {
        std::mutex mutex;
        QString problem;
    };

    const Options& m_o;
    int m_argc = 1;
    char m_name[13] = "quillara-cli";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication m_app;
    QString m_modelPath;
    std::shared_ptr<Diagnosis> m_diagnosis = std::make_shared<Diagnosis>();
    std::optional<PlamoEngine> m_engine;
    std::optional<TranslationBridge> m_bridge;
    std::optional<QuietStderr> m_quiet;
    bool m_working = false, m_statusShown = false, m_finished = false;
};

// --batch: lines are translated as they arrive, in chunks of up to kChunk texts of one direction,
// and written in input order as soon as every line before them is done, so memory stays bounded
// however long the input is: at most kHeldLines lines (and kHeldUnits code units of them) are read
// and not yet written. A chunk goes to the model when it is full, when the input pauses while the
// model has nothing to do, when the held lines are at their bound, and at the end of the input.
// A refused line ends the run: the lines before it are translated and written first.
class BatchRun {
public:
    static constexpr std::size_t kChunk = 8;
    static constexpr std::size_t kHeldLines = 64;
    static constexpr std::size_t kHeldUnits = std::size_t(8) << 20;

    BatchRun(Session& session, std::shared_ptr<LineQueue> queue) : m_s(session), m_queue(std::move(queue)) {
        m_queue->setWake([this] { schedule(); });
    }

    // A pump on the main thread soon (from any thread; several calls before it runs make one).
    void schedule() {
        if (!m_wakePending.exchange(true))
            QMetaObject::invokeMethod(
                &m_s.app(), [this] { pump(); }, Qt::QueuedConnection);
    }

    void pump() {
        m_wakePending = false;
        while (!m_s.finished() && m_problem.empty() && !full()) {
            std::optional<BatchLine> line = m_queue->take();
            if (!line) break;
            if (!line->problem.empty())
                m_problem = std::move(line->problem);
            else
                admit(std::move(line->text));
        }
        if (m_s.finished()) return;
        const bool ended = m_queue->ended() || !m_problem.empty();
        if (ended || full() || (m_inFlight == 0 && m_queue->waiting())) sendAll();
        write();
        if (m_s.finished() || !ended || !m_lines.empty() || m_inFlight > 0) return;
        if (m_problem.empty())
            m_s.finish(0);
        else
            m_s.refuse(m_problem);
    }

private:
    struct Chunk {
        std::u16string source, target;
        std::vector<std::size_t> lines;  // input line indexes
        std::vector<std::u16string> texts;
    };

    bool full() const { return m_lines.size() >= kHeldLines || m_heldUnits >= kHeldUnits; }

    void admit(std::u16string text) {
        const std::size_t index = m_first + m_lines.size();
        m_heldUnits += text.size();
        const auto direction = m_s.direction(text);
        if (!direction) {
            m_lines.push_back(std::move(text));  // back unchanged
            return;
        }
        m_lines.emplace_back();
        Chunk& chunk = m_chunks[{direction->source, direction->target}];
        chunk.source = direction->source;
        chunk.target = direction->target;
        chunk.lines.push_back(index);
        chunk.texts.push_back(std::move(text));
        if (chunk.texts.size() >= kChunk) send(chunk);
    }

    void sendAll() {
        for (auto& [key, chunk] : m_chunks)
            if (!chunk.texts.empty()) send(chunk);
    }

    void send(Chunk& chunk) {
        m_s.working();
        ++m_inFlight;
        std::vector<std::size_t> lines = std::move(chunk.lines);
        chunk.lines.clear();
        std::vector<std::u16string> texts = std::move(chunk.texts);
        chunk.texts.clear();
        // A cached chunk is answered at once, inside this call: the answer only fills its lines and
        // leaves writing and reading on to the next pump, so that no call nests in another.
        m_s.bridge().translateManyTo(
            std::move(texts), chunk.target, chunk.source,
            [this, lines = std::move(lines)](PlamoReply<std::vector<std::u16string>> r) {
                --m_inFlight;
                if (!r.ok()) return m_s.fail(r.error);
                for (std::size_t k = 0; k < lines.size() && k < r.value->size(); ++k)
                    m_lines[lines[k] - m_first] = std::move((*r.value)[k]);
                schedule();
            });
    }

    // Writes the finished lines at the front, flushed together.
    void write() {
        bool wrote = false;
        while (!m_lines.empty() && m_lines.front()) {
            m_heldUnits -= std::min(m_heldUnits, m_lines.front()->size());
            std::cout << escapeLine(*m_lines.front()) << '\n';
            m_lines.pop_front();
            ++m_first;
            wrote = true;
        }
        if (!wrote) return;
        // Output that cannot be written ends the run; the command's caller says why.
        if (!flushResults()) m_s.finish(1);
    }

    Session& m_s;
    std::shared_ptr<LineQueue> m_queue;
    std::deque<std::optional<std::u16string>> m_lines;  // from line m_first on, in input order
    std::size_t m_first = 0;
    std::size_t m_heldUnits = 0;
    std::map<std::pair<std::u16string, std::u16string>, Chunk> m_chunks;
    int m_inFlight = 0;
    std::string m_problem;
    std::atomic<bool> m_wakePending{false};
};

int runBatch(const Options& o) {
    auto queue = std::make_shared<LineQueue>();
    Session session(o);
    BatchRun run(session, queue);
    std::thread reader;
    if (!o.words.empty()) {
        // The words are the input: one line per word that holds line breaks.
        std::string all;
        for (std::size_t i = 0; i < o.words.size(); ++i) all += (i ? "\n" : "") + o.words[i];
        std::size_t start = 0, number = 0;
        std::vector<BatchLine> lines;
        for (std::size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(decodeBatchLine(all.substr(start, nl - start), ++number));
        lines.push_back(decodeBatchLine(all.substr(start), ++number));
        reader = std::thread([queue, lines = std::move(lines)]() mutable {
            for (auto& line : lines)
                if (!queue->push(std::move(line))) return;
            queue->finish();
        });
    } else {
        reader = std::thread([queue] { readBatchLines(queue); });
    }
    QTimer::singleShot(0, &session.app(), [&] { run.pump(); });
    const int status = session.exec();
    queue->close();
    // A reader still blocked on standard input cannot be woken; it owns nothing but its share of
    // the queue and ends with the process.
    if (queue->ended())
        reader.join();
    else
        reader.detach();
    return status;
}

int runTranslate(const std::vector<std::string>& args) {
    Options o;
    if (auto problem = parse(args, o)) return usage(*problem);
    if (o.help) {
        std::cout << kUsage;
        return 0;
    }
    if (o.batch) return runBatch(o);

    const Input input = readText(o);
    if (!input.problem.empty()) return refuse(input.problem);
    if (blank(input.text)) return usage("no text to translate");
    if (o.from && *o.from == *o.to) {
        std::cout << text::toUtf8(input.text) << "\n";  // nothing to translate
        return 0;
    }

    Session session(o);
    const auto direction = session.direction(input.text);
    if (!direction) {
        std::cout << text::toUtf8(input.text) << "\n";
        return 0;
    }
    auto print = [&](PlamoReply<std::u16string> r) {
        if (!r.ok()) return session.fail(r.error);
        if (session.finished()) return;
        std::cout << text::toUtf8(*r.value) << "\n";
        session.finish(0);
    };
    QTimer::singleShot(0, &session.app(), [&] {
        session.working();
        if (!o.from) {
            // One text in the automatic direction: exactly what the program itself does.
            session.bridge().translateAuto(input.text, o.to, print);
        } else {
            session.bridge().translateManyTo({input.text}, direction->target, direction->source,
                                             [print](PlamoReply<std::vector<std::u16string>> r) {
                                                 if (!r.ok()) return print({std::nullopt, r.error});
                                                 print({std::move(r.value->front()), nullptr});
                                             });
        }
    });
    return session.exec();
}

const Command kTranslate{"translate", "translate text given as arguments or on standard input", runTranslate};

}  // namespace

}  // namespace quillara::cli
