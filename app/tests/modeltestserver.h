// A small HTTP/1.1 server on 127.0.0.1 for the model download tests. It serves one file at
// "/model.gguf" with range support and misbehaves on request: each request takes the next fault from
// a script (ignore the range, answer a status, close or stall mid-body, send a longer, shorter or
// corrupted file, redirect). Plain blocking sockets on its own threads; every loop is bounded and
// the server stops by itself after `lifetime` even if a test forgets it.
#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillara::test {

// Deterministic pseudo-random file content of any size, generated on demand (never held whole).
class Body {
public:
    Body(std::int64_t size, std::uint64_t seed) : m_size(size), m_seed(seed) {}
    std::int64_t size() const { return m_size; }
    // Writes bytes [offset, offset + n) of the content to `out`.
    void fill(std::int64_t offset, char* out, std::size_t n) const;
    std::string bytes(std::int64_t offset, std::int64_t n) const;
    // SHA-256 of the whole content, 64 lower-case hex digits (computed once, then kept).
    const std::string& sha256() const;

private:
    std::int64_t m_size;
    std::uint64_t m_seed;
    mutable std::string m_sha256;
    mutable std::once_flag m_once;
};

struct Fault {
    enum Kind {
        none,
        ignoreRange,   // answer 200 with the whole file even when a range was asked for
        status,        // answer `code` with an empty body
        closeAfter,    // close the connection after `at` body bytes
        stallHeaders,  // wait `stallMs` before the status line
        stallAfter,    // wait `stallMs` after `at` body bytes, then go on
        longer,        // the file has `at` extra bytes
        shorter,       // the file ends at byte `at` (a complete, well-formed short response)
        wrongByte,     // the byte at offset `at` is changed
        redirect,      // answer 302 to `location`
    };
    Kind kind = none;
    std::int64_t at = 0;
    int code = 0;
    int stallMs = 0;
    std::string location;
    bool wholeFile = false;  // also ignore the range (combines with the other kinds)
    std::string target;      // only a request for exactly this target takes it (empty: any request)
};

struct Request {
    std::string method;
    std::string path;
    std::string range;  // value of the Range header, empty when absent
};

class ModelTestServer {
public:
    // `digest`: the value sent in X-Linked-Etag on every response (empty: no such header).
    explicit ModelTestServer(const Body* body, std::string digest = {},
                             std::chrono::seconds lifetime = std::chrono::seconds(600));
    ~ModelTestServer();
    ModelTestServer(const ModelTestServer&) = delete;
    ModelTestServer& operator=(const ModelTestServer&) = delete;

    int port() const { return m_port; }
    QString url(const char* path = "/model.gguf") const;
    void setDigest(std::string digest);
    // Limits the body to about this many bytes per second (0: no limit).
    void setRate(std::int64_t bytesPerSecond) { m_rate = bytesPerSecond; }
    // Appends faults; each request takes the first one left that is meant for it (none when there
    // is no such fault). The file is served at "/model.gguf" with any query.
    void script(std::vector<Fault> faults);
    std::vector<Request> requests() const;
    void clearRequests();
    // Connections that opened with a TLS handshake instead of a plain request.
    int tlsAttempts() const { return m_tls; }
    // Body bytes sent so far, over all responses.
    std::int64_t bodyBytesSent() const { return m_sent; }
    void stop();

private:
    void acceptLoop();
    void serve(int fd);

    const Body* m_body;
    int m_listen = -1;
    int m_port = 0;
    std::chrono::steady_clock::time_point m_deadline;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_tls{0};
    std::atomic<std::int64_t> m_sent{0};
    std::atomic<std::int64_t> m_rate{0};
    mutable std::mutex m_mutex;
    std::string m_digest;
    std::deque<Fault> m_script;
    std::vector<Request> m_requests;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};

}  // namespace quillara::test
