// The translation model file: where it lives, whether it is there, and its download with resume,
// progress, size check and SHA-256 check. `PlamoModel` is the observable state holder the screens
// watch; everything runs on the thread that owns it (the application logic's main thread), except
// the digest, which runs on a short-lived worker thread. What is wrong with a model file is said by
// modelfilecheck.h; the lock that keeps downloads apart is filelock.h.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/filelock.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace quillara {

// File name of the model, inside the model folder.
inline constexpr char kPlamoFile[] = "plamo-3-translate-2b-Q4_K_M.gguf";
// Exact size of the published model file in bytes.
inline constexpr qint64 kPlamoBytes = 1807203040;
// Download source (HTTPS on the model hub).
inline constexpr char kPlamoUrl[] =
    "https://huggingface.co/pfnet/plamo-3-translate-2b-GGUF/resolve/main/plamo-3-translate-2b-Q4_K_M.gguf";
// SHA-256 of the published model file as 64 lower-case hex digits, or empty while it is not known
// here. When empty, a download is verified against the digest the hub states for the file in its
// response (the X-Linked-ETag header it sends for large files); a response without one fails.
inline constexpr char kPlamoSha256[] = "";

// Environment variables for tests and development: QUILLARA_DATA_DIR replaces the program's per-user
// data folder; QUILLARA_MODEL_URL replaces the download address (HTTPS, or plain HTTP to a loopback
// address only).
inline constexpr char kPlamoDataDirEnv[] = "QUILLARA_DATA_DIR";
inline constexpr char kPlamoUrlEnv[] = "QUILLARA_MODEL_URL";

// lastError() of a download that did not start because another one (in this or another process)
// holds the model folder's download lock.
inline constexpr char kPlamoErrorBusy[] = "another download of the model file is running";

enum class PlamoStatus { checking, absent, downloading, verifying, ready, failed };

// What ended the last failed download, for the screens to say in the user's words.
enum class PlamoFailure {
    none,
    refused,       // the server answered with an error status (lastHttpStatus())
    connection,    // no connection, no answer in time, or the transfer broke off
    space,         // the disk is full
    disk,          // another error of the files or folders
    verification,  // the file did not verify (size or SHA-256)
    busy,          // another download of the model file is running
    other,         // an unusable address or redirect
};

// Lower-case name of a status ("checking", "absent", ...).
const char* plamoStatusName(PlamoStatus status);

struct PlamoModelState {
    PlamoStatus status = PlamoStatus::checking;
    double progress = 0.0;  // the part of the file present, 0.0 to 1.0
    bool operator==(const PlamoModelState&) const = default;
};

// Path of the model file (it may not exist): the program's per-user data folder
// (%LOCALAPPDATA%\Quillara on Windows, $XDG_DATA_HOME/Quillara or ~/.local/share/Quillara on Linux,
// or $QUILLARA_DATA_DIR when set), then "plamo/", then `kPlamoFile`.
QString plamoModelFile();
// The program's data folder: $QUILLARA_DATA_DIR, else "Quillara" in the per-user data location
// ($XDG_DATA_HOME on Linux, %LOCALAPPDATA% on Windows). The model and the history live below it.
QString quillaraDataFolder();

// The download address: kPlamoUrl, or $QUILLARA_MODEL_URL when set. Returns an empty URL and sets
// `error` when the override is not an HTTPS address or a plain-HTTP loopback address.
QUrl plamoSourceUrl(QString* error = nullptr);

// Whether a download may be fetched from `url`: HTTPS anywhere, plain HTTP only to a loopback host.
bool allowedModelSource(const QUrl& url);

// SHA-256 of a file read as a stream, as 64 lower-case hex digits; empty when the file cannot be
// read or `stop` turns true. Blocking: call it on a worker thread.
QString sha256File(const QString& path, const std::atomic<bool>* stop = nullptr);

// Where the state holder keeps the file and how it downloads it. The defaults are the product's;
// tests shrink the durations and point the holder at a small file on a loopback server.
struct PlamoModelOptions {
    QString modelFile;                                   // empty: plamoModelFile()
    QUrl url;                                            // empty: plamoSourceUrl()
    qint64 bytes = kPlamoBytes;                          // exact expected size
    QString sha256 = QString::fromLatin1(kPlamoSha256);  // empty: the digest the host states
    std::chrono::milliseconds responseTimeout{30000};    // request sent -> response begins
    std::chrono::milliseconds chunkTimeout{30000};       // longest gap between body chunks
    std::chrono::milliseconds progressInterval{250};     // least time between progress reports
    // The file is the user's own (chosen on this computer, or given by QUILLARA_MODEL_FILE): it is
    // ready when it is there, with no record of a verified download (it was checked as a GGUF
    // model instead), and nothing else in its folder is touched. Otherwise a file in place counts
    // as ready only when a download verified it (the record beside it names its size, time stamp
    // and digest), and other model files in the folder are earlier versions to remove.
    bool userFile = false;
};

