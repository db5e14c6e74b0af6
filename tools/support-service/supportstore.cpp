#include "tools/support-service/supportstore.h"

#include <sqlite3.h>

namespace quillara::support {

namespace {

// Prepared statement that finalises itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLite can return SQLITE_OK with a null statement, for instance for blank SQL, so both are
    // checked.
    bool ok() const { return m_rc == SQLITE_OK && m_stmt; }
    sqlite3_stmt* get() const { return m_stmt; }

    void bind(int i, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes now; utf8 is gone when this function
        // returns, before the statement is stepped.
        sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, const QByteArray& blob) {
        sqlite3_bind_blob(m_stmt, i, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, int64_t value) { sqlite3_bind_int64(m_stmt, i, value); }

    QString text(int col) const {
        // The text call comes before sqlite3_column_bytes, so that the length is that of the UTF-8
        // form. The pointer lasts only until the next step, hence the copy.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col)) : QString();
    }
    QByteArray blob(int col) const {
        // SQLite returns a null pointer for a zero-length blob as well as for NULL; both become an
        // empty array.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, col));
        return p ? QByteArray(p, sqlite3_column_bytes(m_stmt, col)) : QByteArray();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

// Runs every statement in the string and drops any rows, so kSchema can create both tables in one
// call.
bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// IF NOT EXISTS lets an existing file be opened again with its rows untouched. AUTOINCREMENT keeps
// the id of a deleted message from being given out again.
constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  received_ms INTEGER NOT NULL,
  remote_address TEXT NOT NULL,
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  email TEXT NOT NULL,
  platform TEXT NOT NULL,
  app_info TEXT NOT NULL,
  lang TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS images (
  message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  mime TEXT NOT NULL,
  bytes BLOB NOT NULL,
  PRIMARY KEY (message_id, position)
);
)sql";

}  // namespace

SupportStore::~SupportStore() {
    if (m_db) sqlite3_close_v2(m_db);
}

QString SupportStore::lastError() const {
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("database not open");
}

bool SupportStore::open(const QString& path, QString* error) {
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        if (error) *error = lastError();
        // SQLite usually hands out a handle even when opening fails. It must be closed, but only
        // after lastError has read its message.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_db, 5000);
    // WAL with synchronous=FULL: each commit is synced to disk before sqlite3_step returns.
    const bool ok = exec(m_db, "PRAGMA journal_mode=WAL;") && exec(m_db, "PRAGMA synchronous=FULL;") &&
                    exec(m_db, "PRAGMA foreign_keys=ON;") && exec(m_db, kSchema);
    if (!ok) {
        if (error) *error = lastError();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    return true;
}

std::optional<int64_t> SupportStore::add(const SupportMessage& m, QString* error) {
    auto fail = [&]() -> std::optional<int64_t> {
        // The error is read before ROLLBACK, which would replace it with its own result.
        if (error) *error = lastError();
        exec(m_db, "ROLLBACK;");
        return std::nullopt;
    };
    if (!m_db) {
        if (error) *error = lastError();
        return std::nullopt;
    }
    // IMMEDIATE takes the write lock here, so waiting for another writer happens before any row is
    // inserted.
    if (!exec(m_db, "BEGIN IMMEDIATE;")) return fail();
    Statement insert(m_db,
                     "INSERT INTO messages (received_ms, remote_address, title, body, email, platform, "
                     "app_info, lang) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8);");
    if (!insert.ok()) return fail();
    insert.bind(1, int64_t(m.receivedMs));
    insert.bind(2, m.remoteAddress);
    insert.bind(3, m.title);
    insert.bind(4, m.body);
    insert.bind(5, m.email);
    insert.bind(6, m.platform);
    insert.bind(7, m.appInfo);
    insert.bind(8, m.lang);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) return fail();
    // The id must be taken before the loop, since each image insert changes the connection's last
    // rowid.
    const int64_t id = sqlite3_last_insert_rowid(m_db);
    for (int i = 0; i < m.images.size(); ++i) {
        Statement image(m_db,
                        "INSERT INTO images (message_id, position, mime, bytes) VALUES (?1, ?2, ?3, ?4);");
        if (!image.ok()) return fail();
        image.bind(1, id);
        // The list index becomes the position, so three images get 0, 1 and 2, and get returns
        // them in that order.
        image.bind(2, int64_t(i));
        image.bind(3, m.images[i].mime);
        image.bind(4, m.images[i].bytes);
        if (sqlite3_step(image.get()) != SQLITE_DONE) return fail();
    }
    if (!exec(m_db, "COMMIT;")) return fail();
    return id;
}

int64_t SupportStore::count() const {
    if (!m_db) return -1;
    Statement s(m_db, "SELECT COUNT(*) FROM messages;");
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_ROW) return -1;
    return sqlite3_column_int64(s.get(), 0);
}

// An unknown id and a failed query both give an empty result.
std::optional<SupportMessage> SupportStore::get(int64_t id) const {
    if (!m_db) return std::nullopt;
    Statement s(m_db,
                "SELECT received_ms, remote_address, title, body, email, platform, app_info, lang "
                "FROM messages WHERE id = ?1;");
    if (!s.ok()) return std::nullopt;
    s.bind(1, id);
    if (sqlite3_step(s.get()) != SQLITE_ROW) return std::nullopt;
    SupportMessage m;
    m.receivedMs = sqlite3_column_int64(s.get(), 0);
    m.remoteAddress = s.text(1);
    m.title = s.text(2);
    m.body = s.text(3);
    m.email = s.text(4);
    m.platform = s.text(5);
    m.appInfo = s.text(6);
    m.lang = s.text(7);
    Statement images(m_db, "SELECT mime, bytes FROM images WHERE message_id = ?1 ORDER BY position;");
    if (!images.ok()) return std::nullopt;
    images.bind(1, id);
    while (sqlite3_step(images.get()) == SQLITE_ROW) m.images.append({images.text(0), images.blob(1)});
    return m;
}

}  // namespace quillara::support
