#include "tools/support-service/supportservice.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>

#include <sys/socket.h>

namespace quillara::support {

namespace {

const QRegularExpression& emailPattern() {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral(R"([A-Za-z0-9._+-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+)")));
    return re;
}

const QRegularExpression& langPattern() {
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9-]{1,16}")));
    return re;
}

const QRegularExpression& platformPattern() {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9]{1,16}")));
    return re;
}

// The image format its first bytes show ("jpeg", "png", "webp"), or empty.
QString imageFormat(const QByteArray& b) {
    auto u = [&](int i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() > 3 && u(0) == 0xFF && u(1) == 0xD8 && u(2) == 0xFF) return QStringLiteral("jpeg");
    if (b.size() > 8 && u(0) == 0x89 && u(1) == 0x50 && u(2) == 0x4E) return QStringLiteral("png");
    if (b.size() >= 13 && b.startsWith("RIFF") && b.mid(8, 4) == "WEBP") return QStringLiteral("webp");
    return {};
}

// A data URL of a recognised image whose declared type matches its bytes.
bool decodeImage(const QString& url, SupportImage* out) {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("data:image/(jpeg|png|webp);base64,([A-Za-z0-9+/]+={0,2})")));
    const auto m = re.match(url);
    if (!m.hasMatch()) return false;
    const auto decoded =
        QByteArray::fromBase64Encoding(m.captured(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || imageFormat(*decoded) != m.captured(1)) return false;
    out->mime = QStringLiteral("image/") + m.captured(1);
    out->bytes = *decoded;
    return true;
}

// A string member, trimmed, within `max` code units; `required` also refuses an empty value.
bool textMember(const QJsonObject& o, const char* key, int max, bool required, QString* out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) return false;
    *out = v.toString().trimmed();
    if (out->size() > max) return false;
    return !required || !out->isEmpty();
}

QByteArray reason(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Content Too Large";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        default:
            return "Internal Server Error";
    }
}

QJsonObject error(const char* code) {
    return QJsonObject{{QStringLiteral("error"), QLatin1String(code)}};
}

// The client's address as the limits count it: ::ffff:a.b.c.d counts as a.b.c.d.
QString clientAddress(const QTcpSocket* socket) {
    const QHostAddress peer = socket->peerAddress();
    bool v4 = false;
    const quint32 ip4 = peer.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4).toString() : peer.toString();
}

// What Qt reads ahead from the kernel per connection; the service takes it out at every readyRead,
// so a fast sender waits in its own socket buffers instead of in ours.
constexpr qint64 kReadAhead = 64 * 1024;

// How long an answered connection may still send before it is closed (seconds, also Retry-After of
// a 503: a full limit frees up as soon as slow clients time out).
constexpr int kDrainMs = 2000;
constexpr int kBusyRetrySeconds = 1;

// A body up to this size does not count against maxPendingBodyBytes.
constexpr qint64 kSmallBody = 64 * 1024;

}  // namespace

QString validateSupport(const QJsonObject& o, SupportMessage* out) {
    if (!textMember(o, "title", kMaxTitle, true, &out->title)) return QStringLiteral("title");
    if (!textMember(o, "body", kMaxBody, true, &out->body)) return QStringLiteral("body");
    if (!textMember(o, "email", kMaxEmail, false, &out->email) ||
        (!out->email.isEmpty() && !emailPattern().match(out->email).hasMatch()))
        return QStringLiteral("email");
    if (!textMember(o, "platform", 16, true, &out->platform) ||
        !platformPattern().match(out->platform).hasMatch())
        return QStringLiteral("platform");
    if (!textMember(o, "appInfo", kMaxAppInfo, false, &out->appInfo)) return QStringLiteral("appInfo");
    if (!textMember(o, "lang", 16, true, &out->lang) || !langPattern().match(out->lang).hasMatch())
        return QStringLiteral("lang");
    const QJsonValue images = o.value(QLatin1String("images"));
    if (!images.isUndefined()) {
        if (!images.isArray() || images.toArray().size() > kMaxImages) return QStringLiteral("images");
        for (const QJsonValue& v : images.toArray()) {
            SupportImage image;
            if (!v.isString() || !decodeImage(v.toString(), &image)) return QStringLiteral("images");
            out->images.append(image);
        }
    }
    return {};
}

struct SupportService::Connection {
    enum class Stage { headers, body, draining };
    QTcpSocket* socket = nullptr;
    QTimer deadline;
    QByteArray buffer;
    Stage stage = Stage::headers;
    qint64 contentLength = 0;
    qint64 reserved = 0;      // this body's share of m_pendingBodyBytes
    qsizetype scanned = 0;    // header bytes already checked for bare LF line ends
    QElapsedTimer bodyClock;  // since the headers ended
    QString address;
    bool counted = true;  // counts against the connection limits (false: answered 503 at once)
};

SupportService::SupportService(SupportServiceOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
    if (!m_options.clockMs) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_options.clockMs = [timer] { return timer->elapsed(); };
    }
}

SupportService::~SupportService() {
    for (Connection* c : std::as_const(m_connections)) {
        c->socket->disconnect(this);
        c->socket->abort();
        c->socket->deleteLater();
        delete c;
    }
}

