// The support service's message store: one SQLite database file. Every `add` is one transaction
// committed with a full sync (WAL journal, synchronous=FULL) before it returns, so a message whose
// request was answered with success survives a crash or power cut right after the answer.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

struct sqlite3;

namespace quillara::support {

struct SupportImage {
    QString mime;      // "image/jpeg", "image/png" or "image/webp"
    QByteArray bytes;  // the decoded image
};

struct SupportMessage {
    QString title;
    QString body;
    QString email;  // "" when the sender left none
    QString platform;
    QString appInfo;
    QString lang;
    QList<SupportImage> images;
    QString remoteAddress;
    qint64 receivedMs = 0;  // milliseconds since the epoch, UTC
};

class SupportStore {
public:
    SupportStore() = default;
    ~SupportStore();
    SupportStore(const SupportStore&) = delete;
    SupportStore& operator=(const SupportStore&) = delete;

    // Opens (creating when missing) the database file and its tables. Returns false and sets
    // `error` when the file cannot be opened or is not a database of this service.
    bool open(const QString& path, QString* error = nullptr);
    bool isOpen() const { return m_db != nullptr; }

    // Stores one message with its images in one durable transaction. Returns the new message's
    // id, or nothing (with `error` set) when it could not be stored; then nothing of it is kept.
    std::optional<int64_t> add(const SupportMessage& message, QString* error = nullptr);

    // Number of stored messages (for tests and the operator), -1 on error.
    int64_t count() const;
    // One stored message by id, with its images.
    std::optional<SupportMessage> get(int64_t id) const;

private:
    QString lastError() const;
    sqlite3* m_db = nullptr;
};

}  // namespace quillara::support
