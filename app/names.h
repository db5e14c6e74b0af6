// The user's names list: pairs of a name and its optional other spelling, stored under "names" as
// "name\tother" texts, turned into name entries for the engine on every change.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <utility>
#include <vector>

#include "engine/names/nameentries.h"

namespace quillara {

class Prefs;

struct NamePair {
    QString name;
    QString other;
    bool operator==(const NamePair&) const = default;
};

class Names : public QObject {
    Q_OBJECT

public:
    using Push = std::function<void(std::vector<NameEntry>)>;

    // `push` receives every new set of entries (the bridge's setTranslateNames), on this object's
    // thread. The entries are derived on a worker thread, so a list of thousands of names never
    // holds up the window; when the list changes again before they are ready, only the newest
    // set is pushed.
    Names(Prefs& prefs, Push push, QObject* parent = nullptr);
    // Waits for entries still being derived (they are not pushed any more).
    ~Names() override;

    const std::vector<NamePair>& pairs() const { return m_pairs; }
    // Starts the one-time background load of the stored list (later calls do nothing).
    void build();
    // Adds (or replaces and moves to the end) a pair; false when it yields no entry.
    bool add(const QString& name, const QString& other);
    // Removes every pair equal to `pair`.
    void remove(const NamePair& pair);

    // The pairs of the stored texts; texts without exactly one tab are skipped.
    static std::vector<NamePair> decode(const QStringList& stored);
    // The entries of one pair (nameEntries over QString).
    static std::vector<NameEntry> entries(const NamePair& pair);

signals:
    void changed();

private:
    void apply(std::vector<NamePair> pairs, bool save = true);

    Prefs& m_prefs;
    Push m_push;
    std::vector<NamePair> m_pairs;
    bool m_built = false;
    quint64 m_generation = 0;          // counts the lists handed to the worker
    std::vector<QThread*> m_derivers;  // workers still deriving entries
};

// The chip label's derived spellings: Japanese ones for a Hangul name, else Korean ones, without
// duplicates, in entry order.
QStringList derivedSpellings(const NamePair& pair);

}  // namespace quillara
