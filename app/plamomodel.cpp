#include "app/plamomodel.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

#include "app/modelfilecheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace quillara {

namespace {

constexpr qint64 kChunk = 1 << 20;  // read size for the body and for the digest
constexpr int kMaxRedirects = 10;

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isHttp(const QUrl& url) {
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}
bool isHttps(const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// A redirect may never lower the transport's safety: HTTPS targets are followed; a plain-HTTP
// target only from a plain-HTTP loopback address (the test set-up) to another loopback address.
bool allowedRedirect(const QUrl& from, const QUrl& to) {
    if (!to.isValid() || to.host().isEmpty()) return false;
    if (isHttps(to)) return true;
    return isHttp(to) && isHttp(from) && isLoopbackHost(from.host()) && isLoopbackHost(to.host());
}

// The file's SHA-256 from the host's X-Linked-ETag header (quoted, maybe weak), or empty when the
// header is missing or is not a SHA-256 (small files carry a git object id there).
QString linkedDigest(const QNetworkReply* reply) {
    QString value = QString::fromLatin1(reply->rawHeader("X-Linked-ETag")).trimmed();
    if (value.startsWith(QLatin1String("W/"))) value = value.mid(2);
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    value = value.toLower();
    if (value.size() != 64) return {};
    for (QChar c : value) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return {};
    }
    return value;
}

// "404 Not Found": the status with its usual reason phrase (HTTP/2 answers carry none).
QString statusText(int status) {
    static const std::pair<int, const char*> phrases[] = {
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {408, "Request Timeout"},
        {410, "Gone"},
        {416, "Range Not Satisfiable"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    for (const auto& [code, phrase] : phrases)
        if (code == status) return QStringLiteral("%1 %2").arg(status).arg(QLatin1String(phrase));
    return QString::number(status);
}

QString seconds(std::chrono::milliseconds d) {
    return QString::number(double(d.count()) / 1000.0) + QLatin1String(" s");
}

}  // namespace

const char* plamoStatusName(PlamoStatus status) {
    switch (status) {
        case PlamoStatus::checking:
            return "checking";
        case PlamoStatus::absent:
            return "absent";
        case PlamoStatus::downloading:
            return "downloading";
        case PlamoStatus::verifying:
            return "verifying";
        case PlamoStatus::ready:
            return "ready";
        case PlamoStatus::failed:
            return "failed";
    }
    return "?";
}

QString quillaraDataFolder() {
    QString base = qEnvironmentVariable(kPlamoDataDirEnv);
    if (base.isEmpty()) {
        // GenericDataLocation is %LOCALAPPDATA% on Windows and $XDG_DATA_HOME (~/.local/share) on
        // Linux; the program's own folder sits below it.
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QLatin1String("/Quillara");
    }
    return QDir::cleanPath(base);
}

QString plamoModelFile() {
    return QDir::cleanPath(quillaraDataFolder() + QLatin1String("/plamo/") + QLatin1String(kPlamoFile));
}

bool allowedModelSource(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    return isHttps(url) || (isHttp(url) && isLoopbackHost(url.host()));
}

QUrl plamoSourceUrl(QString* error) {
    const QString override = qEnvironmentVariable(kPlamoUrlEnv);
    if (override.isEmpty()) return QUrl(QString::fromLatin1(kPlamoUrl));
    const QUrl url(override, QUrl::StrictMode);
    if (allowedModelSource(url)) return url;
    if (error) {
        *error = QStringLiteral("%1 must be an HTTPS address or a plain-HTTP loopback address: %2")
                     .arg(QLatin1String(kPlamoUrlEnv), override);
    }
    return {};
}

QString sha256File(const QString& path, const std::atomic<bool>* stop) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        if (stop && stop->load()) return {};
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0) return {};
        if (n == 0) break;
        hash.addData(QByteArrayView(buffer.constData(), n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

PlamoModel::PlamoModel(PlamoModelOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
    m_modelFile = m_options.modelFile.isEmpty() ? plamoModelFile() : m_options.modelFile;
    m_options.sha256 = m_options.sha256.toLower();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PlamoModel::onTimeout);
    QTimer::singleShot(0, this, [this] {
        if (!m_checked) check();
    });
}

PlamoModel::~PlamoModel() {
    m_stopHash = true;
    if (m_hasher.joinable()) m_hasher.join();
    dropReply();
    unlockDownload();
}

void PlamoModel::setState(PlamoStatus status, double progress) {
    m_state = {status, std::clamp(progress, 0.0, 1.0)};
    emit stateChanged(m_state);
}

double PlamoModel::fraction(qint64 have) const {
    return m_options.bytes > 0 ? double(have) / double(m_options.bytes) : 0.0;
}

qint64 PlamoModel::partSize() const {
    const QFileInfo part(partFile());
    return part.isFile() ? part.size() : 0;
}

void PlamoModel::check() {
    m_checked = true;
    const QFileInfo model(m_modelFile);
    const QDir dir = model.absoluteDir();
    // Earlier model versions (any other file ending in ".gguf", and their ".gguf.part" downloads)
    // are removed; other files, even with ".gguf" inside the name, are the user's and stay.
    if (dir.exists() && !m_options.userFile) {
        const QString part = model.fileName() + QLatin1String(".part");
        const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& entry : entries) {
            const QString name = entry.fileName();
            const bool modelLike =
                name.endsWith(QLatin1String(".gguf")) || name.endsWith(QLatin1String(".gguf.part"));
            if (!modelLike || name == model.fileName() || name == part) continue;
            if (!QFile::remove(entry.absoluteFilePath()))
                qDebug().noquote() << "[plamo] cannot remove old model file" << entry.absoluteFilePath();
        }
    }
    const bool complete = model.isFile() && model.size() == m_options.bytes;
    const bool ready = complete && (m_options.userFile || recordMatches());
    m_unverifiedFile = complete && !ready;
    if (m_unverifiedFile)
        qDebug().noquote() << "[plamo] the model file" << m_modelFile
                           << "was never verified (or changed since); a download checks it";
    // A file in the model's place that cannot be the model is named in the log with what is wrong.
    if (!ready && model.exists()) {
        const QString problem = plamoModelFileProblem(m_modelFile, m_options.bytes);
        if (!problem.isEmpty())
            qDebug().noquote() << "[plamo] the model file" << m_modelFile << "cannot be used:" << problem;
    }
    if (ready) {
        setState(PlamoStatus::ready, 0.0);
    } else {
        setState(PlamoStatus::absent, fraction(partSize()));
    }
}

void PlamoModel::download() {
    if (!m_checked) check();
    const PlamoStatus s = m_state.status;
    if (s == PlamoStatus::downloading || s == PlamoStatus::verifying || s == PlamoStatus::ready) return;

    m_cancel = false;
    m_error.clear();
    m_failure = PlamoFailure::none;
    m_httpStatus = 0;
    m_unverifiable = false;
    m_hostDigest.clear();
    m_expected.clear();
    m_redirects = 0;
    m_phase = Phase::transfer;

    const QString dir = QFileInfo(m_modelFile).absolutePath();
    if (!QDir().mkpath(dir)) {
        m_have = 0;
        fail(PlamoFailure::disk, QStringLiteral("cannot create the folder %1").arg(dir));
        return;
    }
    // One download at a time per model file, also across processes (the desktop program and the
    // command line): two writers appending to one ".part" would corrupt it.
    if (!lockDownload()) return;
    m_have = partSize();
    // An unusable address fails before anything is reported as downloading.
    QString error;
    const QUrl url = m_options.url.isEmpty() ? plamoSourceUrl(&error) : m_options.url;
    const bool needHost = m_have != m_options.bytes || m_options.sha256.isEmpty();
    if (needHost && url.isEmpty()) {
        fail(PlamoFailure::other, error);
        return;
    }
    if (needHost && !allowedModelSource(url)) {
        fail(PlamoFailure::other, QStringLiteral("not an HTTPS address: %1").arg(url.toString()));
        return;
    }
    // A complete file that no download verified goes through the verification as the ".part":
    // kept when its digest matches, replaced by a fresh download when not.
    m_recheck = false;
    if (m_unverifiedFile && m_have < m_options.bytes) {
        QFile::remove(partFile());
        if (!QFile::rename(m_modelFile, partFile())) {
            fail(PlamoFailure::disk,
                 QStringLiteral("cannot move %1 to %2 for its check").arg(m_modelFile, partFile()));
            return;
        }
        m_unverifiedFile = false;
        m_recheck = true;
        m_have = partSize();
    }
    m_source = url;
    if (m_have > m_options.bytes) {
        if (!QFile::remove(partFile())) {
            fail(PlamoFailure::disk, QStringLiteral("cannot remove the oversized %1").arg(partFile()));
            return;
        }
        m_have = 0;
    }
    setState(PlamoStatus::downloading, fraction(m_have));

    if (m_have < m_options.bytes || m_options.sha256.isEmpty()) {
        m_http = new QNetworkAccessManager(this);
        // A complete ".part" needs no body; without a configured digest only the host's headers
        // (a HEAD request) are fetched to learn what to verify against.
        send(url, m_have >= m_options.bytes);
        return;
    }
    verify();
}

bool PlamoModel::cancel() {
    m_cancel = true;
    // Not only between chunks: a stalled transfer stops at once instead of at its time-out.
    if (m_phase == Phase::transfer) {
        QTimer::singleShot(0, this, [this] {
            if (m_phase == Phase::transfer && m_cancel) cancelled();
        });
    }
    return true;
}

void PlamoModel::send(const QUrl& url, bool headOnly) {
    m_url = url;
    m_headOnly = headOnly;
    m_headersDone = false;
    QNetworkRequest request(url);
    // Redirects are followed by hand so that each target is checked and the hub's own headers
    // (which carry the digest) are seen before the transfer moves to its storage host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The body must arrive byte for byte as stored, or ranges would not line up.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Quillara"));
    if (!headOnly && m_have > 0) request.setRawHeader("Range", "bytes=" + QByteArray::number(m_have) + "-");
    m_reply = headOnly ? m_http->head(request) : m_http->get(request);
    m_reply->setReadBufferSize(kChunk);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PlamoModel::onHeaders);
    connect(m_reply, &QNetworkReply::readyRead, this, &PlamoModel::onChunk);
    connect(m_reply, &QNetworkReply::finished, this, &PlamoModel::onFinished);
    m_timer.start(m_options.responseTimeout);
}

