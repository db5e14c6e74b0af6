// The client of the makers' support service, and the pieces of a support request: the ordered
// JSON body, image data URLs, the platform and program description. One `ServiceApi` serves the
// process and reuses one HTTP client for every request.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace quillara {

// The service answered with a status of 300 or more.
struct ApiError {
    int status = 0;
    QString code;      // the answer's member "error" as text, "" when absent
    QJsonObject data;  // the decoded answer, or an empty object
    // "ApiError(429, rate_limited)"
    QString toString() const;
};

// The outcome of one request: an answer object, an ApiError, no answer in time, or a transport
// failure (no connection, refused address, broken transfer).
struct ServiceResult {
    enum class Kind { ok, api, timeout, transport };
    Kind kind = Kind::transport;
    QJsonObject object;   // ok
    ApiError error;       // api
    QString description;  // timeout and transport: what went wrong, for the debug output
    bool ok() const { return kind == Kind::ok; }
};

// Whether the service may be reached at `url`: HTTPS anywhere, plain HTTP only to a loopback host.
bool allowedServiceUrl(const QUrl& url);

// The service's base address: the stored setting when there is one (`setting` is the value of the
// preference "supportUrl", invalid when absent), else the address the build was configured with.
// Empty when neither gives an allowed address: the program then offers no support entry.
QUrl supportBaseUrl(const QVariant& setting = {});

// "linux", "windows" or "macos": the platform the program runs on.
QString supportPlatform();
// The program's version, " (", its build number, ") · " and the operating system's name and version.
QString supportAppInfo();

// "data:image/<jpeg|png|webp>;base64,..." for the bytes of a recognised image, none otherwise.
std::optional<QString> imageDataUrl(const QByteArray& bytes);

// The JSON text of a support request, members in the service's order: title, body, email (all
// trimmed), platform, appInfo, lang and images (data URLs).
QByteArray supportBody(const QString& subject, const QString& message, const QString& email,
                       const QString& uiLang, const QStringList& imageUrls);

class ServiceApi : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(const ServiceResult&)>;

    // `timeout`: how long a request may wait for the service to answer (restarted by each piece
    // of the answer that arrives).
    explicit ServiceApi(QUrl baseUrl, std::chrono::milliseconds timeout = std::chrono::seconds(15),
                        QObject* parent = nullptr);
    ~ServiceApi() override;

    QUrl baseUrl() const { return m_base; }

    // Sends `method` to the base address followed by `path`, with `jsonBody` (UTF-8 JSON text)
    // when given. `done` runs once on this thread with the outcome, unless `context` is destroyed
    // first (then the request is abandoned and `done` never runs).
    void call(const QByteArray& method, const QString& path, const std::optional<QByteArray>& jsonBody,
              QObject* context, Done done);
    // POST /v1/support with the request body.
    void support(const QByteArray& body, QObject* context, Done done);

private:
    QUrl m_base;
    std::chrono::milliseconds m_timeout;
    QNetworkAccessManager* m_http;
};

}  // namespace quillara
