/*
 * Queues model work from the event loop thread, runs one job at a time and hands each outcome back
 * through Qt's event queue. A translation goes through request() and prepare(), which loads tables
 * on this thread, to a worker, where the run calls back into generateOne or generateChunks. The
 * worker then posts its completion, which restarts the idle countdown, calls done and releases the
 * queue. Cancellation rests on m_epoch: a request keeps the value current when it was made, and a
 * different value later means it was cancelled. Workers read the hint and norm tables by pointer,
 * which holds because only a later job's prepare() changes them.
 */
#include "engine/plamo/engineservice.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QString>
#include <algorithm>
#include <stdexcept>

#include "engine/plamo/prompt.h"
#include "engine/plamo_ko/sourcenorm.h"
#include "engine/text/text.h"

namespace quillara {

namespace {

// With prefix "hint_" and lang "en" this gives "assets/plamo/hint_en.tsv".
std::string assetPath(const std::u16string& prefix, const std::u16string& lang) {
    return "assets/plamo/" + text::toUtf8(prefix) + text::toUtf8(lang) + ".tsv";
}

// An empty (undetermined) source matches neither direction, so such a request runs without a
// glossary even when the target is Japanese or Korean.
bool _koJa(const std::u16string& source, const std::u16string& target) {
    return (source == u"ko" && target == u"ja") || (source == u"ja" && target == u"ko");
}

}  // namespace

// An exception_ptr can only be inspected by throwing it again. Null gives an empty text, and a
// thrown object outside std::exception gives the fixed one.
std::string plamoErrorText(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

std::optional<std::string> plamoUnavailableReason(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const PlamoUnavailable& e) {
        return e.reason();
    } catch (...) {
        return std::nullopt;
    }
}

// An empty optional compares unequal to any text, so a null error and errors of other types give
// false.
bool plamoCancelled(const std::exception_ptr& error) {
    return plamoUnavailableReason(error) == "cancelled";
}

// Members are initialised in the order the header declares them: m_options comes first, so the
// library name and thread count can be read from it after the move.
PlamoEngine::PlamoEngine(Options options)
    : m_options(std::move(options)), m_lib(m_options.library), m_threads(m_options.threads) {
    if (!m_options.readAsset) m_options.readAsset = readBuiltInAsset;
    m_idleTimer.setSingleShot(true);
    // The timeout only queues the unload, so a countdown that ends during a translation does not
    // take the model away from it.
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { unloadNow(); });
}

PlamoEngine::~PlamoEngine() {
    // Nothing waits for a translation any more: stop it rather than finishing it.
    cancel();
    // The worker uses this object's members, so it must end before they are destroyed; destroying
    // a std::thread that is still joinable would also terminate the program.
    if (m_worker.joinable()) m_worker.join();
    // The library holds one model for the whole process: release it with the engine that loaded it,
    // so that its memory goes and a later engine loads its own model file.
    if (m_loaded) m_lib.unload();
}

std::optional<std::string> PlamoEngine::readBuiltInAsset(const std::string& name) {
    // The ":/" prefix makes Qt read from the resources compiled into the program instead of the
    // file system.
    QFile file(QStringLiteral(":/") + QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll().toStdString();
}

// ---- serial chain ----

void PlamoEngine::append(Job job) {
    m_queue.push_back(std::move(job));
    // On an idle chain the job starts inside this call, so a request whose tables fail to load
    // calls its done before translate() returns.
    if (!m_busy) runNext();
}

void PlamoEngine::runNext() {
    if (m_queue.empty()) {
        m_busy = false;
        return;
    }
    // Stays true between one job's end and the queued runNext(), so a job appended in that gap
    // waits its turn instead of starting beside the next one.
    m_busy = true;
    Job job = std::move(m_queue.front());
    m_queue.pop_front();
    // The next job starts from the event loop, never from inside the one that just finished.
    job([this] {
        QMetaObject::invokeMethod(
            this, [this] { runNext(); }, Qt::QueuedConnection);
    });
}

void PlamoEngine::onWorker(std::function<void()> work, std::function<void(std::exception_ptr)> then) {
    // Assigning to a joinable std::thread would terminate the program. The wait is short: the
    // chain moves on only after the previous worker posted its completion, which is its last step.
    if (m_worker.joinable()) m_worker.join();
    m_worker = std::thread([this, work = std::move(work), then = std::move(then)]() mutable {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            // An exception leaving a thread function would terminate the program, so it is carried
            // to `then` as a value.
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this, [then = std::move(then), error] { then(error); }, Qt::QueuedConnection);
    });
}