void PlamoModel::onHeaders() {
    if (m_headersDone || !m_reply) return;
    const QVariant code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid()) return;  // no response yet (the finished handler reports the error)
    m_headersDone = true;
    m_timer.start(m_options.chunkTimeout);
    const int status = code.toInt();
    if (m_hostDigest.isEmpty()) m_hostDigest = linkedDigest(m_reply);

    // A redirect without a target is not one that can be followed: like any other unexpected
    // status, it fails below.
    const QByteArray location = m_reply->rawHeader("Location").trimmed();
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (redirect && !location.isEmpty()) {
        followRedirect(m_url.resolved(QUrl::fromEncoded(location)));
        return;
    }
    if (m_headOnly) {
        if (status / 100 != 2) {
            failStatus(status);
            return;
        }
        dropReply();
        verify();
        return;
    }
    // Unbuffered: what arrived is on disk at once (the progress shown and a killed download
    // keep every received byte; chunks are large, so this costs no extra writes).
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    bool restarted = false;
    if (status == 200) {
        // The whole file follows (a server that ignores the range starts over from byte 0).
        restarted = m_have > 0;
        if (restarted)
            qDebug().noquote() << "[plamo] the host ignored the resume request; starting over from 0";
        m_have = 0;
        mode |= QIODevice::Truncate;
    } else if (status == 206) {
        mode |= QIODevice::Append;
    } else if (status == 416 && m_have > 0) {
        // The host cannot serve the rest from where the ".part" ends (its file changed, or the
        // part is not of it): resuming would fail the same way every time, so the part goes.
        QFile::remove(partFile());
        m_have = 0;
        m_httpStatus = status;
        fail(PlamoFailure::refused,
             QStringLiteral("the server cannot resume the download (%1 for %2); the partial download "
                            "was discarded and the next download starts over")
                 .arg(statusText(status), m_url.toString()));
        return;
    } else {
        failStatus(status);
        return;
    }
    m_file.setFileName(partFile());
    if (!m_file.open(mode)) {
        failWrite(errno);
        return;
    }
    emit transferStarted(m_have, restarted);
    m_sinceReport.start();
    onChunk();
}

