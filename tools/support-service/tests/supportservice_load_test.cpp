// The support service under a flood of slow clients, on loopback only: 500 connections from five
// addresses that trickle their heads a byte a second, trickle a body, or send most of an 8 MiB body
// and then nothing, reconnecting whenever the service closes them; meanwhile 1,000 ordinary
// messages arrive from another address. The service must answer nearly all of them, stay small and
// lose none it acknowledged. Bounded: the flood stops when the ordinary requests are done (or after
// 60 s), and it opens at most 40,000 connections.
#include "tools/support-service/supportstore.h"
#include "tools/support-service/tests/servicerunner.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace quillara::test;
using quillara::support::SupportStore;

namespace {

using Clock = std::chrono::steady_clock;

// Client i gets kind i % 3 and address i % 5. Three and five share no factor, so every address
// gets clients of every kind, 100 clients in all per address.
constexpr int kFloodConnections = 500;
constexpr int kFloodAddresses = 5;  // 127.0.0.2 ... 127.0.0.6
// With 500 clients each waiting 200 ms to reopen, a service that closes at once would see up to
// 2,500 connections a second. At this cap closed clients stay closed.
constexpr int kFloodMaxOpens = 40000;
constexpr int kOrdinaryRequests = 1000;
constexpr int kOrdinaryClients = 8;
constexpr qint64 kBigBody = 8 * 1024 * 1024;

// A non-blocking TCP connection to 127.0.0.1:port from `source`; -1 on failure.
int openFrom(const char* source, quint16 port, bool blocking) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    // The port stays zero, so bind fixes only the source address and the kernel picks a free port.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // Set before connect, which then returns at once with EINPROGRESS; that counts as success
    // below, so a returned non-blocking socket may still be connecting.
    if (!blocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The flood: each socket is one slow client of its kind, reopened 200 ms after the service closes it.
class Flood {
public:
    // SlowHead never ends its header, SlowBody declares 8 MiB and sends a byte a second, and
    // UnfinishedBody sends everything but the last byte and then goes quiet.
    enum Kind { SlowHead, SlowBody, UnfinishedBody };

    Flood(quint16 port) : m_port(port) {
        for (int i = 0; i < kFloodConnections; ++i)
            m_clients.push_back({-1, Kind(i % 3), i % kFloodAddresses});
        // Started last, when m_clients is full: run keeps pointers into the vector, so it must not
        // grow afterwards. Other threads read only the atomic counters.
        m_thread = std::thread([this] { run(); });
    }
    ~Flood() { stop(); }
    void stop() {
        m_stop = true;
        // The joinable check lets the destructor call stop again after the test has done so.
        if (m_thread.joinable()) m_thread.join();
    }
    int busyAnswers() const { return m_busy; }
    int opens() const { return m_opens; }
    int openNow() const { return m_openNow; }

private:
    struct Client {
        // -1 means closed. The default reopen time is the clock's epoch, so each client connects
        // on the first pass.
        int fd;
        Kind kind;
        int address;
        qint64 sent = 0;  // bytes sent after the head
        bool headSent = false;
        Clock::time_point reopen{};
        QByteArray answer;
    };

    QByteArray head(Kind kind) const {
        // Stops inside a header value, so each trickled "x" lengthens that value and the head
        // never ends.
        if (kind == SlowHead) return "POST /v1/support HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        return "POST /v1/support HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
               "application/json\r\nContent-Length: " +
               QByteArray::number(kBigBody) + "\r\n\r\n";
    }

    void closeClient(Client& c) {
        // The status line is judged only at closing, when all that was kept of the answer is
        // there.
        if (c.answer.startsWith("HTTP/1.1 503")) ++m_busy;
        ::close(c.fd);
        c.fd = -1;
        c.reopen = Clock::now() + std::chrono::milliseconds(200);
        --m_openNow;
    }

    void run() {
        static const QByteArray zeros(64 * 1024, '0');
        const auto end = Clock::now() + std::chrono::seconds(60);
        auto nextTrickle = Clock::now();
        std::vector<pollfd> fds;
        std::vector<Client*> owners;
        while (!m_stop && Clock::now() < end) {
            const auto now = Clock::now();
            // Decided once per pass, so all the slow clients share the same beat. The next beat is
            // counted from now, and a late pass does not cause a burst.
            const bool trickle = now >= nextTrickle;
            if (trickle) nextTrickle = now + std::chrono::seconds(1);
            fds.clear();
            owners.clear();
            for (Client& c : m_clients) {
                if (c.fd < 0) {
                    if (now < c.reopen || m_opens >= kFloodMaxOpens) continue;
                    const std::string source = "127.0.0." + std::to_string(2 + c.address);
                    c.fd = openFrom(source.c_str(), m_port, false);
                    if (c.fd < 0) continue;
                    ++m_opens;
                    ++m_openNow;
                    c.sent = 0;
                    c.headSent = false;
                    c.answer.clear();
                }
                short events = POLLIN;
                // POLLOUT is asked for only while there is something to send. An idle socket is
                // nearly always writable, so asking without need would make poll return at once
                // and the loop spin.
                if (!c.headSent || (c.kind == UnfinishedBody && c.sent < kBigBody - 1)) events |= POLLOUT;
                if (trickle && c.headSent && c.kind != UnfinishedBody) {
                    // MSG_NOSIGNAL keeps a send to a closed connection from killing the test with
                    // SIGPIPE. The close itself is noticed by the recv below.
                    if (::send(c.fd, "x", 1, MSG_NOSIGNAL) == 1) ++c.sent;
                }
                fds.push_back({c.fd, events, 0});
                owners.push_back(&c);
            }
            // The 50 ms limit lets the loop notice m_stop, the next trickle and due reopenings
            // while no socket is active.
            if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
            for (std::size_t i = 0; i < fds.size(); ++i) {
                Client& c = *owners[i];
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    char buffer[4096];
                    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
                    if (n > 0) {
                        // Only the start of the answer matters, so nothing more is kept once 64
                        // bytes are there; the rest is still read off the socket.
                        if (c.answer.size() < 64) c.answer.append(buffer, n);
                    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                        closeClient(c);
                        // The descriptor is now -1, so the write step must be skipped.
                        continue;
                    }
                }
                if (fds[i].revents & POLLOUT) {
                    if (!c.headSent) {
                        const QByteArray h = head(c.kind);
                        // Heads are small: a fresh socket takes them whole.
                        if (::send(c.fd, h.constData(), size_t(h.size()), MSG_NOSIGNAL) == h.size())
                            c.headSent = true;
                    } else {
                        // Only UnfinishedBody gets here, with at least one byte left. The target
                        // is 8,388,607 bytes: if each send is taken whole, 127 chunks of 65,536
                        // and one of 65,535.
                        const qint64 left = kBigBody - 1 - c.sent;
                        const ssize_t n = ::send(c.fd, zeros.constData(),
                                                 size_t(std::min<qint64>(left, zeros.size())), MSG_NOSIGNAL);
                        if (n > 0) c.sent += n;
                    }
                }
            }
        }
        for (Client& c : m_clients)
            if (c.fd >= 0) ::close(c.fd);
    }

    quint16 m_port;
    std::vector<Client> m_clients;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_busy{0}, m_opens{0}, m_openNow{0};
};

// One ordinary request with blocking sockets; the whole answer, or what came within 15 s.
QByteArray exchange(quint16 port, const QByteArray& request) {
    const int fd = openFrom("127.0.0.1", port, true);
    if (fd < 0) return {};
    // The limit applies to each send or recv, not to the exchange as a whole. The read loop ends
    // when the service closes the connection, or on an error or timeout, and keeps what has
    // arrived.
    timeval timeout{15, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    QByteArray answer;
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
    }
    ::close(fd);
    return answer;
}

}  // namespace