// ---- requests ----

void PlamoEngine::checkEpoch(std::uint64_t epoch) const {
    if (m_epoch.load() != epoch) throw PlamoUnavailable("cancelled");
}

template <typename T>
void PlamoEngine::request(std::u16string source, std::u16string target, RunFn<T> run, Done<T> done) {
    // The epoch is taken when the request is queued, not when it starts. Made at epoch 3 and still
    // waiting when cancel() raises it to 4, it fails below without loading a table.
    append([this, source = std::move(source), target = std::move(target), run = std::move(run),
            done = std::move(done), epoch = m_epoch.load()](std::function<void()> finished) mutable {
        if (m_epoch.load() != epoch) {
            done({std::nullopt, std::make_exception_ptr(PlamoUnavailable("cancelled"))});
            // Every path through a job has to call `finished` once; without it m_busy stays true
            // and no later job starts.
            return finished();
        }
        m_idleTimer.stop();
        std::shared_ptr<const GlossaryBuild> glossary;
        try {
            glossary = prepare(source, target);
        } catch (...) {
            // The countdown was stopped above, so a request that fails here must start it again or
            // a loaded model would stay in memory.
            scheduleIdle();
            done({std::nullopt, std::current_exception()});
            return finished();
        }
        // prepare() throws when a build holds no glossary, so a non-null build can be dereferenced
        // here. Outside the Korean–Japanese pair the pointer is null.
        const PlamoGlossary* g = glossary ? &*glossary->glossary : nullptr;
        // `glossary` travels with the work so the table outlives a setNames() made meanwhile.
        onWorkerThenIdle<T>(
            [run = std::move(run), glossary, g, tables = runTables()] { return run(g, tables); },
            std::move(done), std::move(finished));
    });
}

template <typename T>
void PlamoEngine::onWorkerThenIdle(std::function<T()> work, Done<T> done, std::function<void()> finished) {
    // Shared by the two callbacks: the worker fills it and the completion empties it. The
    // completion is posted only after `work` has ended, so the two never touch it at once and no
    // lock is needed.
    auto result = std::make_shared<std::optional<T>>();
    onWorker(
        [result, work = std::move(work)] { *result = work(); },
        [this, result, done = std::move(done), finished = std::move(finished)](std::exception_ptr error) {
            scheduleIdle();
            // `done` runs before `finished`, while the chain still counts as busy, so a request
            // made inside `done` is queued behind those already waiting.
            done({error ? std::nullopt : std::move(*result), error});
            finished();
        });
}

void PlamoEngine::translate(std::u16string text, std::u16string source, std::u16string target,
                            Done<std::u16string> done, Partial partial) {
    // Text enters the engine here: lone surrogates become U+FFFD, as every rule expects.
    const std::uint64_t epoch = m_epoch.load();
    RunFn<std::u16string> run = [this, text = text::wellFormed(text), source, target, epoch,
                                 partial = std::move(partial)](const PlamoGlossary* g,
                                                               const PlamoRunTables& tables) {
        // Only the first request of a text that goes whole is its translation arriving; the
        // requests after it (lines translated again) are not shown.
        bool first = static_cast<bool>(partial) && plamoWhole(text);
        const PlamoGenerateOne generate = [&](const PlamoRequest& r) {
            LexcoreBinding::OnText onText;
            if (first) {
                onText = [&](std::size_t, const std::u16string& raw) {
                    if (m_epoch.load() != epoch) return false;
                    // The partial text is finished on the worker, which holds the glossary and
                    // tables; only the resulting string crosses to the engine's thread.
                    auto shown = std::make_shared<std::u16string>(
                        plamoFinishPartial(raw, text, source, target, g, tables));
                    QMetaObject::invokeMethod(
                        this,
                        [this, epoch, partial, shown] {
                            // Checked a second time because cancel() may run after this call was
                            // posted but before it is delivered; the stale text is then dropped.
                            if (m_epoch.load() == epoch) partial(*shown);
                        },
                        Qt::QueuedConnection);
                    return true;
                };
            }
            first = false;
            return generateOne(r, epoch, onText);
        };
        return plamoRun(text, source, target, g, generate, tables);
    };
    request(std::move(source), std::move(target), std::move(run), std::move(done));
}