qint64 SupportService::now() const {
    return m_options.clockMs();
}

bool SupportService::start(const QHostAddress& address, quint16 port, QString* error) {
    if (!m_store.open(m_options.databasePath, error)) return false;
    if (!m_options.tls.localCertificate().isNull()) {
        auto* tls = new QSslServer(this);
        tls->setSslConfiguration(m_options.tls);
        tls->setHandshakeTimeout(int(m_options.headerTimeout.count()));
        m_server = tls;
    } else {
        m_server = new QTcpServer(this);
    }
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &SupportService::onPending);
    if (!m_server->listen(address, port)) {
        if (error) *error = m_server->errorString();
        return false;
    }
    return true;
}

quint16 SupportService::port() const {
    return m_server ? m_server->serverPort() : 0;
}

void SupportService::onPending() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        const QString address = clientAddress(socket);
        const qsizetype open = m_connections.size() - m_rejecting;
        const bool full = open >= m_options.maxConnections ||
                          m_perAddress.value(address) >= m_options.maxConnectionsPerAddress;
        if (full && m_rejecting >= m_options.maxConnections) {
            // Even the connections being refused fill their own limit: only a reset is left.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* c = new Connection;
        c->socket = socket;
        c->address = address;
        c->counted = !full;
        socket->setReadBufferSize(kReadAhead);
        m_connections.insert(socket, c);
        if (full)
            ++m_rejecting;
        else
            ++m_perAddress[address];
        c->deadline.setSingleShot(true);
        connect(&c->deadline, &QTimer::timeout, this, [this, c] {
            if (c->stage == Connection::Stage::draining)
                drop(c);
            else
                respond(c, 408, error("timeout"), {}, true);
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { onReadable(c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] { drop(c); });
        if (full) {
            respond(c, 503, error("busy"), {{"Retry-After", QByteArray::number(kBusyRetrySeconds)}}, true);
            continue;
        }
        // The whole head must arrive within the deadline, however steadily it trickles in.
        c->deadline.start(m_options.headerTimeout);
        onReadable(c);
    }
}

void SupportService::onReadable(Connection* c) {
    if (c->stage == Connection::Stage::draining) {
        c->socket->readAll();  // discarded: the answer is already on its way
        return;
    }
    c->buffer += c->socket->readAll();
    if (c->stage == Connection::Stage::headers) handleHeaders(c);
    if (c->stage == Connection::Stage::body) {
        armBodyDeadline(c);
        handleBody(c);
    }
}

// A body is cut off when nothing arrives for idleTimeout, or when it falls behind minBodyRate
// (counted after one idleTimeout of grace): a slow trickle cannot hold its slot and its reserved
// bytes for long, while a slow but real upload gets all the time its size needs at that rate.
void SupportService::armBodyDeadline(Connection* c) {
    const qint64 idle = m_options.idleTimeout.count();
    const qint64 rate = std::max<qint64>(m_options.minBodyRate, 1);
    const qint64 byRate = idle + qint64(c->buffer.size()) * 1000 / rate - c->bodyClock.elapsed();
    c->deadline.start(int(std::clamp<qint64>(std::min(idle, byRate), 0, std::numeric_limits<int>::max())));
}

void SupportService::handleHeaders(Connection* c) {
    const qsizetype end = c->buffer.indexOf("\r\n\r\n");
    // Lines must end in CRLF; a bare LF would otherwise leave the head unfinished until the deadline.
    const qsizetype head = end < 0 ? c->buffer.size() : end + 4;
    for (qsizetype i = c->scanned; i < head; ++i) {
        if (c->buffer[i] == '\n' && (i == 0 || c->buffer[i - 1] != '\r')) {
            respond(c, 400, error("bad_request"), {}, true);
            return;
        }
    }
    c->scanned = head;
    if (end < 0) {
        if (c->buffer.size() > m_options.maxHeaderBytes)
            respond(c, 431, error("headers_too_large"), {}, true);
        return;
    }
    if (end > m_options.maxHeaderBytes) {
        respond(c, 431, error("headers_too_large"), {}, true);
        return;
    }
    const QList<QByteArray> lines = c->buffer.left(end).split('\n');
    c->buffer.remove(0, end + 4);
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    if (request.size() != 3 || !request[2].startsWith("HTTP/1.")) {
        respond(c, 400, error("bad_request"), {}, true);
        return;
    }
    QByteArray contentLength;
    bool chunked = false, expectContinue = false, duplicateLength = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            if (!contentLength.isNull() && contentLength != value) duplicateLength = true;
            contentLength = value;
        } else if (name == "transfer-encoding") {
            chunked = true;
        } else if (name == "expect" && value.toLower() == "100-continue") {
            expectContinue = true;
        }
    }
    const QByteArray target = request[1];
    const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    if (path != "/v1/support") {
        respond(c, 404, error("not_found"), {}, true);
        return;
    }
    if (request[0] != "POST") {
        respond(c, 405, error("method_not_allowed"), {{"Allow", "POST"}}, true);
        return;
    }
    if (!allow(c->address)) {
        const qint64 retry = (m_options.rateWindow.count() + 999) / 1000;
        respond(c, 429, error("rate_limited"), {{"Retry-After", QByteArray::number(retry)}}, true);
        return;
    }
    bool ok = false;
    const qint64 length = contentLength.toLongLong(&ok);
    if (chunked || contentLength.isNull() || duplicateLength) {
        respond(c, 411, error("length_required"), {}, true);
        return;
    }
    if (!ok || length < 0 || contentLength.startsWith('+')) {
        respond(c, 400, error("bad_request"), {}, true);
        return;
    }
    if (length > m_options.maxBodyBytes) {
        respond(c, 413, error("too_large"), {}, true);
        return;
    }
    // Large bodies share the pending budget; small ones (every message without images) are always
    // let in, their memory already bounded by the connection limit, so that a few large uploads
    // that never finish cannot keep ordinary messages out.
    const qint64 share = length > kSmallBody ? length : 0;
    if (share > 0 && m_pendingBodyBytes + share > m_options.maxPendingBodyBytes) {
        // Bodies being read already hold all the memory allowed for them.
        respond(c, 503, error("busy"), {{"Retry-After", QByteArray::number(kBusyRetrySeconds)}}, true);
        return;
    }
    c->reserved = share;
    m_pendingBodyBytes += share;
    c->buffer.reserve(length);
    c->contentLength = length;
    c->stage = Connection::Stage::body;
    c->bodyClock.start();
    if (expectContinue) c->socket->write("HTTP/1.1 100 Continue\r\n\r\n");
}

