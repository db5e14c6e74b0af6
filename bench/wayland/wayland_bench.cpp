// The desktop agent on Wayland, measured in a headless sway of its own.
//
// 1. Idle CPU: the running program's user + system time (/proc/PID/stat) over an idle stretch,
//    as a share of one core; once after the start and once after a bubble was shown.
// 2. Shortcut -> bubble: `quillara --shortcut 2` over a selected sentence, `runs` times (a new
//    sentence each time, so no stored translation answers). The program reports each bubble frame
//    the compositor has taken (QUILLARA_REPORT_OVERLAYS, monotonic clock): the first is the grey
//    "translating" frame, shown before the translation starts (the command's start, the socket,
//    the primary selection, the layer surface), the last the final text, whose own drawing time
//    is what the bubble adds after the translation. One screenshot of the final bubble is kept.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "desktop/platform/wayland/tests/waylandsession.h"
#include "desktop/platform/wayland/waylandconnection.h"
#include "desktop/platform/wayland/waylandkeyboard.h"

using namespace quillara;
using namespace quillara::waylandtest;

namespace {

// User + system time of a process in clock ticks; -1 when it cannot be read.
long long cpuTicks(qint64 pid) {
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = f.readAll();
    const int close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Fields after the name: state is [0]; utime and stime are the 14th and 15th of the line.
    if (fields.size() < 13) return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

long long nowMs() {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count());
}

// The program's "overlay-shown END DURATION" lines after `after` (monotonic ms).
std::vector<std::pair<long long, long long>> framesAfter(const WaylandSession& session, long long after) {
    std::vector<std::pair<long long, long long>> frames;
    QFile f(session.dir() + "/quillara.out");
    if (!f.open(QIODevice::ReadOnly)) return frames;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3 || parts[0] != "overlay-shown") continue;
        if (parts[1].toLongLong() > after) frames.emplace_back(parts[1].toLongLong(), parts[2].toLongLong());
    }
    return frames;
}

// Waits (at most a minute) until the program has finished its start's own work (the model
// warming up): two seconds in a row with less than 2 % of a core.
void settle(qint64 pid) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        const long long before = cpuTicks(pid);
        QThread::sleep(2);
        if (cpuTicks(pid) - before <= 2 * sysconf(_SC_CLK_TCK) / 50) return;
    }
}

double idleShare(qint64 pid, int seconds) {
    const long long before = cpuTicks(pid);
    QElapsedTimer t;
    t.start();
    QThread::sleep(static_cast<unsigned long>(seconds));
    const long long after = cpuTicks(pid);
    if (before < 0 || after < 0) return -1;
    return 100.0 * static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) /
           (static_cast<double>(t.elapsed()) / 1000.0);
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 10, idleSeconds = 10;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--idle") == 0)
            idleSeconds = std::atoi(argv[++i]);
    }
    WaylandSession session;
    if (!session.ok()) {
        std::fprintf(stderr, "no compositor: %s\n", qPrintable(session.skipReason()));
        return 1;
    }
    if (!session.startQuillara()) {
        std::fprintf(stderr, "the program did not start:\n%s\n", qPrintable(session.log()));
        return 1;
    }
    const QString sentence = QString::fromUtf8("今日は何してるの");
    if (!session.startTestApp(sentence) ||
        !waitUntil([&] { return session.testAppState()["focus"] == "line"; }, 10000)) {
        std::fprintf(stderr, "the test application did not start\n");
        return 1;
    }
    std::string error;
    auto connection = desktop::wayland::WaylandConnection::open(session.socket().toStdString(), &error);
    desktop::wayland::WaylandKeyboard keyboard(*connection);
    const std::array<desktop::KeyInput, 4> selectAll = {
        {{0x11, false}, {0x41, false}, {0x41, true}, {0x11, true}}};
    keyboard.sendKeys(selectAll);
    waitUntil(
        [&] {
            return session.run("wl-paste", {"--primary", "--no-newline"}).out == sentence.toUtf8();
        },
        5000);

    const qint64 pid = session.programPid();
    settle(pid);
    std::printf("idle CPU after start: %.3f %% of a core over %d s\n", idleShare(pid, idleSeconds),
                idleSeconds);

    std::vector<double> pending, drawFinal, total;
    for (int run = 0; run < runs; ++run) {
        // A new selection each run: the same text would come from the stored translations.
        const QString text = sentence + QString::number(run);
        session.run("wl-copy", {"--primary", text});
        const long long t0 = nowMs();
        QProcess shortcut;
        shortcut.setProcessEnvironment(session.env());
        shortcut.start(QUILLARA_PROGRAM, {"--shortcut", "2"});
        shortcut.waitForFinished(10000);
        const long long commandDone = nowMs();
        // The final frame: a streamed translation draws its parts as they come (grey), then the
        // whole; the last frame is the one after which nothing is drawn for a second.
        std::vector<std::pair<long long, long long>> frames;
        QElapsedTimer quiet;
        quiet.start();
        size_t seen = 0;
        while ((seen < 2 || quiet.elapsed() < 1000) && nowMs() - t0 < 30000) {
            QThread::msleep(20);
            frames = framesAfter(session, t0);
            if (frames.size() != seen) {
                seen = frames.size();
                quiet.restart();
            }
        }
        if (frames.size() < 2) {
            std::printf("run %d: %zu bubble frames\n", run + 1, frames.size());
            continue;
        }
        pending.push_back(static_cast<double>(frames.front().first - t0));
        drawFinal.push_back(static_cast<double>(frames.back().second));
        total.push_back(static_cast<double>(frames.back().first - t0));
        std::printf(
            "run %d: command %lld ms; translating frame after %lld ms; final frame after %lld ms (drawn in "
            "%lld ms)\n",
            run + 1, commandDone - t0, frames.front().first - t0, frames.back().first - t0,
            frames.back().second);
        std::fflush(stdout);
    }
    session.screenshot(session.dir() + "/../wayland-bench-bubble.png");
    std::printf(
        "median of %zu runs: shortcut -> translating frame %.0f ms; final frame drawn in %.0f ms; "
        "beyond the translation %.0f ms; whole %.0f ms\n",
        pending.size(), median(pending), median(drawFinal), median(pending) + median(drawFinal),
        median(total));
    settle(pid);
    std::printf("idle CPU after the bubbles: %.3f %% of a core over %d s\n", idleShare(pid, idleSeconds),
                idleSeconds);
    return 0;
}