void PlamoModel::onChunk() {
    if (m_phase != Phase::transfer || !m_reply || !m_file.isOpen()) return;
    if (m_cancel) {
        cancelled();
        return;
    }
    while (m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(kChunk);
        if (chunk.isEmpty()) break;
        // More than the file's size is never written: a host that keeps sending cannot fill the disk.
        if (m_have + chunk.size() > m_options.bytes) {
            fail(PlamoFailure::verification, QStringLiteral("size"),
                 QStringLiteral("the host sent more than %1 bytes").arg(m_options.bytes));
            return;
        }
        if (m_file.write(chunk) != chunk.size()) {
            failWrite(errno);
            return;
        }
        m_have += chunk.size();
    }
    m_timer.start(m_options.chunkTimeout);
    if (m_sinceReport.elapsed() > m_options.progressInterval.count()) {
        m_sinceReport.start();
        setState(PlamoStatus::downloading, fraction(m_have));
    }
}

void PlamoModel::onFinished() {
    if (m_phase != Phase::transfer || !m_reply) return;
    m_timer.stop();
    if (!m_headersDone) onHeaders();
    if (m_phase != Phase::transfer || !m_reply) return;  // handled as a redirect, HEAD or failure
    if (!m_headersDone) {
        fail(PlamoFailure::connection, QStringLiteral("network: %1").arg(m_reply->errorString()));
        return;
    }
    onChunk();  // whatever arrived before the end
    if (m_phase != Phase::transfer) return;
    const QNetworkReply::NetworkError error = m_reply->error();
    const QString errorText = m_reply->errorString();
    dropReply();
    if (error != QNetworkReply::NoError) {
        fail(PlamoFailure::connection, QStringLiteral("network: %1").arg(errorText));
        return;
    }
    const bool flushed = m_file.flush();
    const int writeErrno = errno;
    if (!flushed) {
        failWrite(writeErrno);
        return;
    }
    m_file.close();
    const qint64 size = partSize();
    if (size != m_options.bytes) {
        m_have = size;
        fail(PlamoFailure::connection, QStringLiteral("size"),
             QStringLiteral("%1 of %2 bytes").arg(size).arg(m_options.bytes));
        return;
    }
    if (m_http) {
        m_http->deleteLater();
        m_http = nullptr;
    }
    verify();
}