void PlamoEngine::translateMany(std::vector<std::u16string> texts, std::u16string source,
                                std::u16string target, Done<std::vector<std::u16string>> done) {
    for (auto& t : texts) t = text::wellFormed(t);
    const std::uint64_t epoch = m_epoch.load();
    RunFn<std::vector<std::u16string>> run = [this, texts = std::move(texts), source, target, epoch](
                                                 const PlamoGlossary* g, const PlamoRunTables& tables) {
        // The run hands over its requests as a list, and generateChunks splits it, so the chunk
        // size stays out of the run itself.
        return plamoRunMany(
            texts, source, target, g,
            [this, epoch](const std::vector<PlamoRequest>& r) { return generateChunks(r, epoch); }, tables);
    };
    request(std::move(source), std::move(target), std::move(run), std::move(done));
}

// Takes no epoch, so cancel() does not remove a waiting warm-up from the queue. With the model
// already loaded it completes with true without loading again.
void PlamoEngine::warmUp(Done<bool> done) {
    append([this, done = std::move(done)](std::function<void()> finished) mutable {
        m_idleTimer.stop();
        onWorkerThenIdle<bool>(
            [this] {
                ensureLoaded();
                return true;
            },
            std::move(done), std::move(finished));
    });
}

void PlamoEngine::keepLoaded(bool on) {
    m_keep = on;
    // Stopping first ends a running countdown when `on` is true; scheduleIdle() then starts a full
    // new one only if the model is loaded and need not be kept.
    m_idleTimer.stop();
    scheduleIdle();
}

void PlamoEngine::setNames(PlamoNames names) {
    m_names = std::move(names);
    // Drops failed builds as well as good ones, so names that made the glossary unparsable can be
    // corrected and the next request tries again.
    m_gl.clear();
}

void PlamoEngine::cancel() {
    // Raised before the library is told to stop, so that when its call returns without a result,
    // checkEpoch() already sees the change and reports "cancelled" rather than "generate".
    ++m_epoch;
    if (m_busy) m_lib.cancel();
}

void PlamoEngine::setThreads(int threads) {
    // Negative counts become 0, the automatic setting. Without a loaded model the job below does
    // nothing, and ensureLoaded() passes the stored value to the next load.
    m_threads = std::max(0, threads);
    // On the chain, so that it never waits for a running translation here.
    append([this](std::function<void()> finished) {
        if (!m_loaded) return finished();
        onWorker([this] { m_lib.setThreads(m_threads); }, [finished](std::exception_ptr) { finished(); });
    });
}

int PlamoEngine::automaticThreads() {
    try {
        return m_lib.autoThreads();
    } catch (const std::exception&) {
        return 0;
    }
}

void PlamoEngine::setWarmDirections(std::vector<std::pair<std::u16string, std::u16string>> directions) {
    // ensureLoaded() copies this list on a worker thread. A new list takes effect at the next
    // load; a model already loaded is not warmed for it.
    std::lock_guard<std::mutex> hold(m_warmLock);
    m_warmDirections = std::move(directions);
}

// ---- tables (this thread) ----

