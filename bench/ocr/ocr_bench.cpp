// Screen text recognition: the time for an 800 × 200 region of 16 px Korean text (a chat window's
// worth, light background) in the pair ko–ja, and the resident memory before the first use, with
// the models loaded, and after their idle release.
//
//   quillara-bench-ocr [runs]
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "ocr/screentext.h"
#include "ocr/tests/drawtext.h"

using namespace quillara::ocr;

namespace {

// CPU time of the whole process (all threads), in milliseconds: the machine's load stretches the
// wall time, much less this.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

long rssKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    // The recognition library's OpenMP threads: 4 unless OMP_THREAD_LIMIT says otherwise.
    setenv("OMP_THREAD_LIMIT", "4", 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    const QString text = QStringLiteral(
        "오늘 저녁에 같이 영화 볼래요? 새로 나온 영화가 재미있다고 하던데 시간이 괜찮으면 일곱 시에 "
        "극장 앞에서 만나요. 저녁은 영화 보기 전에 근처 식당에서 먹어도 좋고 끝나고 먹어도 좋아요. "
        "내일은 일찍 일어나야 해서 너무 늦게까지는 못 있을 것 같아요. 주말에는 시간이 많으니까 그때 "
        "다시 만나서 천천히 이야기해요. 사진도 많이 찍어서 보내 줄게요.");
    const QImage drawn = drawing::drawText(
        {text, QStringLiteral("Noto Sans CJK KR"), 16, false, drawing::Layout::Wrapped, 760});
    QImage region(800, 200, QImage::Format_RGB32);
    region.fill(QColor(0xfa, 0xfa, 0xf7));
    QPainter(&region).drawImage(0, 0, drawn);
    const ImageView view{region.constBits(), region.width(), region.height(), int(region.bytesPerLine()),
                         PixelFormat::Rgb32};

    ScreenText::Options options;
    options.idleTime = std::chrono::seconds(1);
    ScreenText recogniser(options);
    const long before = rssKiB();
    std::vector<double> ms, cpu;
    std::string recognised;
    double first = 0;
    for (int i = 0; i <= runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuMs();
        const Result r = recogniser.recognize(view, {"ko", "ja"});
        const double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (r.status != Status::Ok) {
            std::fprintf(stderr, "recognition failed: %s\n", r.problem.c_str());
            return 1;
        }
        recognised = r.text;
        if (i == 0)
            first = took;  // includes loading the models
        else {
            ms.push_back(took);
            cpu.push_back(cpuMs() - cpuStart);
        }
    }
    const long loaded = rssKiB();
    while (recogniser.loaded()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long released = rssKiB();
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("recognised:\n%s\n\n", recognised.c_str());
    std::printf(
        "800x200 Korean 16 px, ko+ja: first call (loads the models) %.0f ms; median of %d %.0f ms "
        "(min %.0f, max %.0f)\n",
        first, runs, ms[ms.size() / 2], ms.front(), ms.back());
    std::printf("CPU time a call (all threads): median %.0f ms\n", cpu[cpu.size() / 2]);
    std::printf("resident memory: before %ld KiB; models loaded +%ld KiB; after idle release +%ld KiB\n",
                before, loaded - before, released - before);
    return 0;
}
