/*
 * A scripted HTTP/1.1 server on the loopback interface, and the generated content it serves. The
 * constructor binds and listens before it starts the accept thread; that thread gives each
 * connection its own thread, which reads one request head, logs it, takes at most one fault from
 * the script, answers and closes. The log, the script, the digest and the list of connection
 * threads are shared under one mutex; the stop flag, the rate and the counters are atomics. Polls
 * and pauses run in short steps that look at the stop flag, while a blocked send can hold up
 * stop() until its 10 s time-out.
 */
#include "app/tests/modeltestserver.h"

#include <QCryptographicHash>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quillara::test {

namespace {

// The SplitMix64 step. Sums and products wrap modulo 2^64, which is well defined for unsigned
// types, so a seed gives the same content on every run.
std::uint64_t splitmix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

constexpr std::size_t kPiece = 64 * 1024;

// Sends everything or gives up (peer gone, stop asked, or 10 s without progress: a client on a
// loaded machine may leave its socket unread for a while without having given up).
bool sendAll(int fd, const char* data, std::size_t n, const std::atomic<bool>& stop) {
    while (n > 0) {
        if (stop) return false;
        // send() may take only part of the data, hence the loop. Without MSG_NOSIGNAL, a client
        // that hangs up mid-body would raise SIGPIPE and end the whole test process.
        const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;  // EPIPE, ECONNRESET, or the send time-out
        }
        data += sent;
        n -= std::size_t(sent);
    }
    return true;
}

// Sleeps in small steps so that a stop request ends the wait.
void pause(int ms, const std::atomic<bool>& stop) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::string header(const std::string& head, const char* name) {
    // Case-insensitive search for "\r\nName:" in the request head.
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // The leading line break ties the match to the start of a header line, so the name cannot
    // match inside another header or the request line. Lower-casing keeps the length, so a
    // position found in `lower` also holds in `head`, from which the value is cut with its case
    // intact.
    std::string key = std::string("\r\n") + name + ":";
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const auto at = lower.find(key);
    if (at == std::string::npos) return {};
    auto begin = at + key.size();
    const auto end = head.find("\r\n", begin);
    while (begin < end && head[begin] == ' ') ++begin;
    return head.substr(begin, end - begin);
}

