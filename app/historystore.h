// The local translation history: one SQLite file (WAL journal) in the program's data folder, with
// an FTS5 trigram index over both sides so that any substring of three or more characters (Hangul,
// kana and kanji included) is found; shorter queries fall back to a plain substring scan.
//
// Plain C++ over SQLite, no Qt. One `HistoryStore` is one connection and is used from one thread;
// `prune` opens a connection of its own so that it can run on a worker thread while the owner
// keeps writing (WAL lets the two work side by side; the busy time-out covers the short overlap).
//
// Faults: a file that is not a database or is damaged is renamed to "history.db.broken-<time>"
// (its journal beside it) and a fresh file is started; a file or folder that cannot be written
// leaves the store closed, with the reason in `problem()`. No call throws.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quillara {

// The history's file name in the program's data folder.
inline constexpr char kHistoryFileName[] = "history.db";

// Where a translation came from.
enum class HistoryOrigin { window, shortcut1, shortcut2, selection, typing, hover, shortcut3 };
// "window", "shortcut1", … ; the names stored in the file and exported.
const char* historyOriginName(HistoryOrigin origin);
// The origin of a stored or received name; `window` for a name it does not know.
HistoryOrigin historyOriginFromName(const std::string& name);

struct HistoryEntry {
    std::int64_t id = 0;
    std::int64_t time = 0;  // milliseconds since 1970-01-01 UTC
    std::u16string sourceText;
    std::u16string translation;
    std::u16string sourceLang;  // empty: undetermined
    std::u16string targetLang;
    HistoryOrigin origin = HistoryOrigin::window;
    bool starred = false;
    bool cut = false;  // a side was longer than kMaxTextBytes and is stored cut, ending in kCutMark
    // Identifies the request (text, languages, names and glossary state, model, program version);
    // the bridge asks for a stored translation by it. Not shown and not exported.
    std::string lookupKey;
};

// Why an entry is not kept; `keep` when it is.
enum class HistoryVerdict { keep, emptyText, failed, echo, sameLanguage };
// The rules for a finished translation: an empty text or translation, a quick answer that only
// echoes the text and a pair whose two sides are the same language are not stored.
HistoryVerdict historyVerdict(const std::u16string& text, const std::u16string& translation,
                              const std::u16string& sourceLang, const std::u16string& targetLang);

class HistoryStore {
public:
    // Entries kept at most; older unstarred ones are pruned.
    static constexpr std::size_t kDefaultLimit = 20000;
    // Longest side stored in full, in bytes of UTF-8; a longer one is cut there and marked.
    static constexpr std::size_t kMaxTextBytes = 64 * 1024;
    // Ends a cut side.
    static constexpr char16_t kCutMark[] = u" \u2026[\u2702]";

    enum class State { closed, open, unavailable };

    HistoryStore() = default;
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Opens (creating when needed) the file at `path` (UTF-8), creating its folder. A damaged file
    // is moved aside and a fresh one started (`movedAside()` names where it went). Returns false
    // when the file cannot be used at all (read-only folder, permissions); `problem()` says why.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const std::string& path() const { return m_path; }
    // Why the store is not open; empty when it is.
    const std::string& problem() const { return m_problem; }
    // Set when open() (or a later call that found the file damaged) moved a file aside: its new path.
    const std::string& movedAside() const { return m_movedAside; }

    // Stores `entry` (its id and, when 0, its time are filled in), cutting a side longer than
    // kMaxTextBytes. Returns the new id, or nothing when the store is closed or the write failed.
    // The verdict rules are the caller's (see historyVerdict).
    std::optional<std::int64_t> add(HistoryEntry entry);
    // The newest whole (not cut) translation stored under `lookupKey`.
    std::optional<std::u16string> recall(const std::string& lookupKey);

    // Newest first. `limit` 0: all.
    std::vector<HistoryEntry> list(std::size_t limit, std::size_t offset = 0);
    // Entries whose text or translation contains `query` (case-insensitive for Latin letters),
    // newest first. An empty or blank query lists like list().
    std::vector<HistoryEntry> search(const std::u16string& query, std::size_t limit);
    std::optional<HistoryEntry> get(std::int64_t id);
    bool setStarred(std::int64_t id, bool starred);
    bool remove(std::int64_t id);
    // Deletes every entry, starred ones too. Returns false when the store is closed or it failed.
    bool clear();
    std::int64_t count();

    // Calls `row` for every entry, oldest first; stops early when it returns false.
    void forEach(const std::function<bool(const HistoryEntry&)>& row);

    // Deletes unstarred entries that are not among the newest `limit`, on a connection of its own
    // (safe on a worker thread while another connection writes). Returns how many were deleted,
    // or nothing when the file could not be opened or the delete failed.
    static std::optional<std::int64_t> prune(const std::string& path, std::size_t limit = kDefaultLimit);

    // Copies what it can of the journal into the file without waiting for readers or writers, on a
    // connection of its own (safe on a worker thread), so that commits seldom have to do it
    // themselves. False when the file could not be opened.
    static bool checkpoint(const std::string& path);

    // Runs SQLite's integrity check; "ok" when the file is sound.
    std::string integrityCheck();

private:
    bool openFresh();
    bool prepareSchema();
    // After SQLITE_CORRUPT or SQLITE_NOTADB: moves the file aside and opens a fresh one.
    void recoverFrom(int code);
    std::vector<HistoryEntry> query(const char* sql, const std::function<void(sqlite3_stmt*)>& bind);

    sqlite3* m_db = nullptr;
    std::string m_path;
    std::string m_problem;
    std::string m_movedAside;
};

// The UTC time `ms` (milliseconds since 1970) as "2027-01-02T01:30:00Z" (iso), "2027-01-02 01:30:00"
// (readable) or "20270102-013000" (stamp: sorts by name, fits in a file name).
enum class HistoryTimeStyle { iso, readable, stamp };
std::string historyUtcTime(std::int64_t ms, HistoryTimeStyle style);

// Writes every entry, oldest first, as UTF-8 CSV (with a byte-order mark, so that spreadsheet
// programs read the Hangul and kana right) or as a JSON array. Returns false when the stream failed.
enum class HistoryExportFormat { csv, json };
bool exportHistory(HistoryStore& store, HistoryExportFormat format, std::ostream& out);

}  // namespace quillara
