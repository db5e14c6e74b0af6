// The translation history as the program uses it: the store in the data folder, the "Keep
// history" switch, the key under which the bridge recalls a translation, and the background
// pruning. Lives on the application logic's main thread; only the pruning runs on a worker.
//
// The key of a request is the SHA-256 of, in this order and separated by U+0000: the key format's
// version, the program version, the model file's identity (name, size, modification time), the
// digest of the user's names (each name pair in order), the digest of the built-in glossary
// tables, the source and target language and the text. A change of names, glossary, model or
// program therefore changes every key: an old translation is never served for a request it was
// not made for (it stays in the list, only the recall misses).
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "app/bridge.h"
#include "app/historystore.h"

namespace quillara {

class Prefs;

inline constexpr char kPrefKeepHistory[] = "keepHistory";

class History : public QObject, public TranslationHistory {
    Q_OBJECT

public:
    struct Options {
        QString file;                        // empty: history.db in the data folder
        std::function<QString()> modelFile;  // the model file the engine loads
        QString programVersion;              // empty: the application's version
        std::size_t limit = HistoryStore::kDefaultLimit;
    };

    History(Prefs& prefs, Options options, QObject* parent = nullptr);
    ~History() override;

    // The store could be opened; when not, problem() says why and nothing is kept or recalled.
    bool available() const { return m_store.isOpen(); }
    QString problem() const { return QString::fromStdString(m_store.problem()); }
    // Where a damaged file was moved at start; empty when none was.
    QString movedAside() const { return m_movedAside; }
    QString file() const { return m_file; }

    // "Keep history" (on by default). Off: nothing is stored or recalled; the entries stay until
    // the user deletes them.
    bool keep() const { return m_keep; }
    void setKeep(bool keep);

    HistoryStore& store() { return m_store; }
    // Entry changes made through this object (the view re-reads on `changed`).
    bool setStarred(std::int64_t id, bool starred);
    bool remove(std::int64_t id);
    bool clear();

    // The key of a request (see the top of this file).
    std::string lookupKey(const std::u16string& text, const std::u16string& source,
                          const std::u16string& target);

    // TranslationHistory.
    std::optional<std::u16string> recall(const std::u16string& text, const std::u16string& source,
                                         const std::u16string& target) override;
    void remember(const std::u16string& text, const std::u16string& translation, const std::u16string& source,
                  const std::u16string& target, const TranslateTag& tag) override;
    void namesChanged(const PlamoNames& names) override;

    // Waits for a running prune (tests and benchmarks).
    void waitForPrune();

    // history.db in the program's data folder.
    static QString defaultFile();

signals:
    void changed();
    void keepChanged(bool keep);

private:
    std::string context();
    void maybePrune();

    Prefs& m_prefs;
    Options m_options;
    QString m_file;
    QString m_movedAside;
    HistoryStore m_store;
    bool m_keep = true;
    std::string m_namesDigest;
    std::string m_glossaryDigest;
    std::int64_t m_count = 0;
    int m_sinceCheckpoint = 0;
    struct Pruner;
    std::unique_ptr<Pruner> m_pruner;
};

}  // namespace quillara