void SupportService::handleBody(Connection* c) {
    if (c->buffer.size() < c->contentLength) return;
    const QByteArray body = c->buffer.left(c->contentLength);
    c->buffer.clear();
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        respond(c, 400, error("bad_json"));
        return;
    }
    SupportMessage message;
    const QString field = validateSupport(doc.object(), &message);
    if (!field.isEmpty()) {
        QJsonObject answer = error("invalid");
        answer.insert(QStringLiteral("field"), field);
        respond(c, 400, answer);
        return;
    }
    message.remoteAddress = c->address;
    message.receivedMs = QDateTime::currentMSecsSinceEpoch();
    QString storeError;
    const auto id = m_store.add(message, &storeError);
    if (!id) {
        qWarning("support: could not store a message: %s", qPrintable(storeError));
        respond(c, 500, error("storage"));
        return;
    }
    respond(c, 200, QJsonObject{{QStringLiteral("id"), double(*id)}});
    emit stored(*id);
}

void SupportService::respond(Connection* c, int status, const QJsonObject& body,
                             const QList<QPair<QByteArray, QByteArray>>& headers, bool drain) {
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) +
           "\r\nConnection: close\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    out += "\r\n" + json;
    c->socket->write(out);
    c->socket->flush();
    c->stage = Connection::Stage::draining;
    c->buffer = QByteArray();
    releaseBody(c);
    c->deadline.start(kDrainMs);
    if (drain) {
        // The client may still be sending a body we refuse to read. Closing now would reset the
        // connection and could destroy the answer before the client reads it, so end our side
        // and discard what still arrives, for a bounded time, until the client closes.
        if (!qobject_cast<QSslSocket*>(c->socket)) {
            if (c->socket->bytesToWrite() == 0)
                ::shutdown(int(c->socket->socketDescriptor()), SHUT_WR);
            else
                connect(c->socket, &QTcpSocket::bytesWritten, this, [c] {
                    if (c->socket->bytesToWrite() == 0)
                        ::shutdown(int(c->socket->socketDescriptor()), SHUT_WR);
                });
        }
        return;
    }
    c->socket->disconnectFromHost();
}

void SupportService::releaseBody(Connection* c) {
    m_pendingBodyBytes -= c->reserved;
    c->reserved = 0;
}

void SupportService::drop(Connection* c) {
    if (!m_connections.remove(c->socket)) return;
    releaseBody(c);
    if (!c->counted) {
        --m_rejecting;
    } else if (--m_perAddress[c->address] <= 0) {
        m_perAddress.remove(c->address);
    }
    c->socket->disconnect(this);
    c->deadline.stop();
    c->socket->abort();
    c->socket->deleteLater();
    // Deleted from the event loop: drop may run inside a signal of the connection's own timer.
    QMetaObject::invokeMethod(
        this, [c] { delete c; }, Qt::QueuedConnection);
}

bool SupportService::allow(const QString& address) {
    const qint64 t = now();
    const qint64 window = m_options.rateWindow.count();
    if (m_requests.size() > 4096) {
        // Forget addresses whose requests have all left the window, so the table stays small.
        for (auto it = m_requests.begin(); it != m_requests.end();)
            it = (it->empty() || t - it->back() >= window) ? m_requests.erase(it) : std::next(it);
    }
    std::deque<qint64>& times = m_requests[address];
    while (!times.empty() && t - times.front() >= window) times.pop_front();
    if (int(times.size()) >= m_options.rateLimit) return false;
    times.push_back(t);
    return true;
}

}  // namespace quillara::support