class PlamoModel : public QObject {
    Q_OBJECT

public:
    // Starts in (checking, 0.0) and runs `check` from the event loop right away.
    explicit PlamoModel(PlamoModelOptions options = {}, QObject* parent = nullptr);
    ~PlamoModel() override;

    PlamoModelState state() const { return m_state; }
    QString modelFile() const { return m_modelFile; }
    QString partFile() const { return m_modelFile + QStringLiteral(".part"); }
    // The file whose exclusive OS lock a download holds from start to end (it stays on disk, empty;
    // the lock goes with the process that held it).
    QString lockFile() const { return m_modelFile + QStringLiteral(".lock"); }
    // What the last verified download recorded about the model file: "<size> <modified ms> <sha256>".
    QString recordFile() const { return m_modelFile + QStringLiteral(".verified"); }
    qint64 expectedBytes() const { return m_options.bytes; }
    // Whether a file of the right size is in place that no download verified (or that changed
    // since): the state is then `absent`, and `download` checks it and replaces it when it is not
    // the model.
    bool unverifiedFile() const { return m_unverifiedFile; }
    // Description of the last failed download ("the server answered 404 Not Found for …", "size",
    // "sha256", ...); empty otherwise.
    QString lastError() const { return m_error; }
    PlamoFailure lastFailure() const { return m_failure; }
    // The HTTP status of a download the server refused (PlamoFailure::refused), 0 otherwise.
    int lastHttpStatus() const { return m_httpStatus; }
    // Whether the last download failed its digest check ("sha256") because there was nothing to
    // check against: no SHA-256 is built in and the host stated none. The bytes then stay in the
    // ".part" file for a check by hand; downloading again cannot verify them either.
    bool unverifiable() const { return m_unverifiable; }

    // Starts a download (resuming from the ".part" file) unless one is running or the file is
    // ready. Returns at once; `downloadFinished` follows when it has ended in any way, and the
    // outcome is visible only in the state.
    void download();
    // Asks a running download to stop, keeping the ".part" file for a later resume. Has no effect
    // while the digest is computed. Answers true.
    bool cancel();

signals:
    void stateChanged(quillara::PlamoModelState state);
    // The body of the file begins to arrive: appended after `offset` bytes already present, or
    // from byte 0 (`offset` 0); `restarted` when a resume was asked for and the host ignored it.
    void transferStarted(qint64 offset, bool restarted);
    void downloadFinished();

private:
    enum class Phase { idle, transfer, hashing };

    void check();
    void setState(PlamoStatus status, double progress);
    double fraction(qint64 have) const;
    qint64 partSize() const;
    void send(const QUrl& url, bool headOnly);
    void onHeaders();
    void onChunk();
    void onFinished();
    void onTimeout();
    void followRedirect(const QUrl& target);
    void dropReply();
    void verify();
    void onDigest(const QString& hex);
    void fail(PlamoFailure kind, const QString& description, const QString& detail = {});
    void failStatus(int status);
    void failWrite(int code);
    void cancelled();
    void finish(PlamoStatus status, double progress);
    bool lockDownload();
    bool recordMatches() const;
    void writeRecord(const QString& hex);
    void unlockDownload();

    PlamoModelOptions m_options;
    QString m_modelFile;
    PlamoModelState m_state;
    bool m_checked = false;
    bool m_cancel = false;
    QString m_error;
    bool m_unverifiable = false;
    PlamoFailure m_failure = PlamoFailure::none;
    int m_httpStatus = 0;
    bool m_unverifiedFile = false;
    bool m_recheck = false;  // the ".part" being verified is a model file no download had verified
    QUrl m_source;

    Phase m_phase = Phase::idle;
    QNetworkAccessManager* m_http = nullptr;
    QPointer<QNetworkReply> m_reply;
    bool m_headOnly = false;
    bool m_headersDone = false;
    int m_redirects = 0;
    QUrl m_url;
    QFile m_file;
    qint64 m_have = 0;
    QTimer m_timer;
    QElapsedTimer m_sinceReport;
    QString m_hostDigest;  // from the host's X-Linked-ETag, when it sent one
    QString m_expected;
    std::thread m_hasher;
    std::atomic<bool> m_stopHash{false};
    FileLock m_lock;  // held from the start of a download to its end
};

}  // namespace quillara
