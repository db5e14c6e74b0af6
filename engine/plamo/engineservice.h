// PlamoEngine: the one service through which every translation reaches the model.
//
// It keeps requests strictly one after another on a serial chain, opens the inference library by
// name and loads the model on first need, unloads it after a period without work (unless asked to
// keep it), and loads the data tables each request needs, each at most once per process.
//
// Threads: the engine lives on the thread that runs the Qt event loop (the application logic's main
// thread); every public function must be called there and every completion is delivered there.
// Each request's translation run, with its library calls, runs on a short-lived worker thread that
// receives plain values and tables that no one changes while it runs.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/plamo/lexcorebinding.h"
#include "engine/plamo/translationrun.h"
#include "engine/plamo_tables/plamoglossary.h"
#include "engine/plamo_tables/plamohints.h"

namespace quillara {

// The outcome of an asynchronous engine call: a value, or the error that ended it
// (PlamoUnavailable, or another exception such as a glossary that does not parse).
template <typename T>
struct PlamoReply {
    std::optional<T> value;
    std::exception_ptr error;
    bool ok() const { return value.has_value(); }
};

// The error's message ("PlamoUnavailable(no_model)", a parse error, the platform's library error).
std::string plamoErrorText(const std::exception_ptr& error);
// The reason of a PlamoUnavailable error; nothing for other errors.
std::optional<std::string> plamoUnavailableReason(const std::exception_ptr& error);
// True for the error of a translation stopped by PlamoEngine::cancel ("cancelled"): no one is
// waiting for it, so it is not shown.
bool plamoCancelled(const std::exception_ptr& error);

using PlamoNames = std::vector<std::pair<std::u16string, std::u16string>>;

class PlamoEngine : public QObject {
public:
    // Reads one asset ("assets/plamo/glossary.tsv" …) as UTF-8 text; nothing when it is missing.
    using AssetReader = std::function<std::optional<std::string>(const std::string& name)>;

    struct Options {
        // Path of the model file (where the model manager keeps it).
        std::function<std::u16string()> modelFile;
        // What is wrong with the model file at a path (empty when nothing is found); asked after a
        // failed load, so that the error names the problem instead of only the library's status.
        std::function<std::string(const std::u16string& path)> modelProblem;
        // Base name of the inference library.
        QString library = QStringLiteral("lexcore");
        // Time without work after which the model is unloaded.
        std::chrono::milliseconds idle = std::chrono::seconds(180);
        // Defaults to the tables compiled into the program.
        AssetReader readAsset;
        // Defaults to the system's local time.
        std::function<std::tm()> localTime;
        // CPU threads of the model; 0: the library's automatic count.
        int threads = 0;
        // The library's feeding: 1 prompt cache on, 0 off (same results), 2 the feeding of
        // earlier versions (for measurements).
        int cacheMode = 1;
    };

    // Hears the finished text so far of a translation still arriving, on this thread.
    using Partial = std::function<void(const std::u16string&)>;

    static constexpr int kGpuLayers = 99;
    static constexpr std::size_t kChunk = 8;

    explicit PlamoEngine(Options options);
    ~PlamoEngine() override;

    template <typename T>
    using Done = std::function<void(PlamoReply<T>)>;

    // Translates `text` from `source` (empty: undetermined) into `target`. With `partial`, the
    // translation is also heard as it arrives (for a text short enough to go in one request); the
    // finished text is then delivered through `done` as usual.
    void translate(std::u16string text, std::u16string source, std::u16string target,
                   Done<std::u16string> done, Partial partial = {});
    // Translates every text; the library receives the requests in chunks of 8, in order.
    void translateMany(std::vector<std::u16string> texts, std::u16string source, std::u16string target,
                       Done<std::vector<std::u16string>> done);
    // Completes (with true) once the model is loaded; fails like a translation would.
    void warmUp(Done<bool> done);
    // With `on`, the model stays loaded; with it off the idle countdown starts again.
    void keepLoaded(bool on);
    // Replaces the user's names; the next Korean–Japanese request rebuilds its glossary.
    void setNames(PlamoNames names);
    // Stops the running translation within one decode step and drops the waiting ones; each
    // delivers PlamoUnavailable("cancelled"). Requests made after the call run as usual.
    void cancel();
    // Sets the model's threads (0: automatic), for the loaded model and later loads.
    void setThreads(int threads);
    int threads() const { return m_threads; }
    // The library's automatic thread count on this machine; 0 when the library cannot be opened.
    int automaticThreads();
    // The directions whose prompt opening is computed right after the model loads, so that the
    // first request in them is already warm (the bridge sets the pair's two directions).
    void setWarmDirections(std::vector<std::pair<std::u16string, std::u16string>> directions);