std::shared_ptr<const PlamoEngine::GlossaryBuild> PlamoEngine::prepare(const std::u16string& source,
                                                                       const std::u16string& target) {
    std::shared_ptr<const GlossaryBuild> glossary;
    if (_koJa(source, target)) {
        glossary = glossaryFor(source);
        if (!glossary->glossary) throw std::runtime_error(glossary->error);
    }
    // For example, en to ko loads the hints and norm of en; ko to en loads the slang and the
    // Korean-source hints for en; ja to ko uses the glossary and the norm of ja.
    if (source == u"ko" && !glossary) loadSlang();
    if (target == u"ko" && !glossary) loadHints(source);
    if (source != u"ko" && !source.empty()) loadNorm(source);
    if (source == u"ko" && !glossary) loadHintsKo(target);
    return glossary;
}

std::shared_ptr<const PlamoEngine::GlossaryBuild> PlamoEngine::glossaryFor(const std::u16string& source) {
    // The source alone is enough as key, because only the two directions of the Korean–Japanese
    // pair get here.
    if (auto found = m_gl.find(source); found != m_gl.end()) return found->second;
    auto build = std::make_shared<GlossaryBuild>();
    const std::string name =
        source == u"ja" ? "assets/plamo/glossary.tsv" : "assets/plamo/glossary_ko_ja.tsv";
    if (auto file = m_options.readAsset(name)) {
        // The line break keeps the first of the user's names from joining the file's last line
        // when that line has no end of its own.
        const std::u16string whole = text::fromUtf8(*file) + u"\n" + namesTsv(m_names, source);
        auto parsed = PlamoGlossary::parse(whole);
        if (parsed) {
            build->glossary = std::move(*parsed.glossary);
        } else {
            build->error = name + ": " + parsed.error;
        }
    } else {
        build->error = "cannot read " + name;
    }
    // A failed build stays: later requests fail the same way until the names change.
    m_gl[source] = build;
    return build;
}

void PlamoEngine::loadSlang() {
    // Unset means not tried yet, an empty text success, any other text the failure. A failed load
    // is not repeated: each later call throws the stored message again.
    if (!m_slangLoad) {
        if (auto slang = m_options.readAsset("assets/plamo/ko_slang_norm.tsv")) {
            setPlamoSlang(plamoParseSlang(text::fromUtf8(*slang)));
            m_slangLoad = std::string();
            // The phrase table is optional: without it the phrase step does nothing.
            if (auto phrase = m_options.readAsset("assets/plamo/ko_phrase.tsv"))
                setPlamoPhrase(plamoParsePhrase(text::fromUtf8(*phrase)));
        } else {
            m_slangLoad = std::string("cannot read assets/plamo/ko_slang_norm.tsv");
        }
    }
    if (!m_slangLoad->empty()) throw std::runtime_error(*m_slangLoad);
}

void PlamoEngine::loadHints(const std::u16string& lang) {
    // The language is marked before its file is read, so a missing file is looked for only once
    // and leaves the language without an entry rather than failing the request.
    if (!m_hintTried.insert(lang).second) return;
    if (auto file = m_options.readAsset(assetPath(u"hint_", lang)))
        m_hints.insert_or_assign(lang, PlamoHints::parse(text::fromUtf8(*file), !plamoUnspaced(lang)));
}

void PlamoEngine::loadHintsKo(const std::u16string& lang) {
    // Keyed by the target language, unlike loadHints(), and with its own set of tried languages,
    // so that one table's attempt does not block the other's.
    if (!m_hintKoTried.insert(lang).second) return;
    if (auto file = m_options.readAsset(assetPath(u"hintko_", lang)))
        m_hintsKo.insert_or_assign(lang, PlamoHints::parse(text::fromUtf8(*file), true, true));
}

void PlamoEngine::loadNorm(const std::u16string& lang) {
    if (!m_normTried.insert(lang).second) return;
    if (auto file = m_options.readAsset(assetPath(u"norm_", lang)))
        m_norm.insert_or_assign(lang, PlamoNorm::parse(text::fromUtf8(*file), !plamoUnspaced(lang)));
}

PlamoRunTables PlamoEngine::runTables() const {
    // Hands out pointers to the engine's own maps, not copies.
    return {&m_hints, &m_hintsKo, &m_norm, m_options.localTime};
}