void PlamoModel::onTimeout() {
    if (m_phase != Phase::transfer) return;
    fail(PlamoFailure::connection,
         m_headersDone
             ? QStringLiteral("timeout: no data for %1").arg(seconds(m_options.chunkTimeout))
             : QStringLiteral("timeout: no response within %1").arg(seconds(m_options.responseTimeout)));
}

void PlamoModel::followRedirect(const QUrl& target) {
    if (!allowedRedirect(m_url, target)) {
        fail(PlamoFailure::other, QStringLiteral("redirect refused (not HTTPS): %1").arg(target.toString()));
        return;
    }
    if (++m_redirects > kMaxRedirects) {
        fail(PlamoFailure::other, QStringLiteral("too many redirects"));
        return;
    }
    dropReply();
    send(target, m_headOnly);
}

void PlamoModel::dropReply() {
    m_timer.stop();
    if (!m_reply) return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    // Aborted from the next turn of the event loop: aborting inside the reply's own signal, while
    // it is still reporting an HTTP error status, makes Qt report that error twice.
    QTimer::singleShot(0, reply, [reply] {
        reply->abort();
        reply->deleteLater();
    });
}

void PlamoModel::verify() {
    if (m_options.sha256.isEmpty() && m_hostDigest.isEmpty()) {
        // Nothing to check the bytes against: they are kept, but never called the model.
        m_unverifiable = true;
        fail(PlamoFailure::verification, QStringLiteral("sha256"),
             QStringLiteral("no SHA-256 built in and none stated by the host"));
        return;
    }
    const bool configured = !m_options.sha256.isEmpty();
    m_expected = configured ? m_options.sha256 : m_hostDigest;
    qDebug().noquote() << (configured
                               ? "[plamo] verifying against the built-in SHA-256"
                               : "[plamo] verifying against the SHA-256 stated by the host (X-Linked-ETag)");
    if (m_http) {
        m_http->deleteLater();
        m_http = nullptr;
    }
    m_phase = Phase::hashing;
    setState(PlamoStatus::verifying, 1.0);
    m_stopHash = false;
    m_hasher = std::thread([this, path = partFile()] {
        QString hex = sha256File(path, &m_stopHash);
        QMetaObject::invokeMethod(
            this, [this, hex] { onDigest(hex); }, Qt::QueuedConnection);
    });
}

