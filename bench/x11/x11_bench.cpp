// quillara-bench-x11: figures of the desktop agent on X11 under load (see CMakeLists.txt), printed
// for the report. The session is the X11 tests' own: Xvfb, the real program, the test application.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <unistd.h>

#include <cstdio>

#include "desktop/platform/x11/tests/x11session.h"

using quillara::x11test::Geometry;
using quillara::x11test::waitUntil;
using quillara::x11test::X11Session;

namespace {

const QString kSentence = QString::fromUtf8("今日は何してるの");

bool fail(const char* what) {
    std::fprintf(stderr, "quillara-bench-x11: %s\n", what);
    return false;
}

// The test application with the sentence in its multi-line field, then the program; the user
// goes back to the test application and selects the sentence.
bool start(X11Session& session) {
    if (!session.ok()) return fail("Xvfb did not start");
    if (!session.startTestApp(kSentence, {}, kSentence)) return fail("the test application did not start");
    if (!session.startQuillara()) return fail("the program did not start");
    waitUntil([&] { return session.activeWindowName() == "Quillara"; }, 5000);
    const Geometry multi = session.widget("multi");
    bool active = false;
    for (int attempt = 0; attempt < 5 && !active; ++attempt) {
        session.click(multi.x + 20, multi.y + 20);
        active = waitUntil([&] { return session.activeWindowName() == "Quillara test application"; }, 1000);
    }
    if (!active) return fail("the test application did not take the focus");
    return true;
}

// Clicks into the multi-line field and selects the sentence (Ctrl+A).
bool selectSentence(X11Session& session) {
    const Geometry g = session.widget("multi");
    session.click(g.x + 30, g.y + 12);
    if (!waitUntil([&] { return session.state()["focus"] == "multi"; }, 5000))
        return fail("no focus in the field");
    // A press right after the click that focused the field is sometimes lost on its way to Qt;
    // the user presses again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        session.chord({"Control_L", "a"});
        if (waitUntil([&] { return session.field("selected") == kSentence; }, 1500)) return true;
    }
    return fail("the sentence could not be selected");
}

long long cpuTicks(qint64 pid) {
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(13).toLongLong() + fields.value(14).toLongLong();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    X11Session session;
    if (!start(session) || !selectSentence(session)) return 1;
    QProcess* program = session.process("quillara");
    const qint64 pid = program->processId();

    // Shortcut 2 released -> bubble mapped, five times (the first loads the model).
    for (int i = 0; i < 5; ++i) {
        session.move(1100 + i, 300);
        QElapsedTimer clock;
        clock.start();
        session.chord({"Control_L", "k"});
        const bool mapped = waitUntil([&] { return session.viewable("ResultBubble"); }, 5000);
        std::printf("shortcut 2 -> bubble mapped: %lld ms%s\n", static_cast<long long>(clock.elapsed()),
                    mapped ? "" : " (not mapped)");
        session.click(1800, 1050);
        waitUntil([&] { return !session.viewable("ResultBubble"); }, 3000);
        if (!selectSentence(session)) return 1;
    }

    // 10 s of continuous pointer motion over the desktop.
    const long long before = cpuTicks(pid);
    QElapsedTimer moving;
    moving.start();
    for (int i = 0; moving.elapsed() < 10000; ++i) {
        session.move(1200 + (i % 400), 600 + (i % 50));
        QThread::msleep(4);
    }
    const long long ticks = cpuTicks(pid) - before;
    std::printf("agent CPU while the pointer moves for 10 s: %.2f %% of one core\n",
                100.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / 10.0);

    // Nothing to copy from (the desktop has the focus), so no translation and no cache entries
    // grow; what is measured is the agent and the backend.
    session.click(1800, 1050);
    for (int round = 1; round <= 3; ++round) {
        const long rssBefore = X11Session::rssKiB(pid);
        const int windowsBefore = session.topLevelWindows();
        for (int i = 0; i < 10000; ++i) {
            session.move(1200 + (i % 300), 500 + (i % 40));
            session.chord({"Control_L", i % 2 ? "k" : "j"});
            // About 700 a second, far above any hand; back to back the hook thread's notices queue
            // up faster than they are handled and the queue's peak shows as heap growth.
            QThread::usleep(1000);
        }
        waitUntil([] { return false; }, 3000);  // let the last captures time out
        session.click(1800, 1050);
        waitUntil([] { return false; }, 1000);
        std::printf(
            "round %d of 10000 presses: RSS %ld KiB -> %ld KiB, top-level windows %d -> %d, running %d\n",
            round, rssBefore, X11Session::rssKiB(pid), windowsBefore, session.topLevelWindows(),
            program->state() == QProcess::Running);
    }
    return 0;
}
