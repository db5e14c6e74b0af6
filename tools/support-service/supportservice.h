// The support service: a small HTTP/1.1 server with one route, POST /v1/support, that checks a
// support message and stores it durably before answering. One request per connection (the answer
// closes it). Bodies are refused by their declared length before they are read, so an oversized or
// endless upload never sits in memory; every connection has a read deadline.
//
// Answers (JSON objects; "error" names the failure):
//   200 {"id": N}                         stored (committed to disk before the answer)
//   400 {"error":"bad_json"}              body is not a JSON object
//   400 {"error":"invalid","field":F}     member F is missing, of the wrong type or out of limits
//   404 not_found, 405 method_not_allowed (with Allow), 411 length_required (no Content-Length,
//   or a chunked body), 413 too_large, 429 rate_limited (with Retry-After), 431 headers_too_large,
//   500 storage (the message could not be stored; nothing of it is kept)
#pragma once

#include "supportstore.h"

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
    qint64 maxBodyBytes = 8 * 1024 * 1024;     // a larger declared body is answered 413
    int maxHeaderBytes = 16 * 1024;            // request line and headers together
    int rateLimit = 10;                        // requests per address within `rateWindow`
    std::chrono::milliseconds rateWindow{std::chrono::hours(1)};
    std::chrono::milliseconds readTimeout{10000};  // a request must arrive whole within this
    int maxConnections = 256;                  // further connections are closed at once
    QSslConfiguration tls;                     // with a local certificate: HTTPS; else plain HTTP
    std::function<qint64()> clockMs;           // monotonic milliseconds; empty: the system's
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
    bool allow(const QString& address);
    qint64 now() const;

    SupportServiceOptions m_options;
    SupportStore m_store;
    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, Connection*> m_connections;
    QHash<QString, std::deque<qint64>> m_requests;  // address -> times of its recent requests
};

}  // namespace quillara::support
