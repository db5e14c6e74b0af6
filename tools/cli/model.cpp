// `quillara-cli model status|path|download`: where the model file is, whether it is ready, and its
// download with a progress bar (Ctrl+C stops it and keeps the partial file for a later resume).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>

#include "app/modelfilecheck.h"
#include "app/plamomodel.h"
#include "tools/cli/command.h"
#include "tools/cli/console.h"

namespace quillara::cli {

namespace {

// Answers `path` from the location alone and builds a PlamoModel for `status` and `download`.
// runModel creates the Qt application first, then the model, and gives its first check of the disk
// up to ten seconds before either action reads the state. download starts the transfer and runs an
// event loop until downloadFinished; the model's signals and a timer feed a ProgressView, which
// draws on standard error. Ctrl+C reaches that loop through an atomic flag polled by a second
// timer. The exit status follows from the state the model ends in.
constexpr int kExitNotReady = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;  // the usual status after Ctrl+C

std::atomic<bool> g_interrupted{false};
class ProgressView;
ProgressView* g_view = nullptr;  // the bar being drawn, if any

// Does no more than set the flag and reset the signal, because little else is allowed inside a
// signal handler. The cancelling itself happens in download's event loop.
extern "C" void onInterrupt(int) {
    g_interrupted = true;
    std::signal(SIGINT, SIG_DFL);  // a second Ctrl+C ends the program at once
}

// 1 807 203 040 -> "1.81 GB" (decimal units, as download sizes are usually given).
std::string amount(double bytes) {
    const char* units[] = {"B", "kB", "MB", "GB", "TB"};
    int u = 0;
    // u stops at 4, the index of TB, so larger amounts stay in TB instead of running past the
    // array.
    while (bytes >= 1000.0 && u < 4) {
        bytes /= 1000.0;
        ++u;
    }
    char text[32];
    // Plain bytes are printed whole, scaled values below ten with two decimals and the others with
    // one: 512 gives "512 B", 12 345 678 gives "12.3 MB".
    std::snprintf(text, sizeof text, u == 0 ? "%.0f %s" : (bytes < 10 ? "%.2f %s" : "%.1f %s"), bytes,
                  units[u]);
    return text;
}

// Seconds -> "m:ss" or "h:mm:ss".
std::string clock(double seconds) {
    // Rounds to the nearest second before the format is chosen: 3599.6 becomes 3600 and prints as
    // "1:00:00", not as "60:00".
    const long s = long(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// One reading of the model's state with the bytes on disk that go with it. Which file was measured
// depends on that state.
struct Snapshot {
    PlamoModelState state;
    qint64 bytes;
};

Snapshot snapshot(PlamoModel& model) {
    const PlamoModelState s = model.state();
    qint64 present = 0;
    // A complete file, verified or not, is measured at its final path, anything else in the .part
    // file. QFileInfo gives size 0 for a file that does not exist, so a download never begun
    // counts as 0 bytes.
    if (s.status == PlamoStatus::ready || model.unverifiedFile())
        present = QFileInfo(model.modelFile()).size();
    else
        present = QFileInfo(model.partFile()).size();
    return {s, present};
}

// Waits (bounded) for the state holder's first look at the disk.
void waitForCheck(PlamoModel& model) {
    QElapsedTimer t;
    t.start();
    // Events are processed meanwhile so that a result delivered through them can arrive. When the
    // time runs out, the status may still be checking, and callers go on with that.
    while (model.state().status == PlamoStatus::checking && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

int status(PlamoModel& model) {
    const Snapshot s = snapshot(model);
    const double total = double(model.expectedBytes());
    std::printf("path:    %s\n", qPrintable(model.modelFile()));
    std::printf("state:   %s\n", plamoStatusName(s.state.status));
    // (The check also names what is in the way of a file that cannot even be looked at, such as
    // a symbolic-link loop, and says nothing about one that is simply not there.)
    if (s.state.status != PlamoStatus::ready) {
        const QString problem = plamoModelFileProblem(model.modelFile(), model.expectedBytes());
        if (!problem.isEmpty())
            std::printf("problem: the model file cannot be used: %s\n", qPrintable(problem));
    }
    // The order of these cases matters. The first two speak of the model file, the last two of the
    // .part file, where an oversized one has to be caught before the percentage is worked out. A
    // .part file of 450 MB for a model of 1.8 GB prints 25.0%.
    if (model.unverifiedFile()) {
        std::printf(
            "problem: the model file was never verified by a download (or it changed since);\n"
            "         `quillara-cli model download` checks it, and downloads it again if it is\n"
            "         not the model\n");
        std::printf("present: %s (complete, not verified)\n", amount(double(s.bytes)).c_str());
    } else if (s.state.status == PlamoStatus::ready) {
        std::printf("present: %s (complete)\n", amount(double(s.bytes)).c_str());
    } else if (s.bytes > model.expectedBytes()) {
        std::printf(
            "present: %s in the .part file, more than the model's %s: invalid, the next\n"
            "         download starts over\n",
            amount(double(s.bytes)).c_str(), amount(total).c_str());
    } else {
        std::printf("present: %s of %s (%.1f%%)%s\n", amount(double(s.bytes)).c_str(), amount(total).c_str(),
                    100.0 * double(s.bytes) / total, s.bytes > 0 ? " in the .part file, resumable" : "");
    }
    return s.state.status == PlamoStatus::ready ? 0 : kExitNotReady;
}

// Draws the download's progress on stderr: one line redrawn in place on a terminal, plain lines
// (every 5 % and at least every 30 s) otherwise.
class ProgressView {
public:
    ProgressView(qint64 total, bool terminal) : m_total(total), m_terminal(terminal) { m_clock.start(); }

    // Redraws the bar every second with the bytes on disk (progress reports come at most four
    // times a second and only as data arrives): a transfer that stalls shows its stall.
    void tick(qint64 present) {
        // Plain output is not redrawn, and before the first downloading report there is no bar to
        // redraw. The test of m_total guards the division below.
        if (!m_terminal || m_last.status != PlamoStatus::downloading || m_total <= 0) return;
        // The clamp matters for an oversized .part file: show subtracts the filled cells from the
        // bar's width, and a fraction above 1 would make that count negative, which turns into a
        // huge string length.
        show({PlamoStatus::downloading, std::clamp(double(present) / double(m_total), 0.0, 1.0)});
    }

    // Takes the model's reports and tick's own readings alike. Each downloading call adds a
    // sample, from which the rate and the time left are worked out; states other than downloading
    // and verifying print nothing.
    void show(const PlamoModelState& s) {
        if (s.status == PlamoStatus::downloading) m_last = s;
        if (s.status == PlamoStatus::verifying) {
            // The nested call takes the downloading path, so it goes no deeper. m_open is set only
            // on a terminal, which keeps plain output free of this extra report.
            if (m_open) show({PlamoStatus::downloading, 1.0});  // the bar ends full
            endLine();
            std::fprintf(stderr, "verifying the SHA-256 digest...\n");
            return;
        }
        if (s.status != PlamoStatus::downloading) return;
        // Turns the fraction back into bytes, rounded to the nearest: 0.25 of 1 807 203 040 gives
        // 451 800 760.
        const qint64 have = qint64(s.progress * double(m_total) + 0.5);
        const qint64 now = m_clock.elapsed();
        // m_lastBytes starts at -1, so the first report always counts as a change and a stall is
        // timed from there.
        if (have != m_lastBytes) {
            m_lastBytes = have;
            m_lastChange = now;
        }
        const qint64 stalledMs = now - m_lastChange;
        // Samples older than five seconds leave at the front, but two are kept, so that reports
        // far apart still give a rate.
        m_samples.emplace_back(now, have);
        while (m_samples.size() > 2 && now - m_samples.front().first > 5000) m_samples.pop_front();
        const auto [t0, b0] = m_samples.front();
        // Growth since the oldest sample over the time since then: 10 MB at 1000 ms and 50 MB at
        // 5000 ms give 10 MB/s. The first sample is compared with itself, where the test avoids a
        // division by zero.
        const double rate = now > t0 ? double(have - b0) * 1000.0 / double(now - t0) : 0.0;
        // The stall is tested first because the window can still hold earlier growth and would go
        // on promising a time left. Otherwise 600 MB remaining at 10 MB/s reads "1:00 left".
        const std::string left = stalledMs >= 3000 ? "no data for " + clock(double(stalledMs) / 1000.0)
                                 : rate > 0        ? clock(double(m_total - have) / rate) + " left"
                                                   : "--:-- left";
        const double percent = 100.0 * s.progress;

        if (m_terminal) {
            constexpr int kWidth = 24;
            // Truncated, so the bar is full only at 1.0; a progress of 0.5 fills 12 of the 24
            // cells.
            const int filled = int(s.progress * kWidth);
            std::string bar(std::size_t(filled), '#');
            bar.append(std::size_t(kWidth - filled), '-');
            // The carriage return and the erase sequence clear the old line first, so a shorter
            // text leaves no tail of a longer one. No line break follows, which is what m_open
            // records.
            std::fprintf(stderr, "\r\033[K[%s] %5.1f%%  %s / %s  %s/s  %s", bar.c_str(), percent,
                         amount(double(have)).c_str(), amount(double(m_total)).c_str(), amount(rate).c_str(),
                         left.c_str());
            std::fflush(stderr);
            m_open = true;
        } else {
            const int step = int(percent / 5);
            // The steps are compared for inequality, so a restart that falls back prints a line
            // too. 12.4 % is step 2, and the next step begins at 15 %.
            if (m_lines > 0 && step == m_lastStep && now - m_lastLine < 30000) return;
            std::fprintf(stderr, "downloading %5.1f%%  %s / %s  %s/s  %s\n", percent,
                         amount(double(have)).c_str(), amount(double(m_total)).c_str(), amount(rate).c_str(),
                         left.c_str());
            m_lastStep = step;
            m_lastLine = now;
            ++m_lines;
        }
    }

    // Ends a line being redrawn, so that what follows starts on its own line.
    void endLine() {
        if (m_open) std::fprintf(stderr, "\n");
        m_open = false;
    }

private:
    qint64 m_total;
    bool m_terminal;
    QElapsedTimer m_clock;
    std::deque<std::pair<qint64, qint64>> m_samples;  // (ms, bytes) over the last few seconds
    // The last downloading state shown; tick stays idle while this is still absent.
    PlamoModelState m_last{PlamoStatus::absent, 0.0};
    qint64 m_lastBytes = -1;
    qint64 m_lastChange = 0;
    // True while the cursor stands at the end of a bar; other output has to call endLine first.
    bool m_open = false;
    int m_lastStep = -1;
    qint64 m_lastLine = 0;
    int m_lines = 0;
};

// Qt's debug output: the state holder's failure line is left out (the command prints its own
// message); its other lines (such as where the digest came from) go to stderr on their own line.
void onMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    // Matches the exact start of the line, so the filter holds only as long as the state holder
    // words it this way.
    if (message.startsWith(QLatin1String("[plamo] download failed: "))) return;
    if (g_view) g_view->endLine();
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

int download(PlamoModel& model) {
    if (model.state().status == PlamoStatus::ready) {
        std::printf("ready: %s\n", qPrintable(model.modelFile()));
        return 0;
    }
    QString urlError;
    // Resolved before the message handler, signal handler and timers are set up, so a failure here
    // can return with nothing to undo.
    const QUrl url = plamoSourceUrl(&urlError);
    if (url.isEmpty()) {
        std::fprintf(stderr, "quillara-cli model: download failed: %s\n", qPrintable(urlError));
        return kExitNotReady;
    }
    ProgressView view(model.expectedBytes(), isTerminal(2));
    g_view = &view;
    qInstallMessageHandler(onMessage);
    // Measured before the download starts, since the .part file may have changed by the time the
    // heading is printed.
    const bool oversized = QFileInfo(model.partFile()).size() > model.expectedBytes();

    // Also the context object of the connections below. The model outlives this function, and
    // destroying the loop on return cuts the lambdas that refer to local variables.
    QEventLoop loop;
    // The heading comes with the first sign of a running download: a download that cannot start
    // (another one holds the lock) says only why.
    bool started = false;
    QObject::connect(&model, &PlamoModel::stateChanged, &loop, [&](PlamoModelState s) {
        if (!started && (s.status == PlamoStatus::downloading || s.status == PlamoStatus::verifying)) {
            started = true;
            std::fprintf(stderr, "downloading %s\n  to %s\n", qPrintable(url.toDisplayString()),
                         qPrintable(model.modelFile()));
            if (oversized)
                std::fprintf(stderr, "the .part file was larger than the model (invalid); starting over\n");
        }
        view.show(s);
    });
    QObject::connect(&model, &PlamoModel::downloadFinished, &loop, &QEventLoop::quit);
    QObject::connect(&model, &PlamoModel::transferStarted, &loop, [&view](qint64 offset, bool restarted) {
        view.endLine();
        if (restarted)
            std::fprintf(stderr, "the host does not resume downloads; the download restarts from 0\n");
        else if (offset > 0)
            std::fprintf(stderr, "resuming after %s\n", amount(double(offset)).c_str());
    });
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, &loop,
                     [&view, &model] { view.tick(QFileInfo(model.partFile()).size()); });
    redraw.start(1000);
    QTimer interrupts;
    bool cancelled = false;
    QObject::connect(&interrupts, &QTimer::timeout, &loop, [&] {
        // The flag stays set after Ctrl+C and this runs every 100 ms, so cancelled makes sure that
        // model.cancel is called once.
        if (!g_interrupted || cancelled) return;
        cancelled = true;
        if (model.state().status == PlamoStatus::verifying) {
            view.endLine();
            std::fprintf(stderr, "the digest is being checked; press Ctrl+C again to stop anyway\n");
        }
        model.cancel();
    });
    // Cleared before the handler is installed; the other way round could wipe out a Ctrl+C pressed
    // in between.
    g_interrupted = false;
    std::signal(SIGINT, onInterrupt);
    interrupts.start(100);
    model.download();
    const PlamoStatus s = model.state().status;
    // If the download already ended inside the call above, downloadFinished has been and gone.
    // Quitting a loop that is not running has no effect, so exec would then wait for a signal that
    // does not come again.
    if (s == PlamoStatus::downloading || s == PlamoStatus::verifying) loop.exec();
    interrupts.stop();
    redraw.stop();
    std::signal(SIGINT, SIG_DFL);
    view.endLine();
    // The handler is removed before g_view is cleared, and both before view goes out of scope, so
    // no later message can reach a destroyed view.
    qInstallMessageHandler(nullptr);
    g_view = nullptr;

    const Snapshot end = snapshot(model);
    switch (end.state.status) {
        case PlamoStatus::ready:
            std::printf("ready: %s\n", qPrintable(model.modelFile()));
            return 0;
        // An absent model at this point is taken as a cancelled download, hence the status of its
        // own.
        case PlamoStatus::absent:
            std::fprintf(stderr,
                         "cancelled; %s kept in %s, run `quillara-cli model download` again to resume\n",
                         amount(double(end.bytes)).c_str(), qPrintable(model.partFile()));
            return kExitCancelled;
        default:
            std::fprintf(stderr, "quillara-cli model: download failed: %s\n",
                         model.unverifiable() ? "the file cannot be verified: no SHA-256 is built in and "
                                                "the host stated none"
                                              : qPrintable(model.lastError()));
            // The advice depends on the cause. A held lock is tested first, because the .part file
            // then belongs to the other download and its size must not be offered as something to
            // resume.
            if (model.lastError() == QLatin1String(kPlamoErrorBusy)) {
                std::fprintf(stderr, "(%s is locked by it); wait for it to end\n",
                             qPrintable(model.lockFile()));
            } else if (model.unverifiable()) {
                std::fprintf(stderr,
                             "the downloaded file is kept in %s, but it cannot be verified here and a\n"
                             "new download cannot verify it either. To check it by hand, compare the\n"
                             "output of `sha256sum %s` with the SHA-256 the model host publishes for\n"
                             "%s; if they match, rename it to %s\n",
                             qPrintable(model.partFile()), qPrintable(model.partFile()), kPlamoFile,
                             qPrintable(model.modelFile()));
            } else if (end.bytes > 0)
                std::fprintf(stderr, "%s kept in %s; `quillara-cli model download` resumes from there\n",
                             amount(double(end.bytes)).c_str(), qPrintable(model.partFile()));
            return kExitNotReady;
    }
}

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: quillara-cli model <status|path|download>\n"
                 "  status    the model file's path, state and how much of it is present\n"
                 "            (exit status 0 only when it is ready)\n"
                 "  path      print the model file's path\n"
                 "  download  download, resume and verify the model file, with progress;\n"
                 "            Ctrl+C stops and keeps the partial file for a later resume;\n"
                 "            only one download runs at a time (a second one exits with status 1)\n"
                 "exit status: 0 ready; 1 not ready or the download failed; 2 bad usage;\n"
                 "130 the download was stopped with Ctrl+C\n");
}

int runModel(const std::vector<std::string>& args) {
    // Help is looked for in every position and before the arguments are counted, so `model
    // download --help` shows the help instead of a usage error.
    for (const auto& a : args) {
        if (a == "-h" || a == "--help") {
            usage(stdout);
            return 0;
        }
    }
    if (args.size() != 1) {
        usage(stderr);
        return kExitUsage;
    }
    const std::string& what = args[0];
    if (what == "-h" || what == "--help") {
        usage(stdout);
        return 0;
    }
    // Needs neither the Qt application nor the model object, so it answers without a look at the
    // file's state.
    if (what == "path") {
        std::printf("%s\n", qPrintable(plamoModelFile()));
        return 0;
    }
    if (what != "status" && what != "download") {
        std::fprintf(stderr, "quillara-cli model: unknown action '%s'\n", what.c_str());
        usage(stderr);
        return kExitUsage;
    }
    // QCoreApplication keeps referring to argc and argv for its whole life, so they are declared
    // before it. The command's own arguments are not passed on to Qt.
    int argc = 1;
    char name[] = "quillara-cli";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // The status says itself what the state holder would log about the files.
    if (what == "status") qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Built after the application, whose event processing the wait and the download rely on, and
    // destroyed before it.
    PlamoModel model;
    waitForCheck(model);
    return what == "status" ? status(model) : download(model);
}

}  // namespace

// The registry stores this object's address, so it has to last as long as the program.
static const Command kModel{"model", "model file: status, path, download (with resume)", runModel};

}  // namespace quillara::cli
