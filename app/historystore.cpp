/*
 * Keeps translations in an SQLite table with a full-text index beside it that triggers hold in
 * step. Opening runs from open() through openFresh() to prepareSchema(); when the failure means a
 * damaged file, recoverFrom() moves that file away and calls openFresh() again. A non-null m_db is
 * what marks the store as open, and the member calls test it first, so a closed store answers with
 * empty results instead of failing. The listing and searching calls build their SQL and pass
 * through query(), which turns rows into entries. prune() and checkpoint() touch no member and
 * work on a short-lived connection of their own.
 */
#include "app/historystore.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/text/text.h"

namespace quillara {

namespace fs = std::filesystem;

namespace {

// Version of the file's layout (PRAGMA user_version).
constexpr int kSchemaVersion = 1;

// Runs at each open, hence IF NOT EXISTS throughout. The index stores no copy of the texts
// (content='entries'), so to remove a row it must be handed the exact old texts, which the delete
// trigger does. There is no update trigger: an UPDATE that changed source_text or translation
// would leave the index out of step, while one of starred does not touch it. The id is the table's
// rowid and grows with each insert, which is why ordering by id serves as ordering by age.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS entries(
  id INTEGER PRIMARY KEY,
  time INTEGER NOT NULL,
  source_text TEXT NOT NULL,
  translation TEXT NOT NULL,
  source_lang TEXT NOT NULL,
  target_lang TEXT NOT NULL,
  origin TEXT NOT NULL,
  starred INTEGER NOT NULL DEFAULT 0,
  cut INTEGER NOT NULL DEFAULT 0,
  lookup_key TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS entries_lookup ON entries(lookup_key);
CREATE VIRTUAL TABLE IF NOT EXISTS entries_text USING fts5(
  source_text, translation, content='entries', content_rowid='id', tokenize='trigram');
CREATE TRIGGER IF NOT EXISTS entries_added AFTER INSERT ON entries BEGIN
  INSERT INTO entries_text(rowid, source_text, translation) VALUES (new.id, new.source_text, new.translation);
END;
CREATE TRIGGER IF NOT EXISTS entries_removed AFTER DELETE ON entries BEGIN
  INSERT INTO entries_text(entries_text, rowid, source_text, translation)
    VALUES ('delete', old.id, old.source_text, old.translation);
END;
)sql";

// readRow() reads these by position, so a change of order or a new column must be made in both
// places.
constexpr const char* kColumns =
    "id, time, source_text, translation, source_lang, target_lang, origin, starred, cut, lookup_key";

// A prepared statement that finalizes itself.
class Statement {
public:
    // A failed prepare leaves m_stmt null and its code in m_rc; callers test ok() before they bind
    // or step.
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return m_rc == SQLITE_OK && m_stmt; }
    int prepareCode() const { return m_rc; }
    sqlite3_stmt* get() const { return m_stmt; }
    // Parameter numbers start at 1 and the length is in bytes, not characters. SQLITE_TRANSIENT
    // makes SQLite take its own copy, so a temporary string may be passed.
    void text(int i, const std::u16string& s) {
        sqlite3_bind_text16(m_stmt, i, s.data(), static_cast<int>(s.size() * sizeof(char16_t)),
                            SQLITE_TRANSIENT);
    }
    void text(int i, const std::string& s) {
        sqlite3_bind_text(m_stmt, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    void integer(int i, std::int64_t v) { sqlite3_bind_int64(m_stmt, i, v); }
    int step() { return sqlite3_step(m_stmt); }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

// The text is fetched before its size, because the fetch may convert it to UTF-16 and so change
// the byte count. A NULL column gives an empty string.
std::u16string columnText16(sqlite3_stmt* s, int i) {
    const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(s, i));
    if (!p) return {};
    return std::u16string(p, static_cast<std::size_t>(sqlite3_column_bytes16(s, i)) / sizeof(char16_t));
}

std::string columnText(sqlite3_stmt* s, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

// Expects a statement that selects kColumns and stands on a row; the numbers are positions in that
// list, starting at 0.
HistoryEntry readRow(sqlite3_stmt* s) {
    HistoryEntry e;
    e.id = sqlite3_column_int64(s, 0);
    e.time = sqlite3_column_int64(s, 1);
    e.sourceText = columnText16(s, 2);
    e.translation = columnText16(s, 3);
    e.sourceLang = columnText16(s, 4);
    e.targetLang = columnText16(s, 5);
    e.origin = historyOriginFromName(columnText(s, 6));
    e.starred = sqlite3_column_int(s, 7) != 0;
    e.cut = sqlite3_column_int(s, 8) != 0;
    e.lookupKey = columnText(s, 9);
    return e;
}

// Cuts `text` so that its UTF-8 form holds at most `maxBytes`, never inside a surrogate pair, and
// appends the mark. Returns false (text unchanged) when it fits.
bool cutToBytes(std::u16string& text, std::size_t maxBytes) {
    // Counts the UTF-8 size without converting. With the limit of 65536 and Hangul at 3 bytes
    // each, 21845 characters take 65535 bytes; the next would make 65538, so keep becomes 21845.
    // The mark is added on top of the limit.
    std::size_t bytes = 0;
    std::size_t keep = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        // A high surrogate followed by a low one is one character of 4 bytes. A lone surrogate
        // falls through to 3 bytes.
        const bool pair = u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                          text[i + 1] <= 0xDFFF;
        const std::size_t size = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (bytes + size > maxBytes) {
            // For a pair, i is still at its first half, so the cut drops both halves together.
            keep = i;
            break;
        }
        bytes += size;
        // Steps over the second half, which has already been counted.
        if (pair) ++i;
    }
    // A cut sets keep to an index below the size, so equality means that the whole text fitted.
    if (keep == text.size()) return false;
    text.resize(keep);
    text += HistoryStore::kCutMark;
    return true;
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool isDamage(int code) {
    // Extended result codes carry the primary one in their low byte: SQLITE_CORRUPT_VTAB is 267,
    // and 267 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// LIKE pattern for a substring, with the wildcards of `query` escaped by '\'.
std::u16string likePattern(const std::u16string& query) {
    // The query 50%_ becomes %50\%\_%, which matches those four characters literally anywhere in a
    // text. The SQL that uses it must say ESCAPE '\'.
    std::u16string p = u"%";
    for (char16_t c : query) {
        if (c == u'%' || c == u'_' || c == u'\\') p.push_back(u'\\');
        p.push_back(c);
    }
    p.push_back(u'%');
    return p;
}

}  // namespace

HistoryStore::~HistoryStore() {
    close();
}

// May be called repeatedly and on a store that was never opened. The _v2 form matters because
// recoverFrom() can run while a caller's Statement is still alive: SQLite then puts off freeing
// the connection until that statement is finalized.
void HistoryStore::close() {
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Starts from a clean state, so one store can be opened again on another path. Clearing
// m_movedAside also permits openFresh() one new recovery.
bool HistoryStore::open(const std::string& path) {
    close();
    m_path = path;
    m_problem.clear();
    m_movedAside.clear();
    std::error_code ec;
    const fs::path file = fs::u8path(path);
    // An error here is not reported by itself; if the folder is missing, opening the file fails
    // next and sets the problem.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    if (openFresh()) return true;
    return false;
}

// Opens m_path and prepares it, leaving m_db null on failure. It and recoverFrom() call each
// other; m_movedAside ends that after one round, since a file that fails after another was moved
// aside is not moved in turn.
bool HistoryStore::openFresh() {
    int rc = sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        // Waits up to two seconds for another connection's lock, such as that of prune(), before a
        // call gives up as busy.
        sqlite3_busy_timeout(m_db, 2000);
        if (prepareSchema()) return true;
        // The code and the message belong to the connection, so both are read before close()
        // below.
        rc = sqlite3_extended_errcode(m_db);
        // Keeps a more exact reason that prepareSchema() may already have set.
        if (m_problem.empty()) m_problem = sqlite3_errmsg(m_db);
    } else {
        // SQLite can fail without giving a handle, and then only the code can be turned into a
        // message.
        m_problem = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
    }
    // A failed open usually still yields a handle, which has to be closed too.
    close();
    if (isDamage(rc) && m_movedAside.empty()) {
        recoverFrom(rc);
        // recoverFrom() returns nothing; whether the fresh file opened is seen from m_db.
        return m_db != nullptr;
    }
    return false;
}

bool HistoryStore::prepareSchema() {
    // Reading the schema is the first thing that touches the file: a file that is not a database
    // fails here with SQLITE_NOTADB.
    char* error = nullptr;
    // WAL: a reader never blocks the writer, and a commit is one append to the journal, so a kill
    // in the middle of a write loses only that write. NORMAL sync keeps commits cheap; what is
    // committed survives the program's death (only a power cut may take the last commits).
    const char* setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;";
    // The message is allocated by SQLite, so it is copied into m_problem before sqlite3_free
    // releases it.
    if (sqlite3_exec(m_db, setup, nullptr, nullptr, &error) != SQLITE_OK) {
        m_problem = error ? error : "cannot set up the journal";
        sqlite3_free(error);
        return false;
    }
    {
        // journal_mode answers "delete" when it could not switch (a read-only file).
        Statement mode(m_db, "PRAGMA journal_mode");
        if (!mode.ok() || mode.step() != SQLITE_ROW || columnText(mode.get(), 0) != "wal") {
            m_problem = "the history file cannot be written";
            return false;
        }
    }
    if (sqlite3_exec(m_db, kSchema, nullptr, nullptr, &error) != SQLITE_OK) {
        m_problem = error ? error : "cannot create the tables";
        sqlite3_free(error);
        return false;
    }
    Statement version(m_db, "PRAGMA user_version");
    // A new file has user_version 0 and is stamped with 1 here; a file that already carries
    // another number keeps it.
    if (version.ok() && version.step() == SQLITE_ROW && sqlite3_column_int(version.get(), 0) == 0) {
        const std::string set = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
        sqlite3_exec(m_db, set.c_str(), nullptr, nullptr, nullptr);
    }
    // A file whose tables are there but whose pages are damaged is caught by the first read.
    Statement probe(m_db, "SELECT count(*) FROM entries");
    // Sets no problem of its own; openFresh() then fills it from the connection's message.
    if (!probe.ok()) return false;
    const int rc = probe.step();
    if (rc != SQLITE_ROW) {
        m_problem = sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

void HistoryStore::recoverFrom(int code) {
    close();
    const fs::path file = fs::u8path(m_path);
    // Adds a UTC stamp, as in history.db.broken-20270102-013000. If that name is taken, the loop
    // tries the same with -1, -2 and so on, so an earlier moved file is not overwritten.
    std::string target = m_path + ".broken-" + historyUtcTime(nowMs(), HistoryTimeStyle::stamp);
    std::error_code ec;
    for (int n = 1; fs::exists(fs::u8path(target), ec); ++n)
        target =
            m_path + ".broken-" + historyUtcTime(nowMs(), HistoryTimeStyle::stamp) + "-" + std::to_string(n);
    fs::rename(file, fs::u8path(target), ec);
    // The damaged file stays where it is and the store stays closed, because opening m_path again
    // would only meet the same file.
    if (ec) {
        m_problem = "the damaged history file cannot be moved aside: " + ec.message();
        return;
    }
    // The journal belongs to the damaged file; the shared-memory index is rebuilt from it.
    fs::rename(fs::u8path(m_path + "-wal"), fs::u8path(target + "-wal"), ec);
    fs::remove(fs::u8path(m_path + "-shm"), ec);
    // Must be set before openFresh() runs, which reads it to decide whether another recovery is
    // allowed.
    m_movedAside = target;
    std::fprintf(stderr, "[history] %s is damaged (%s); moved aside as %s, starting a new one\n",
                 m_path.c_str(), sqlite3_errstr(code), target.c_str());
    m_problem.clear();
    openFresh();
}

// Takes the entry by value because the time, the texts and the cut flag are adjusted before
// storing; the caller's copy keeps its full texts.
std::optional<std::int64_t> HistoryStore::add(HistoryEntry entry) {
    if (!m_db) return std::nullopt;
    if (entry.time == 0) entry.time = nowMs();
    // Either side may be the long one: a pasted document or its translation.
    const bool cutSource = cutToBytes(entry.sourceText, kMaxTextBytes);
    const bool cutTranslation = cutToBytes(entry.translation, kMaxTextBytes);
    // Keeps a flag the caller had set and adds to it; recall() skips entries that carry it.
    entry.cut = entry.cut || cutSource || cutTranslation;
    Statement s(
        m_db,
        "INSERT INTO entries(time, source_text, translation, source_lang, target_lang, origin, starred, "
        "cut, lookup_key) VALUES (?,?,?,?,?,?,?,?,?)");
    if (!s.ok()) {
        recoverFrom(s.prepareCode());
        return std::nullopt;
    }
    // The numbers follow the column list of the INSERT above, so both change together.
    s.integer(1, entry.time);
    s.text(2, entry.sourceText);
    s.text(3, entry.translation);
    s.text(4, entry.sourceLang);
    s.text(5, entry.targetLang);
    s.text(6, std::string(historyOriginName(entry.origin)));
    s.integer(7, entry.starred ? 1 : 0);
    s.integer(8, entry.cut ? 1 : 0);
    s.text(9, entry.lookupKey);
    const int rc = s.step();
    if (rc != SQLITE_DONE) {
        // Damage starts a fresh file, but this entry is not written again to it. After another
        // failure, such as a lock held too long, the store stays open.
        if (isDamage(rc)) recoverFrom(rc);
        return std::nullopt;
    }
    // SQLite restores this value when a trigger ends, so the index insert done by entries_added
    // does not disturb it.
    return sqlite3_last_insert_rowid(m_db);
}

std::optional<std::u16string> HistoryStore::recall(const std::string& lookupKey) {
    // Entries may be stored without a key; refusing an empty one keeps them from matching each
    // other.
    if (!m_db || lookupKey.empty()) return std::nullopt;
    // A cut translation is not the whole answer, so it is never served again.
    Statement s(m_db,
                "SELECT translation FROM entries WHERE lookup_key = ? AND cut = 0 ORDER BY id DESC LIMIT 1");
    if (!s.ok()) return std::nullopt;
    s.text(1, lookupKey);
    const int rc = s.step();
    if (rc == SQLITE_ROW) return columnText16(s.get(), 0);
    if (isDamage(rc)) recoverFrom(rc);
    return std::nullopt;
}

// Prepares, lets bind set the parameters, then reads to the end. The vector is empty for a closed
// store as well as for no match.
std::vector<HistoryEntry> HistoryStore::query(const char* sql,
                                              const std::function<void(sqlite3_stmt*)>& bind) {
    std::vector<HistoryEntry> out;
    if (!m_db) return out;
    Statement s(m_db, sql);
    if (!s.ok()) return out;
    bind(s.get());
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) out.push_back(readRow(s.get()));
    if (isDamage(rc)) {
        // After damage the rows read so far are dropped, since the store now stands on a new file
        // where their ids mean nothing.
        out.clear();
        recoverFrom(rc);
    }
    return out;
}

std::vector<HistoryEntry> HistoryStore::list(std::size_t limit, std::size_t offset) {
    const std::string sql =
        std::string("SELECT ") + kColumns + " FROM entries ORDER BY id DESC LIMIT ? OFFSET ?";
    return query(sql.c_str(), [&](sqlite3_stmt* s) {
        // SQLite takes a negative LIMIT as no limit, so 0 is passed as -1.
        sqlite3_bind_int64(s, 1, limit == 0 ? -1 : static_cast<std::int64_t>(limit));
        sqlite3_bind_int64(s, 2, static_cast<std::int64_t>(offset));
    });
}

// Takes one of three ways by the length of the trimmed query: blank lists, three or more
// characters use the index, one or two scan the table.
std::vector<HistoryEntry> HistoryStore::search(const std::u16string& raw, std::size_t limit) {
    const std::u16string q = text::trim(raw);
    if (q.empty()) return list(limit);
    const std::int64_t n = limit == 0 ? -1 : static_cast<std::int64_t>(limit);
    // Counts code points, not UTF-16 units: an emoji outside the basic plane has two units but is
    // one character for the trigram tokenizer.
    if (text::codePointCount(q) >= 3) {  // a trigram needs three
        // The query is one FTS5 phrase: quoted, with its own quotes doubled, and bound as a value,
        // so that no character of it is read as query syntax.
        std::u16string phrase = u"\"";
        // The query say "hi" is bound as "say ""hi""".
        for (char16_t c : q) {
            if (c == u'"') phrase.push_back(u'"');
            phrase.push_back(c);
        }
        phrase.push_back(u'"');
        // The index supplies matching rowids only; the rows come from entries, ordered by id and
        // not by relevance.
        const std::string sql =
            std::string("SELECT ") + kColumns +
            " FROM entries WHERE id IN (SELECT rowid FROM entries_text WHERE entries_text "
            "MATCH ?) ORDER BY id DESC LIMIT ?";
        return query(sql.c_str(), [&](sqlite3_stmt* s) {
            sqlite3_bind_text16(s, 1, phrase.data(), static_cast<int>(phrase.size() * 2), SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 2, n);
        });
    }
    // One or two characters (a common Korean or Japanese word) are below the trigram's reach.
    const std::u16string pattern = likePattern(q);
    // ?1 is bound once and used for both sides. The leading % rules out an index, so this reads
    // the table row by row.
    const std::string sql =
        std::string("SELECT ") + kColumns +
        " FROM entries WHERE source_text LIKE ?1 ESCAPE '\\' OR translation LIKE ?1 ESCAPE "
        "'\\' ORDER BY id DESC LIMIT ?2";
    return query(sql.c_str(), [&](sqlite3_stmt* s) {
        sqlite3_bind_text16(s, 1, pattern.data(), static_cast<int>(pattern.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 2, n);
    });
}

// The id is the primary key, so there is at most one row; a closed store gives nothing as well.
std::optional<HistoryEntry> HistoryStore::get(std::int64_t id) {
    const std::string sql = std::string("SELECT ") + kColumns + " FROM entries WHERE id = ?";
    auto rows = query(sql.c_str(), [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); });
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

bool HistoryStore::setStarred(std::int64_t id, bool starred) {
    if (!m_db) return false;
    Statement s(m_db, "UPDATE entries SET starred = ? WHERE id = ?");
    if (!s.ok()) return false;
    s.integer(1, starred ? 1 : 0);
    s.integer(2, id);
    // An unknown id runs without error but changes no row, hence the count. A row that already had
    // this value still counts as changed.
    return s.step() == SQLITE_DONE && sqlite3_changes(m_db) == 1;
}

bool HistoryStore::remove(std::int64_t id) {
    if (!m_db) return false;
    Statement s(m_db, "DELETE FROM entries WHERE id = ?");
    if (!s.ok()) return false;
    s.integer(1, id);
    // Rows changed by triggers are not part of sqlite3_changes, so the index clean-up in
    // entries_removed leaves the count at 1.
    return s.step() == SQLITE_DONE && sqlite3_changes(m_db) == 1;
}

bool HistoryStore::clear() {
    if (!m_db) return false;
    // The index is emptied with its own command, which is much faster than a delete per row.
    const char* sql =
        "BEGIN; DELETE FROM entries; INSERT INTO entries_text(entries_text) VALUES('delete-all'); COMMIT;";
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        // sqlite3_exec stops at the statement that failed, which can leave the transaction open;
        // without the rollback later writes would land inside it.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    // The deleted texts should not linger in the journal or in free pages.
    sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE); VACUUM;", nullptr, nullptr, nullptr);
    // The entries are gone once COMMIT succeeds, so the tidying after it does not affect the
    // result. It has to follow the commit, as VACUUM cannot run inside a transaction.
    return true;
}

std::int64_t HistoryStore::count() {
    if (!m_db) return 0;
    Statement s(m_db, "SELECT count(*) FROM entries");
    if (!s.ok() || s.step() != SQLITE_ROW) return 0;
    return sqlite3_column_int64(s.get(), 0);
}

// Hands over one row at a time instead of building a vector, so a large history need not fit in
// memory. The statement stays open while row runs.
void HistoryStore::forEach(const std::function<bool(const HistoryEntry&)>& row) {
    if (!m_db) return;
    const std::string sql = std::string("SELECT ") + kColumns + " FROM entries ORDER BY id";
    Statement s(m_db, sql.c_str());
    if (!s.ok()) return;
    while (s.step() == SQLITE_ROW)
        if (!row(readRow(s.get()))) break;
}

std::optional<std::int64_t> HistoryStore::prune(const std::string& path, std::size_t limit) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is a failure and not a new empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return std::nullopt;
    }
    sqlite3_busy_timeout(db, 5000);
    std::optional<std::int64_t> deleted;
    {
        // The id of the limit-th newest entry; every unstarred one older than it goes.
        Statement s(db,
                    "DELETE FROM entries WHERE starred = 0 AND id < "
                    "(SELECT id FROM entries ORDER BY id DESC LIMIT 1 OFFSET ?)");
        if (s.ok()) {
            // With limit 3 and ids 1 to 10, the offset 2 lands on id 8, and unstarred entries
            // below 8 go. Starred ones among the newest count towards the limit. With fewer
            // entries than the limit the subquery is NULL, the comparison is not true, and nothing
            // is deleted.
            s.integer(1, static_cast<std::int64_t>(limit == 0 ? 0 : limit - 1));
            // Zero deleted is a result of its own, distinct from the empty optional of a failure.
            // The block ends the statement before the connection is closed.
            if (s.step() == SQLITE_DONE) deleted = sqlite3_changes64(db);
        }
    }
    sqlite3_close_v2(db);
    return deleted;
}

bool HistoryStore::checkpoint(const std::string& path) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok)
        ok = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK;
    // Runs on failure too: the handle may exist after a failed open, and closing a null one does
    // nothing.
    sqlite3_close_v2(db);
    return ok;
}

std::string HistoryStore::integrityCheck() {
    if (!m_db) return "closed";
    Statement s(m_db, "PRAGMA integrity_check");
    if (!s.ok()) return sqlite3_errmsg(m_db);
    std::string out;
    // A sound file gives the single row "ok"; otherwise each finding is a row, joined here by line
    // breaks. A fault in the text index is added below, so the result is then no longer just "ok".
    while (s.step() == SQLITE_ROW) {
        if (!out.empty()) out += "\n";
        out += columnText(s.get(), 0);
    }
    // The text index is checked by its own command.
    if (sqlite3_exec(m_db, "INSERT INTO entries_text(entries_text) VALUES('integrity-check')", nullptr,
                     nullptr, nullptr) != SQLITE_OK)
        out += std::string(out.empty() ? "" : "\n") + "text index: " + sqlite3_errmsg(m_db);
    return out;
}

}  // namespace quillara