const char* reason(int code) {
    switch (code) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 416:
            return "Range Not Satisfiable";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

void Body::fill(std::int64_t offset, char* out, std::size_t n) const {
    // Byte p is byte (p % 8) of splitmix(seed ^ p / 8): one mix per eight bytes.
    std::uint64_t pos = std::uint64_t(offset);
    // Byte 13, for example, is in block 13 >> 3 = 1 at shift 8 * (13 & 7) = 40. The first mix is
    // done before the loop because a read may start inside a block. Any offset gives the same
    // bytes as a read from 0, which range answers rely on.
    std::uint64_t block = splitmix(m_seed ^ (pos >> 3));
    for (std::size_t i = 0; i < n; ++i, ++pos) {
        if (i > 0 && (pos & 7) == 0) block = splitmix(m_seed ^ (pos >> 3));
        out[i] = char(block >> (8 * (pos & 7)));
    }
}

std::string Body::bytes(std::int64_t offset, std::int64_t n) const {
    std::string out(std::size_t(n), '\0');
    fill(offset, out.data(), out.size());
    return out;
}

const std::string& Body::sha256() const {
    // Concurrent first callers wait for one computation. A size of 3,000,000 is hashed as two
    // pieces of 1,048,576 bytes and a last one of 902,848.
    std::call_once(m_once, [this] {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        std::string piece(1 << 20, '\0');
        for (std::int64_t at = 0; at < m_size; at += std::int64_t(piece.size())) {
            const auto n = std::size_t(std::min<std::int64_t>(std::int64_t(piece.size()), m_size - at));
            fill(at, piece.data(), n);
            hash.addData(QByteArrayView(piece.data(), qsizetype(n)));
        }
        m_sha256 = hash.result().toHex().toStdString();
    });
    return m_sha256;
}

ModelTestServer::ModelTestServer(const Body* body, std::string digest, std::chrono::seconds lifetime)
    : m_body(body), m_deadline(std::chrono::steady_clock::now() + lifetime), m_digest(std::move(digest)) {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listen < 0) throw std::runtime_error("socket");
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so servers can run side by side; getsockname()
    // below reads back which one it was.
    address.sin_port = 0;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 16) != 0) {
        ::close(m_listen);
        // The destructor does not run when a constructor throws, so the socket had to be closed
        // here first.
        throw std::runtime_error("bind/listen on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, once the socket and port are set. Clients may connect before this thread runs:
    // the kernel queues them from listen() on.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

ModelTestServer::~ModelTestServer() {
    stop();
}

void ModelTestServer::stop() {
    // The order matters. Once the acceptor is joined, nobody adds to m_connections; the list is
    // then swapped out so that the joins happen without the lock, which serve() itself needs. A
    // second call finds nothing left to join or close.
    m_stop = true;
    if (m_acceptor.joinable()) m_acceptor.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    for (auto& t : connections) t.join();
    if (m_listen >= 0) {
        ::close(m_listen);
        m_listen = -1;
    }
}

QString ModelTestServer::url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
}

void ModelTestServer::setDigest(std::string digest) {
    std::lock_guard lock(m_mutex);
    m_digest = std::move(digest);
}

void ModelTestServer::script(std::vector<Fault> faults) {
    std::lock_guard lock(m_mutex);
    for (auto& f : faults) m_script.push_back(std::move(f));
}

std::vector<Request> ModelTestServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void ModelTestServer::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void ModelTestServer::acceptLoop() {
    while (!m_stop && std::chrono::steady_clock::now() < m_deadline) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0) continue;
        std::lock_guard lock(m_mutex);
        // The connection thread owns `fd`: serve() may return from anywhere, and the close after
        // it covers every path.
        m_connections.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
    // Also reached when the lifetime runs out, so connections still being served end too.
    m_stop = true;
}