    bool isLoaded() const { return m_loaded; }
    bool idleTimerActive() const { return m_idleTimer.isActive(); }

    // The tables compiled into the program.
    static std::optional<std::string> readBuiltInAsset(const std::string& name);

private:
    struct GlossaryBuild {
        std::optional<PlamoGlossary> glossary;
        std::string error;
    };
    using Job = std::function<void(std::function<void()> finished)>;
    template <typename T>
    using RunFn = std::function<T(const PlamoGlossary*, const PlamoRunTables&)>;

    // A translation request on the chain: steps 1–3 here, `run` on a worker thread, then the idle
    // countdown and the delivery of the outcome.
    template <typename T>
    void request(std::u16string source, std::u16string target, RunFn<T> run, Done<T> done);
    // Throws PlamoUnavailable("cancelled") once cancel() was called after a request of `epoch`.
    void checkEpoch(std::uint64_t epoch) const;
    // Runs `work` on a worker thread; then, here, schedules the idle unload, delivers the outcome
    // and lets the chain go on.
    template <typename T>
    void onWorkerThenIdle(std::function<T()> work, Done<T> done, std::function<void()> finished);

    void append(Job job);
    void runNext();
    // Runs `work` on a short-lived worker thread, then `then` on this thread with its outcome.
    void onWorker(std::function<void()> work, std::function<void(std::exception_ptr)> then);

    // Request steps 1–3 on this thread: cancel the idle timer, get the glossary, load the tables.
    // Returns the glossary (null outside the Korean–Japanese pair); throws when a table fails.
    std::shared_ptr<const GlossaryBuild> prepare(const std::u16string& source, const std::u16string& target);
    std::shared_ptr<const GlossaryBuild> glossaryFor(const std::u16string& source);
    void loadSlang();
    void loadHints(const std::u16string& lang);
    void loadHintsKo(const std::u16string& lang);
    void loadNorm(const std::u16string& lang);
    PlamoRunTables runTables() const;

    // Called on the worker thread of the request that holds the chain.
    void ensureLoaded();
    std::u16string generateOne(const PlamoRequest& request, std::uint64_t epoch,
                               const LexcoreBinding::OnText& onText = {});
    std::vector<std::u16string> generateChunks(const std::vector<PlamoRequest>& requests,
                                               std::uint64_t epoch);

    void scheduleIdle();
    void unloadNow();

    Options m_options;
    LexcoreBinding m_lib;
    std::deque<Job> m_queue;
    bool m_busy = false;
    std::thread m_worker;
    std::atomic<bool> m_loaded{false};
    std::atomic<std::uint64_t> m_epoch{0};  // raised by cancel()
    std::atomic<int> m_threads{0};
    mutable std::mutex m_warmLock;  // m_warmDirections is read on the worker
    std::vector<std::pair<std::u16string, std::u16string>> m_warmDirections;
    bool m_keep = false;
    QTimer m_idleTimer;

    PlamoNames m_names;
    std::map<std::u16string, std::shared_ptr<const GlossaryBuild>> m_gl;
    std::set<std::u16string> m_hintTried, m_hintKoTried, m_normTried;
    std::map<std::u16string, PlamoHints> m_hints, m_hintsKo;
    std::map<std::u16string, PlamoNorm> m_norm;
    std::optional<std::string> m_slangLoad;  // set once the slang load ran: empty text = success
};

}  // namespace quillara