TEST(SupportServiceLoad, OrdinaryRequestsGetThroughASlowClientFlood) {
    // All the ordinary requests come from one address, so the rate limit is raised far above their
    // 1,000.
    ServiceRunner service(QUILLARA_SUPPORT_SERVICE, {"--rate", "100000"});
    ASSERT_NE(service.port(), 0) << service.errors().toStdString();

    Flood flood(service.port());
    // Let the flood take every slot it can before the ordinary clients come.
    spinUntil([&] { return flood.openNow() >= kFloodConnections * 9 / 10; }, 5000);
    // The predicate is never true, so this is a plain pause of 1.5 s.
    spinUntil([] { return false; }, 1500);

    std::mutex mutex;
    std::vector<std::pair<qint64, QString>> acknowledged;  // id, title
    std::atomic<int> next{0};
    std::vector<std::thread> clients;
    for (int k = 0; k < kOrdinaryClients; ++k) {
        clients.emplace_back([&] {
            // The atomic increment gives each index to one thread. Each thread stops at its first
            // index of 1,000 or more.
            for (int i; (i = next++) < kOrdinaryRequests;) {
                const QString title = QStringLiteral("load %1").arg(i);
                const QJsonObject message{
                    {"title", title},      {"body", "A message under load."}, {"email", ""},
                    {"platform", "linux"}, {"appInfo", "load test"},          {"lang", "en"}};
                const QByteArray answer = exchange(service.port(), rawPost(QJsonDocument(message).toJson()));
                // A refused or failed request is not retried; it counts against the 99% demanded
                // below.
                if (statusOf(answer) != 200) continue;
                const qint64 id = QJsonDocument::fromJson(bodyOf(answer)).object().value("id").toInteger();
                std::lock_guard lock(mutex);
                acknowledged.emplace_back(id, title);
            }
        });
    }
    for (auto& t : clients) t.join();
    const int flooding = flood.openNow();
    flood.stop();
    // Must come before the kill, because the figure is read from the process's /proc entry.
    const qint64 peak = service.peakResidentBytes();
    service.kill();  // as a crash: what was acknowledged must already be on disk

    RecordProperty("acknowledged", int(acknowledged.size()));
    RecordProperty("flood_connections_opened", flood.opens());
    RecordProperty("flood_busy_answers", flood.busyAnswers());
    RecordProperty("peak_resident_mb", int(peak / (1024 * 1024)));
    std::printf(
        "acknowledged %zu of %d; flood: %d open at the end, %d opened, %d answered 503; peak %.1f MB\n",
        acknowledged.size(), kOrdinaryRequests, flooding, flood.opens(), flood.busyAnswers(),
        double(peak) / (1024 * 1024));

    // At least 990 of the 1,000.
    EXPECT_GE(int(acknowledged.size()), kOrdinaryRequests * 99 / 100);
    EXPECT_GE(flood.opens(), kFloodConnections) << "the flood was on while the ordinary requests ran";
    EXPECT_GT(flood.busyAnswers(), 0) << "the flood beyond the limits is answered 503, not reset";
    // An unknown peak is -1, which would pass the upper bound below, so it is ruled out first.
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, 100 * 1024 * 1024);

    // Opening the file lets SQLite recover what the killed process had committed to the
    // write-ahead log.
    SupportStore store;
    ASSERT_TRUE(store.open(service.database()));
    for (const auto& [id, title] : acknowledged) {
        const auto stored = store.get(id);
        ASSERT_TRUE(stored) << "acknowledged message " << id << " is missing";
        EXPECT_EQ(stored->title, title);
    }
}
