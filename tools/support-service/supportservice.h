// The support service: a small HTTP/1.1 server with one route, POST /v1/support, that checks a
// support message and stores it durably before answering. One request per connection (the answer
// closes it). Bodies are refused by their declared length before they are read, so an oversized or
// endless upload never sits in memory.
//
// Abuse limits (all in SupportServiceOptions): connections are limited in total and per client
// address, and a connection over either limit is answered 503 with Retry-After instead of being
// reset; the request line and headers must arrive whole within a deadline, and a body must keep
// arriving (an idle limit and a least average rate), so a client sending a byte a second cannot
// hold a slot; the declared lengths of all unfinished bodies together are bounded, so many large
// uploads that never finish cannot take the memory. A line ending that is a bare LF is a 400 at once.
//
// Answers (JSON objects; "error" names the failure):
//   200 {"id": N}                         stored (committed to disk before the answer)
//   400 {"error":"bad_json"}              body is not a JSON object
//   400 {"error":"invalid","field":F}     member F is missing, of the wrong type or out of limits
//   400 bad_request (also a bare LF line ending), 404 not_found, 405 method_not_allowed (with Allow),
//   408 timeout, 411 length_required (no Content-Length, or a chunked body), 413 too_large,
//   429 rate_limited (with Retry-After), 431 headers_too_large, 500 storage (the message could not
//   be stored; nothing of it is kept), 503 busy (with Retry-After: a connection or body limit is full)
#pragma once

#include "tools/support-service/supportstore.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QSslConfiguration>

#include <chrono>
#include <deque>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace quillara::support {

// Limits of the members of a support message (lengths in UTF-16 code units, as the client counts).
inline constexpr int kMaxTitle = 100;
inline constexpr int kMaxBody = 3000;
inline constexpr int kMaxEmail = 120;
inline constexpr int kMaxAppInfo = 200;
inline constexpr int kMaxImages = 10;

struct SupportServiceOptions {
    QString databasePath;
    qint64 maxBodyBytes = 8 * 1024 * 1024;  // a larger declared body is answered 413
    int maxHeaderBytes = 16 * 1024;         // request line and headers together
    int rateLimit = 10;                     // requests per address within `rateWindow`
    std::chrono::milliseconds rateWindow{std::chrono::hours(1)};
    std::chrono::milliseconds headerTimeout{5000};  // request line and headers must arrive within this
    std::chrono::milliseconds idleTimeout{5000};    // a body that sends nothing for this long is cut off
    qint64 minBodyRate = 4096;  // bytes per second a body must average (after one idleTimeout of grace)
    int maxConnections = 512;   // open connections in total
    int maxConnectionsPerAddress = 16;  // open connections of one client address
    // Declared bytes of all unfinished bodies over 64 KiB together (smaller ones are bounded by
    // the connection limits and always let in).
    qint64 maxPendingBodyBytes = 32 * 1024 * 1024;
    QSslConfiguration tls;            // with a local certificate: HTTPS; else plain HTTP
    std::function<qint64()> clockMs;  // monotonic milliseconds; empty: the system's
};

// Checks the members of a support message and fills `out` (text members trimmed where the client
// trims). Returns the name of the first member that fails, or an empty string when all pass.
QString validateSupport(const QJsonObject& object, SupportMessage* out);

class SupportService : public QObject {
    Q_OBJECT

public:
    explicit SupportService(SupportServiceOptions options, QObject* parent = nullptr);
    ~SupportService() override;

    // Opens the database and starts listening. Returns false and sets `error` on failure.
    bool start(const QHostAddress& address, quint16 port, QString* error = nullptr);
    quint16 port() const;
    SupportStore& store() { return m_store; }

signals:
    // After a message has been stored (for logs and tests).
    void stored(qint64 id);

private:
    struct Connection;

    void onPending();
    void onReadable(Connection* c);
    void handleHeaders(Connection* c);
    void handleBody(Connection* c);
    void respond(Connection* c, int status, const QJsonObject& body,
                 const QList<QPair<QByteArray, QByteArray>>& headers = {}, bool drain = false);
    void drop(Connection* c);
    void reject(QTcpSocket* socket);
    void releaseBody(Connection* c);
    void armBodyDeadline(Connection* c);
    bool allow(const QString& address);
    qint64 now() const;

    SupportServiceOptions m_options;
    SupportStore m_store;
    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, Connection*> m_connections;
    QHash<QString, std::deque<qint64>> m_requests;  // address -> times of its recent requests
    QHash<QString, int> m_perAddress;               // address -> its open connections
    qint64 m_pendingBodyBytes = 0;                  // declared lengths of the bodies being read
    int m_rejecting = 0;                            // connections answered 503, not yet closed
};

}  // namespace quillara::support