void PlamoModel::onDigest(const QString& hex) {
    if (m_hasher.joinable()) m_hasher.join();
    m_phase = Phase::transfer;  // so that fail/finish finish this download
    if (hex.isEmpty()) {
        m_have = partSize();
        fail(PlamoFailure::disk, QStringLiteral("cannot read %1").arg(partFile()));
        return;
    }
    if (hex != m_expected && m_recheck && allowedModelSource(m_source)) {
        // The file that was in place is not the model: the real one is downloaded in its stead.
        qDebug().noquote() << "[plamo] the model file in place is not the model (SHA-256" << hex
                           << "); downloading it again";
        QFile::remove(partFile());
        m_recheck = false;
        m_have = 0;
        m_redirects = 0;
        m_hostDigest.clear();
        m_http = new QNetworkAccessManager(this);
        setState(PlamoStatus::downloading, 0.0);
        send(m_source, false);
        return;
    }
    if (hex != m_expected) {
        QFile::remove(partFile());
        m_have = partSize();
        fail(PlamoFailure::verification, QStringLiteral("sha256"),
             QStringLiteral("%1 instead of %2").arg(hex, m_expected));
        return;
    }
    // Atomic replacement of any earlier (wrong-length) model file.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(partFile().toStdU16String()),
                            std::filesystem::path(m_modelFile.toStdU16String()), ec);
    if (ec) {
        m_have = partSize();
        fail(PlamoFailure::disk,
             QStringLiteral("cannot rename %1: %2").arg(partFile(), QString::fromStdString(ec.message())));
        return;
    }
    writeRecord(hex);
    finish(PlamoStatus::ready, 0.0);
}

bool PlamoModel::recordMatches() const {
    QFile record(recordFile());
    if (!record.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> fields = record.read(256).trimmed().split(' ');
    const QFileInfo model(m_modelFile);
    return fields.size() == 3 && fields[0].toLongLong() == model.size() &&
           fields[1].toLongLong() == model.lastModified().toMSecsSinceEpoch() && fields[2].size() == 64;
}

// Written after the rename, so that the time stamp is the one the file keeps in place. A record
// that cannot be written only means the file is checked once more at the next start.
void PlamoModel::writeRecord(const QString& hex) {
    const QFileInfo model(m_modelFile);
    QFile record(recordFile());
    if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        record.write(QStringLiteral("%1 %2 %3\n")
                         .arg(model.size())
                         .arg(model.lastModified().toMSecsSinceEpoch())
                         .arg(hex)
                         .toLatin1()) < 0)
        qDebug().noquote() << "[plamo] cannot write" << recordFile() << ":" << record.errorString();
}

void PlamoModel::fail(PlamoFailure kind, const QString& description, const QString& detail) {
    m_error = description;
    m_failure = kind;
    // The failure line carries the bare description (after "plamo " and the status for an HTTP
    // answer); what went wrong in detail goes on its own line.
    if (!detail.isEmpty()) qDebug().noquote() << "[plamo] " + description + " check: " + detail;
    const QString status = m_httpStatus ? QStringLiteral("plamo %1: ").arg(m_httpStatus) : QString();
    qDebug().noquote() << "[plamo] download failed: " + status + description;
    if (m_file.isOpen()) {
        m_file.flush();
        m_file.close();
    }
    finish(PlamoStatus::failed, fraction(partSize()));
}

void PlamoModel::cancelled() {
    if (m_file.isOpen()) {
        m_file.flush();
        m_file.close();
    }
    finish(PlamoStatus::absent, fraction(partSize()));
}

void PlamoModel::finish(PlamoStatus status, double progress) {
    dropReply();
    if (m_file.isOpen()) m_file.close();
    if (m_http) {
        m_http->deleteLater();
        m_http = nullptr;
    }
    m_phase = Phase::idle;
    unlockDownload();
    setState(status, progress);
    emit downloadFinished();
}

void PlamoModel::failStatus(int status) {
    m_httpStatus = status;
    fail(PlamoFailure::refused,
         QStringLiteral("the server answered %1 for %2").arg(statusText(status), m_url.toString()));
}

// `code` is errno right after the failed call: the reason the system gave, which Qt's error text
// does not always carry.
void PlamoModel::failWrite(int code) {
    const QString reason = code ? QString::fromLocal8Bit(std::strerror(code)) : m_file.errorString();
    if (code == ENOSPC || reason.contains(QLatin1String("space"), Qt::CaseInsensitive)) {
        fail(PlamoFailure::space, QStringLiteral("no space left on device: cannot write %1").arg(partFile()));
        return;
    }
    fail(PlamoFailure::disk, QStringLiteral("cannot write %1: %2").arg(partFile(), reason));
}

bool PlamoModel::lockDownload() {
    QString error;
    switch (m_lock.acquire(lockFile(), &error)) {
        case FileLock::Result::locked:
            return true;
        case FileLock::Result::busy:
            fail(PlamoFailure::busy, QLatin1String(kPlamoErrorBusy));
            return false;
        case FileLock::Result::failed:
            break;
    }
    fail(PlamoFailure::disk, error);
    return false;
}

void PlamoModel::unlockDownload() {
    m_lock.release();
}

}  // namespace quillara