// ---- library (worker thread of the request holding the chain) ----

void PlamoEngine::ensureLoaded() {
    // Needs no lock against a second load, since only the job holding the chain gets here.
    if (m_loaded) return;
    const std::u16string path = m_options.modelFile ? m_options.modelFile() : std::u16string();
    if (path.empty() || !QFileInfo::exists(QString::fromStdU16String(path)))
        throw PlamoUnavailable("no_model");
    m_lib.setCache(m_options.cacheMode);
    const int status = m_lib.load(path, m_threads, kGpuLayers);
    if (status != 0) {
        // A status of 3 gives the reason "load 3"; the model file is examined for a problem only
        // after such a failure.
        throw PlamoUnavailable("load " + std::to_string(status),
                               m_options.modelProblem ? m_options.modelProblem(path) : std::string());
    }
    // Set before the warming below, so that if warming throws, the model still counts as loaded
    // and is unloaded later.
    m_loaded = true;
    // The constant opening of each direction the user translates in, so that the first request
    // after loading does not compute it.
    std::vector<std::pair<std::u16string, std::u16string>> directions;
    {
        std::lock_guard<std::mutex> hold(m_warmLock);
        // Copied so that the lock is not held during the warming, which would make
        // setWarmDirections() wait on the event loop thread.
        directions = m_warmDirections;
    }
    for (const auto& [source, target] : directions) m_lib.warm(plamoPrompt(u"", source, target, {}));
}

std::u16string PlamoEngine::generateOne(const PlamoRequest& request, std::uint64_t epoch,
                                        const LexcoreBinding::OnText& onText) {
    checkEpoch(epoch);
    ensureLoaded();
    // Loading can take long, so a cancel() made meanwhile is noticed before any text is generated.
    checkEpoch(epoch);
    if (!onText) {
        auto out = m_lib.generate(request);
        if (!out) {
            // An empty result can come from a cancel or from a real failure; the epoch is asked
            // first so that a cancelled request is not reported as "generate".
            checkEpoch(epoch);
            throw PlamoUnavailable("generate");
        }
        return std::move(*out);
    }
    bool stopped = false;
    auto out = m_lib.generateMany({request}, onText, &stopped);
    if (!out) {
        checkEpoch(epoch);
        throw PlamoUnavailable(stopped ? "cancelled" : "generate");
    }
    // One request went in, so its output is the first and only one.
    return std::move(out->front());
}

std::vector<std::u16string> PlamoEngine::generateChunks(const std::vector<PlamoRequest>& requests,
                                                        std::uint64_t epoch) {
    checkEpoch(epoch);
    ensureLoaded();
    std::vector<std::u16string> outputs;
    // With 19 requests and chunks of 8 the ranges are 0–8, 8–16 and 16–19. A cancel is noticed
    // between chunks, and a failed chunk discards the outputs gathered before it.
    for (std::size_t start = 0; start < requests.size(); start += kChunk) {
        checkEpoch(epoch);
        const auto end = std::min(requests.size(), start + kChunk);
        std::vector<PlamoRequest> chunk(requests.begin() + start, requests.begin() + end);
        auto parts = m_lib.generateMany(chunk);
        if (!parts) {
            checkEpoch(epoch);
            throw PlamoUnavailable("generate");
        }
        for (auto& p : *parts) outputs.push_back(std::move(p));
    }
    return outputs;
}

// ---- idle unload (this thread) ----

void PlamoEngine::scheduleIdle() {
    // Starting an active QTimer restarts it, so the idle time counts from the latest call.
    if (m_loaded && !m_keep) m_idleTimer.start(m_options.idle);
}

void PlamoEngine::unloadNow() {
    append([this](std::function<void()> finished) {
        // Asked when the job runs, not when it was queued, as an earlier job may already have
        // unloaded the model. A later request loads it again through ensureLoaded().
        if (m_loaded) {
            m_lib.unload();
            m_loaded = false;
        }
        finished();
    });
}

}  // namespace quillara
