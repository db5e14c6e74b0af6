/*
 * Keeps finished translations in a store and finds them again by a hash of everything they were
 * made with. remember() filters an entry, files it under lookupKey() and may start the worker;
 * recall() builds the same key and asks the store. m_count follows the store's size on the main
 * thread, so that maybePrune() can decide without a query. The worker gets copies of path and
 * limit and reports back through the event loop.
 */
#include "app/history.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>

#include <thread>

#include "app/plamomodel.h"
#include "app/prefs.h"
#include "engine/text/text.h"

namespace quillara {

namespace {

// Version of the key's layout; a new layout misses every old key instead of matching a wrong one.
constexpr char kKeyFormat[] = "k1";

// The closing NUL keeps field borders in the hash: without it "ab" + "c" and "a" + "bc" would give
// the same key.
void addField(QCryptographicHash& hash, const std::string& field) {
    hash.addData(QByteArrayView(field.data(), static_cast<qsizetype>(field.size())));
    hash.addData(QByteArrayView("\0", 1));
}

void addField(QCryptographicHash& hash, const std::u16string& field) {
    addField(hash, text::toUtf8(field));
}

std::string hex(const QCryptographicHash& hash) {
    return hash.result().toHex().toStdString();
}

}  // namespace

// Pruning runs on a worker thread with a connection of its own; one at a time.
struct History::Pruner {
    std::thread thread;
    // Set on the main thread before the worker starts and cleared by the worker when its store
    // work is done.
    std::atomic<bool> running{false};
    // Destroying a std::thread that is still joinable ends the program, hence the join.
    ~Pruner() {
        if (thread.joinable()) thread.join();
    }
};

QString History::defaultFile() {
    return quillaraDataFolder() + QLatin1Char('/') + QLatin1String(kHistoryFileName);
}

History::History(Prefs& prefs, Options options, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_options(std::move(options)), m_pruner(std::make_unique<Pruner>()) {
    m_file = m_options.file.isEmpty() ? defaultFile() : m_options.file;
    if (m_options.programVersion.isEmpty()) m_options.programVersion = QCoreApplication::applicationVersion();
    m_keep = m_prefs.value(QString::fromLatin1(kPrefKeepHistory)).value_or(QVariant(true)).toBool();
    // A failed open leaves the object usable: recall() and remember() test available() and do
    // nothing.
    if (!m_store.open(m_file.toStdString())) {
        qWarning().noquote() << "[history] history is off:" << problem();
    } else {
        if (!m_store.movedAside().empty()) {
            m_movedAside = QString::fromStdString(m_store.movedAside());
            qWarning().noquote() << "[history] the damaged history file was moved aside as" << m_movedAside
                                 << "and a new one started";
        }
        m_count = m_store.count();
    }
    // The built-in glossaries are part of what a translation was made with.
    QCryptographicHash glossary(QCryptographicHash::Sha256);
    // A table that cannot be read is hashed as an empty field.
    for (const char* table : {"assets/plamo/glossary.tsv", "assets/plamo/glossary_ko_ja.tsv"})
        addField(glossary, PlamoEngine::readBuiltInAsset(table).value_or(std::string()));
    m_glossaryDigest = hex(glossary);
    // Gives m_namesDigest the digest of an empty list, so keys are well defined before any names
    // arrive.
    namesChanged({});
}

History::~History() {
    waitForPrune();
}

void History::setKeep(bool keep) {
    if (keep == m_keep) return;
    m_keep = keep;
    m_prefs.write(QString::fromLatin1(kPrefKeepHistory), keep);
    emit keepChanged(keep);
}

bool History::setStarred(std::int64_t id, bool starred) {
    const bool ok = m_store.setStarred(id, starred);
    if (ok) emit changed();
    return ok;
}

bool History::remove(std::int64_t id) {
    const bool ok = m_store.remove(id);
    if (ok) {
        --m_count;
        emit changed();
    }
    return ok;
}

// Waits first, so no prune works on the file meanwhile. The count is read back and `changed`
// emitted even if clearing failed.
bool History::clear() {
    waitForPrune();
    const bool ok = m_store.clear();
    m_count = m_store.count();
    emit changed();
    return ok;
}

void History::namesChanged(const PlamoNames& names) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const auto& [ja, ko] : names) {
        addField(hash, ja);
        addField(hash, ko);
    }
    m_namesDigest = hex(hash);
}

