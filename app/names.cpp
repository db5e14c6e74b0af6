/*
 * Keeps an ordered list of name pairs in step with the stored preference and with the entries
 * pushed to the engine. Loading, adding and removing each build a complete new list and hand it to
 * apply, the one place that replaces it, starts the derivation, saves and signals the change. The
 * list and the workers' bookkeeping are touched only on the object's own thread; a worker sees
 * just its copy.
 */
#include "app/names.h"

#include <QRegularExpression>

#include <memory>

#include "app/prefs.h"
#include "app/qtext.h"

namespace quillara {

namespace {

// The range holds the precomposed syllables, U+AC00 to U+D7A3; single jamo do not count.
bool hasHangulSyllable(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) return true;
    return false;
}

// Every run of white space becomes one space; both ends are trimmed.
QString squeeze(const QString& s) {
    static const QRegularExpression runs(
        QStringLiteral("[\\x{0009}-\\x{000D}\\x{0020}\\x{0085}\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}"
                       "\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]+"));
    QString out = s;
    out.replace(runs, QStringLiteral(" "));
    if (out.startsWith(u' ')) out.remove(0, 1);
    if (out.endsWith(u' ')) out.chop(1);
    return out;
}

}  // namespace

Names::Names(Prefs& prefs, Push push, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_push(std::move(push)) {}

Names::~Names() {
    for (QThread* t : m_derivers) {
        // Destroying a QThread that is still running aborts the program, so each worker is waited
        // for before it is deleted.
        t->wait();
        delete t;
    }
}

std::vector<NameEntry> Names::entries(const NamePair& pair) {
    return nameEntries(u16view(pair.name), u16view(pair.other));
}

void Names::build() {
    if (m_built) return;
    // Set before the read is started, so a second call does not start another one.
    m_built = true;
    m_prefs.read(QString::fromLatin1(kPrefNames), [this](std::optional<QVariant> stored) {
        if (!stored) return;
        // The list has just come from the preferences, so it is not written back.
        apply(decode(stored->toStringList()), false);
    });
}

bool Names::add(const QString& name, const QString& other) {
    NamePair pair{squeeze(name), squeeze(other)};
    if (entries(pair).empty()) return false;
    std::vector<NamePair> next;
    // Compares the squeezed name alone: adding a known name with a new other spelling replaces the
    // old pair instead of standing beside it.
    for (const NamePair& p : m_pairs)
        if (p.name != pair.name) next.push_back(p);
    next.push_back(std::move(pair));
    apply(std::move(next));
    return true;
}

void Names::remove(const NamePair& pair) {
    std::vector<NamePair> next;
    for (const NamePair& p : m_pairs)
        if (!(p == pair)) next.push_back(p);
    apply(std::move(next));
}

std::vector<NamePair> Names::decode(const QStringList& stored) {
    std::vector<NamePair> out;
    for (const QString& text : stored) {
        const QStringList parts = text.split(u'\t');
        if (parts.size() == 2) out.push_back({parts[0], parts[1]});
    }
    return out;
}

void Names::apply(std::vector<NamePair> pairs, bool save) {
    m_pairs = std::move(pairs);
    if (m_push) {
        // The derivation (kana and Hangul spellings of every name) runs on a worker with its own
        // copy of the list; the result comes back here through the worker's finished signal,
        // which is dropped when this object has gone.
        const quint64 generation = ++m_generation;
        auto result = std::make_shared<std::vector<NameEntry>>();
        QThread* worker = QThread::create([list = m_pairs, result] {
            for (const NamePair& p : list) {
                auto e = entries(p);
                result->insert(result->end(), e.begin(), e.end());
            }
        });
        m_derivers.push_back(worker);
        // The worker leaves the list here before deleteLater, so the destructor cannot delete it a
        // second time. If lists 1 and 2 are derived at once and 1 finishes last, its number no
        // longer equals m_generation and its result is dropped.
        connect(worker, &QThread::finished, this, [this, worker, generation, result] {
            std::erase(m_derivers, worker);
            worker->deleteLater();
            if (generation == m_generation) m_push(std::move(*result));
        });
        worker->start();
    }
    if (save) {
        QStringList stored;
        for (const NamePair& p : m_pairs) stored << p.name + u'\t' + p.other;
        m_prefs.write(QString::fromLatin1(kPrefNames), stored);
    }
    emit changed();
}

QStringList derivedSpellings(const NamePair& pair) {
    const bool hangul = hasHangulSyllable(pair.name);
    QStringList out;
    for (const NameEntry& e : Names::entries(pair)) {
        // The first part of an entry is taken for a Hangul name, the second for any other.
        const QString s = toQString(hangul ? e.first : e.second);
        if (!out.contains(s)) out << s;
    }
    return out;
}

}  // namespace quillara
