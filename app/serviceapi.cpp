/*
 * Sends JSON requests to a web service and reduces whatever happens to one ServiceResult: ok, api,
 * timeout or transport. supportBody() prepares the body, and support() passes it to call(), which
 * checks the address, sends the request and guards it with an idle timer and a size limit.
 * Timeouts, oversized downloads and a vanished context all abort the reply, so they meet in the
 * one finished handler that sorts out the result. The callback runs from the event loop, and only
 * while its context object lives.
 */
#include "app/serviceapi.h"

#include "app/system.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTimer>

#ifndef QUILLARA_SUPPORT_URL
#define QUILLARA_SUPPORT_URL ""
#endif
#ifndef QUILLARA_VERSION
#define QUILLARA_VERSION "0.0.0"
#endif
#ifndef QUILLARA_BUILD_NUMBER
#define QUILLARA_BUILD_NUMBER "0"
#endif

namespace quillara {

namespace {

// The largest answer read; the service's answers are a few bytes.
constexpr qint64 kMaxAnswerBytes = 1 << 20;

// The JSON text of one value (QJsonDocument writes only arrays and objects).
QByteArray jsonValue(const QJsonValue& v) {
    // The value is wrapped in an array and the two brackets are cut off again: the string a
    // becomes ["a"] and then "a", with the quotes and escapes kept.
    const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The answer's text by its declared type: the charset it names, UTF-8 for JSON without one,
// Latin-1 otherwise. None when the charset is unknown or the bytes are not valid in it.
std::optional<QString> decodeAnswer(const QByteArray& bytes, const QByteArray& contentType) {
    // For `application/json; charset="utf-8"` the type is the first part and the charset comes out
    // as utf-8, without its quotes. An empty header gives an empty type and so ends in the Latin-1
    // case.
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mime = parts.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        if (p.toLower().startsWith("charset=")) {
            charset = p.mid(8).trimmed();
            // The length test matters for a lone quote, which is both the first and the last
            // character.
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (charset.isEmpty()) {
        if (mime == "application/json")
            charset = "UTF-8";
        else
            return QString::fromLatin1(bytes);
    }
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid()) return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

QString ApiError::toString() const {
    return QStringLiteral("ApiError(%1, %2)").arg(status).arg(code);
}

// Plain http is accepted only for this machine, so messages and email addresses do not cross a
// network unencrypted. Names are not resolved: apart from localhost, the host has to be a literal
// loopback address, because QHostAddress does not parse names.
bool allowedServiceUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    const QString host = url.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}

// A valid setting replaces the built-in address even when it is blank, and a blank one gives an
// empty URL. Strict parsing rejects a malformed address instead of repairing it. A refused address
// also comes back as an empty URL, so the caller cannot tell it from a missing one.
QUrl supportBaseUrl(const QVariant& setting) {
    const QString text =
        setting.isValid() ? setting.toString().trimmed() : QStringLiteral(QUILLARA_SUPPORT_URL);
    if (text.isEmpty()) return {};
    const QUrl url(text, QUrl::StrictMode);
    return allowedServiceUrl(url) ? url : QUrl();
}

QString supportPlatform() {
    return system::platformName();
}

QString supportAppInfo() {
    return QStringLiteral(QUILLARA_VERSION " (" QUILLARA_BUILD_NUMBER ") · ") + QSysInfo::prettyProductName();
}

// The format is judged by the leading bytes, not by a file name. Each size test comes before the
// bytes it covers are read, and data of another kind gives no URL.
std::optional<QString> imageDataUrl(const QByteArray& b) {
    // char may be signed, in which case 0xFF would read as -1 and never match.
    auto u = [&](int i) { return static_cast<unsigned char>(b[i]); };
    const char* format = nullptr;
    if (b.size() > 3 && u(0) == 0xFF && u(1) == 0xD8 && u(2) == 0xFF)
        format = "jpeg";
    else if (b.size() > 8 && u(0) == 0x89 && u(1) == 0x50 && u(2) == 0x4E)
        format = "png";
    else if (b.size() < 13)
        return std::nullopt;
    else if (b.startsWith("RIFF") && b.mid(8, 4) == "WEBP")
        format = "webp";
    else
        return std::nullopt;
    return QStringLiteral("data:image/%1;base64,").arg(QLatin1String(format)) +
           QString::fromLatin1(b.toBase64());
}

QByteArray supportBody(const QString& subject, const QString& message, const QString& email,
                       const QString& uiLang, const QStringList& imageUrls) {
    QJsonArray images;
    for (const QString& url : imageUrls) images.append(url);
    // The members are written by hand to keep this order; a QJsonObject would sort them by key.
    // The keys are fixed words that need no escaping, while the values go through jsonValue().
    const std::pair<const char*, QJsonValue> members[] = {
        {"title", subject.trimmed()},
        {"body", message.trimmed()},
        {"email", email.trimmed()},
        {"platform", supportPlatform()},
        {"appInfo", supportAppInfo()},
        {"lang", uiLang},
        {"images", images},
    };
    QByteArray out = "{";
    for (const auto& [key, value] : members) {
        // `out` holds just the opening brace before the first member, so the comma is skipped only
        // there.
        if (out.size() > 1) out += ',';
        out += '"' + QByteArray(key) + "\":" + jsonValue(value);
    }
    return out + '}';
}

ServiceApi::ServiceApi(QUrl baseUrl, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent),
      m_base(std::move(baseUrl)),
      m_timeout(timeout),
      m_http(new QNetworkAccessManager(this)) {}

ServiceApi::~ServiceApi() = default;

void ServiceApi::support(const QByteArray& body, QObject* context, Done done) {
    call("POST", QStringLiteral("/v1/support"), body, context, std::move(done));
}

void ServiceApi::call(const QByteArray& method, const QString& path,
                      const std::optional<QByteArray>& jsonBody, QObject* context, Done done) {
    // The path brings its own leading slash, so those at the end of the base are dropped to avoid
    // a double one.
    QString base = m_base.toString();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QUrl url(base + path);
    QPointer<QObject> alive(context);
    auto finish = [alive, done](ServiceResult result) {
        if (alive) done(result);
    };
    // The final address is tested here as well, since the constructor accepts any base URL.
    if (!allowedServiceUrl(url)) {
        // Answered from the event loop, like every other outcome.
        QTimer::singleShot(0, this, [finish, url] {
            finish({ServiceResult::Kind::transport,
                    {},
                    {},
                    QStringLiteral("address not allowed: ") + url.toString()});
        });
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    if (jsonBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply* reply = m_http->sendCustomRequest(request, method, jsonBody.value_or(QByteArray()));

    // As a child of the reply, the timer goes away together with it.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    auto timedOut = std::make_shared<bool>(false);
    connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        // The flag is set first because abort() emits finished at once, and the handler needs it
        // to tell a timeout from the other aborts.
        reply->abort();
    });
    // This limits silence, not the total time: progress in either direction restarts it. With a
    // limit of 10 s, an upload that takes a minute still succeeds if some data moves every few
    // seconds.
    timer->start(m_timeout);
    auto progress = [timer, reply, this](qint64 received, qint64) {
        if (received > kMaxAnswerBytes)
            reply->abort();
        else
            timer->start(m_timeout);
    };
    connect(reply, &QNetworkReply::downloadProgress, timer, progress);
    connect(reply, &QNetworkReply::uploadProgress, timer,
            [timer, this](qint64, qint64) { timer->start(m_timeout); });
    // When the context is destroyed the transfer stops; finished still runs, but `finish` finds
    // the context gone and does not call `done`.
    if (context) connect(context, &QObject::destroyed, reply, &QNetworkReply::abort);

    connect(reply, &QNetworkReply::finished, this, [reply, timedOut, finish] {
        // Deletion is deferred because the reply is still emitting this signal and is read below.
        reply->deleteLater();
        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Tested before the status, which may already be known when an answer stalls half-way.
        if (*timedOut) {
            finish({ServiceResult::Kind::timeout, {}, {}, QStringLiteral("no answer in time")});
            return;
        }
        // No status means that no HTTP answer arrived, as when the host is not found or the
        // connection is refused.
        if (!statusAttr.isValid()) {
            finish({ServiceResult::Kind::transport, {}, {}, reply->errorString()});
            return;
        }
        const int status = statusAttr.toInt();
        const QByteArray bytes = reply->readAll();
        // A body of exactly 1,048,576 bytes passes; one byte more is refused.
        if (bytes.size() > kMaxAnswerBytes) {
            finish({ServiceResult::Kind::transport, {}, {}, QStringLiteral("answer too large")});
            return;
        }
        // Stays empty when the body is not a JSON object. The status alone then decides, so a 200
        // with an HTML page is still ok, with no members.
        QJsonObject object;
        if (const auto text = decodeAnswer(bytes, reply->rawHeader("Content-Type"));
            text && !text->isEmpty()) {
            // fromJson() expects UTF-8, whatever charset the answer came in.
            const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
            if (doc.isObject()) object = doc.object();
        }
        // Qt numbers its network and proxy errors below ContentAccessDenied and those that stem
        // from an HTTP status from there on. A 200 whose connection closed early therefore counts
        // as transport.
        if (status < 300) {
            // A body broken off mid-way is a failed transfer, not an answer.
            if (reply->error() != QNetworkReply::NoError &&
                reply->error() < QNetworkReply::ContentAccessDenied) {
                finish({ServiceResult::Kind::transport, {}, {}, reply->errorString()});
                return;
            }
            finish({ServiceResult::Kind::ok, object, {}, {}});
            return;
        }
        // A string such as "busy" is used as it is, a number such as 42 becomes the text 42, and a
        // missing or null member leaves the code empty. The whole object goes along for further
        // details.
        const QJsonValue code = object.value(QLatin1String("error"));
        QString codeText;
        if (code.isString())
            codeText = code.toString();
        else if (!code.isUndefined() && !code.isNull())
            codeText = QString::fromUtf8(jsonValue(code));
        finish({ServiceResult::Kind::api, {}, ApiError{status, codeText, object}, {}});
    });
}

}  // namespace quillara