// Reads the model file's details at each call, so a replaced file changes the keys without a
// restart. Without a modelFile function the model line stays empty.
std::string History::context() {
    QString model;
    if (m_options.modelFile) {
        const QFileInfo info(m_options.modelFile());
        model = QStringLiteral("%1|%2|%3")
                    .arg(info.fileName())
                    .arg(info.size())
                    .arg(info.lastModified().toMSecsSinceEpoch());
    }
    return m_options.programVersion.toStdString() + '\n' + model.toStdString() + '\n' + m_namesDigest + '\n' +
           m_glossaryDigest;
}

std::string History::lookupKey(const std::u16string& text, const std::u16string& source,
                               const std::u16string& target) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addField(hash, std::string(kKeyFormat));
    addField(hash, context());
    addField(hash, source);
    addField(hash, target);
    addField(hash, text);
    return hex(hash);
}

std::optional<std::u16string> History::recall(const std::u16string& text, const std::u16string& source,
                                              const std::u16string& target) {
    if (!m_keep || !available()) return std::nullopt;
    return m_store.recall(lookupKey(text, source, target));
}

void History::remember(const std::u16string& text, const std::u16string& translation,
                       const std::u16string& source, const std::u16string& target, const TranslateTag& tag) {
    // The cheap tests come before historyVerdict(), and hashing and storing happen only for
    // entries that pass them all.
    if (!m_keep || !tag.keep || !available()) return;
    if (historyVerdict(text, translation, source, target) != HistoryVerdict::keep) return;
    HistoryEntry entry;
    entry.sourceText = text;
    entry.translation = translation;
    entry.sourceLang = source;
    entry.targetLang = target;
    entry.origin = historyOriginFromName(tag.origin);
    entry.lookupKey = lookupKey(text, source, target);
    if (!m_store.add(std::move(entry))) return;
    ++m_count;
    emit changed();
    maybePrune();
}

// The worker prunes when the history is a little over the limit (so that a prune deletes a batch,
// not one row at a time), and copies the journal back into the file every few hundred entries.
void History::maybePrune() {
    constexpr int kCheckpointEvery = 256;
    // A limit of 10000 gives a slack of 25, so pruning starts at 10025 entries; a limit of 100
    // gives 100 / 400 = 0, raised to 1, and starts at 101.
    const std::int64_t slack = std::max<std::int64_t>(1, static_cast<std::int64_t>(m_options.limit / 400));
    const bool prune = m_count >= static_cast<std::int64_t>(m_options.limit) + slack;
    // Counts every call, also while a worker runs. The counter is reset only when a worker starts,
    // so a checkpoint that falls due in between is made up for later.
    const bool checkpoint = ++m_sinceCheckpoint >= kCheckpointEvery;
    if ((!prune && !checkpoint) || m_pruner->running) return;
    m_sinceCheckpoint = 0;
    // A finished thread stays joinable, and assigning over it would end the program. `running` is
    // false here, so the wait is short.
    if (m_pruner->thread.joinable()) m_pruner->thread.join();
    m_pruner->running = true;
    const std::string path = m_store.path();
    const std::size_t limit = m_options.limit;
    Pruner* pruner = m_pruner.get();
    QPointer<History> self(this);
    m_pruner->thread = std::thread([pruner, path, limit, prune, self] {
        // No value means the prune failed; 0 also stands for a run that only makes a checkpoint.
        const auto deleted = prune ? HistoryStore::prune(path, limit) : std::optional<std::int64_t>(0);
        HistoryStore::checkpoint(path);
        pruner->running = false;
        // Posted to the application object, so the lambda runs on its thread and can test there
        // whether the History still exists.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, deleted] {
                if (!self) return;
                if (deleted.value_or(0) <= 0) return;
                // Counted afresh, not reduced by `deleted`, because entries may have been added or
                // removed during the prune.
                self->m_count = self->m_store.count();
                emit self->changed();
            },
            Qt::QueuedConnection);
    });
}

// Reads the count itself, as the worker's queued update may not have run yet.
void History::waitForPrune() {
    if (m_pruner && m_pruner->thread.joinable()) m_pruner->thread.join();
    if (m_store.isOpen()) m_count = m_store.count();
}

}  // namespace quillara