void ModelTestServer::serve(int fd) {
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    // The request head: at most 16 KiB within 20 s (the wait ends at once when the server stops).
    std::string head;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (head.find("\r\n\r\n") == std::string::npos) {
        // The size is tested before each read, so the head can pass the limit by at most one
        // 4096-byte buffer.
        if (m_stop || head.size() > 16384 || std::chrono::steady_clock::now() > until) return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        if (head.empty() && buffer[0] == 0x16) {  // a TLS ClientHello: someone expects HTTPS here
            ++m_tls;
            return;
        }
        head.append(buffer, std::size_t(n));
    }
    const auto lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const auto sp1 = line.find(' ');
    const auto sp2 = line.find(' ', sp1 + 1);
    // For "GET /model.gguf HTTP/1.1" the spaces are at 3 and 15, so the path has 15 - 3 - 1 = 11
    // characters. A query stays part of it.
    Request request{line.substr(0, sp1), line.substr(sp1 + 1, sp2 - sp1 - 1), header(head, "Range")};

    Fault fault;
    std::string digest;
    {
        // Logging the request and taking its fault under one lock keeps parallel connections from
        // taking the same fault. A fault meant for another target is passed over and stays in the
        // script.
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        const auto meant = std::find_if(m_script.begin(), m_script.end(), [&](const Fault& f) {
            return f.target.empty() || f.target == request.path;
        });
        if (meant != m_script.end()) {
            fault = *meant;
            m_script.erase(meant);
        }
        digest = m_digest;
    }
    const bool head_only = request.method == "HEAD";
    std::string common = "Connection: close\r\n";
    if (!digest.empty()) common += "X-Linked-Etag: \"" + digest + "\"\r\n";

    if (fault.kind == Fault::stallHeaders) pause(fault.stallMs, m_stop);
    auto answer = [&](int code, const std::string& extra) {
        const std::string text = "HTTP/1.1 " + std::to_string(code) + " " + reason(code) + "\r\n" + common +
                                 extra + "Content-Length: 0\r\n\r\n";
        sendAll(fd, text.data(), text.size(), m_stop);
    };
    if (fault.kind == Fault::status) return answer(fault.code, {});
    if (fault.kind == Fault::redirect) return answer(302, "Location: " + fault.location + "\r\n");
    // Faults that answer with a status or a redirect have returned by now, so they apply to any
    // path. This test drops the query.
    if (request.path.substr(0, request.path.find('?')) != "/model.gguf") return answer(404, {});

    std::int64_t total = m_body->size();
    if (fault.kind == Fault::longer) total += fault.at;
    if (fault.kind == Fault::shorter) total = std::min(total, fault.at);

    std::int64_t start = 0;
    int code = 200;
    std::string extra;
    const std::string& range = request.range;
    // Only the open-ended form is honoured: "bytes=1000-" gives start 1000. Other forms get the
    // whole file with 200.
    if (!range.empty() && fault.kind != Fault::ignoreRange && !fault.wholeFile &&
        range.rfind("bytes=", 0) == 0 && range.back() == '-') {
        start = std::stoll(range.substr(6, range.size() - 7));
        if (start >= total) return answer(416, "Content-Range: bytes */" + std::to_string(total) + "\r\n");
        code = 206;
        // The last position is inclusive: start 40 of 100 bytes gives "bytes 40-99/100" and a
        // Content-Length of 60.
        extra = "Content-Range: bytes " + std::to_string(start) + "-" + std::to_string(total - 1) + "/" +
                std::to_string(total) + "\r\n";
    }
    const std::string text =
        "HTTP/1.1 " + std::to_string(code) + " " + reason(code) + "\r\n" + common + extra +
        "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(total - start) +
        "\r\n\r\n";
    // A HEAD request is logged and takes a fault like any other, and gets the headers a GET would
    // get.
    if (!sendAll(fd, text.data(), text.size(), m_stop) || head_only) return;

    std::string piece(kPiece, '\0');
    std::int64_t sent = 0;  // body bytes of this response
    bool stalled = false;
    const auto began = std::chrono::steady_clock::now();
    for (std::int64_t at = start; at < total;) {
        std::int64_t n = std::min<std::int64_t>(std::int64_t(kPiece), total - at);
        // For these two faults `at` counts the body bytes of this response, not the file offset:
        // with a range from 1000 and `at` 500, the cut comes at offset 1500. With `at` 100,000 the
        // second piece shrinks from 65,536 to 34,464 bytes.
        const bool cuts = fault.kind == Fault::closeAfter || (fault.kind == Fault::stallAfter && !stalled);
        if (cuts && sent + n > fault.at) n = std::max<std::int64_t>(0, fault.at - sent);
        if (n > 0) {
            const std::int64_t real =
                std::min<std::int64_t>(n, std::max<std::int64_t>(0, m_body->size() - at));
            m_body->fill(at, piece.data(), std::size_t(real));
            std::memset(piece.data() + real, 'x', std::size_t(n - real));  // bytes past the real file
            // Here `at` is a file offset, so a resumed response that starts after it is not
            // changed. The XOR with a nonzero value always alters the byte.
            if (fault.kind == Fault::wrongByte && fault.at >= at && fault.at < at + n)
                piece[std::size_t(fault.at - at)] ^= 0x5A;
            if (!sendAll(fd, piece.data(), std::size_t(n), m_stop)) return;
            at += n;
            sent += n;
            m_sent += n;
        }
        // With `at` 0 nothing has been sent but the headers when this is reached.
        if (cuts && sent >= fault.at) {
            if (fault.kind == Fault::closeAfter) {
                ::shutdown(fd, SHUT_RDWR);
                return;
            }
            pause(fault.stallMs, m_stop);
            stalled = true;
        }
        // Paced against the whole response, not per piece: at 3,000,000 bytes per second the first
        // 65,536 bytes are due after about 21.8 ms. The rate is read again for each piece, so
        // setRate() also affects a running response.
        if (const std::int64_t rate = m_rate; rate > 0) {
            const auto due = began + std::chrono::microseconds(sent * 1000000 / rate);
            while (!m_stop && std::chrono::steady_clock::now() < due)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

}  // namespace quillara::test
