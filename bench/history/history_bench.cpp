// The translation history at its full size (20,000 entries):
//
// 1. Insert: a finished translation stored through History::remember (key digest, insert, index
//    update, and the background prune it starts at the limit) into a file that already holds
//    20,000 entries; mean, p95 and worst of 1,000 inserts.
// 2. Search as you type: Korean, Japanese and English queries typed one character at a time; each
//    prefix is searched in the store (up to a page of 200 entries), and again through the History
//    page (the search field's text set, the list filled in real widgets, offscreen); p50, p95, worst.
// 3. A repeated text answered from the history end to end: "translate" sent on `vesk/translate`
//    over a real messenger, through the handler, the bridge (its memory cache emptied each time, as
//    after a restart) and the history; the engine is never reached. p50, p95, worst of 500.
//
// 0. Opening the history at start (what the first frame waits for), on the full file.
//
// Run: build/<dir>/bin/quillara-bench-history [--entries N]
// (The whole start to the first frame with a full history is measured by quillara-bench-program.)
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/appstate.h"
#include "app/historyview.h"
#include "app/screentranslate.h"
#include "channels/qtexecutor.h"
#include "text/text.h"

using namespace quillara;

namespace {

struct Stats {
    double p50, p95, p99, worst, mean;
};

Stats stats(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))]; };
    return {at(0.5), at(0.95), at(0.99), ms.back(), sum / double(ms.size())};
}

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Sentences of the kind people chat in, numbered so that every entry differs.
std::u16string sentence(int i, int kind) {
    static const char16_t* ko[] = {u"오늘 회의는 세 시에 시작해요", u"저녁에 같이 밥 먹을래?",
                                   u"주말에 영화 보러 가자", u"고마워요, 덕분에 살았어요",
                                   u"내일 아침에 전화할게요"};
    static const char16_t* ja[] = {u"今日の会議は三時に始まります", u"夜ご飯一緒に食べない？",
                                   u"週末に映画を見に行こう", u"ありがとう、おかげで助かりました",
                                   u"明日の朝に電話しますね"};
    static const char16_t* en[] = {u"The meeting starts at three today", u"Shall we have dinner together?",
                                   u"Let's see a film at the weekend", u"Thanks, you saved me",
                                   u"I'll call you tomorrow morning"};
    const auto n = std::u16string(u" #") + QString::number(i).toStdU16String();
    const int k = i % 5;
    return (kind == 0 ? ko[k] : kind == 1 ? ja[k] : en[k]) + n;
}

}  // namespace

int main(int argc, char** argv) {
    int entries = int(HistoryStore::kDefaultLimit);
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--entries") entries = std::max(1, atoi(argv[++i]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    AppStateOptions o;
    o.settingsFile = dir.filePath("Quillara.conf");
    o.systemLang = "ko";
    o.model.modelFile = dir.filePath("model.gguf");
    o.engine.library = QStringLiteral("no-such-library");  // nothing may reach an engine here
    AppState state(o);
    History& history = state.history();

    QElapsedTimer fill;
    fill.start();
    for (int i = 0; i < entries; ++i) {
        const int kind = i % 3;
        history.remember(sentence(i, kind), sentence(i, (kind + 1) % 3),
                         kind == 0   ? u"ko"
                         : kind == 1 ? u"ja"
                                     : u"en",
                         kind == 0 ? u"ja" : u"ko", {});
    }
    history.waitForPrune();
    std::printf("filled %d entries in %.0f ms\n", entries, msSince(fill));

    // What start-up pays for the history before the first frame: opening the full file.
    std::vector<double> open;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        History again(state.prefs(),
                      {history.file(), {}, QStringLiteral("bench"), HistoryStore::kDefaultLimit});
        open.push_back(msSince(t));
    }
    const Stats op = stats(open);
    std::printf("opening the history at start (%d entries, 20 times): median %.2f ms, worst %.2f ms\n",
                entries, op.p50, op.worst);

    // 1. Inserts at the full size.
    std::vector<double> insert;
    for (int i = 0; i < 1000; ++i) {
        QElapsedTimer t;
        t.start();
        history.remember(sentence(entries + i, 0), sentence(entries + i, 1), u"ko", u"ja", {});
        insert.push_back(msSince(t));
        if (i % 50 == 0) QCoreApplication::processEvents();
    }
    history.waitForPrune();
    QCoreApplication::processEvents();
    const Stats in = stats(insert);
    std::printf("insert at %lld entries (1000): mean %.3f ms, p95 %.3f ms, p99 %.3f ms, worst %.3f ms\n",
                static_cast<long long>(history.store().count()), in.mean, in.p95, in.p99, in.worst);

    // 2. Search as you type.
    const QString queries[] = {QStringLiteral("회의는 세 시"), QStringLiteral("会議は三時"),
                               QStringLiteral("meeting starts"), QStringLiteral("#1234"),
                               QStringLiteral("없는 말이에요")};
    std::vector<double> store, page;
    HistoryView view(state);
    view.resize(560, 760);
    view.show();
    for (int round = 0; round < 5; ++round) {
        for (const QString& q : queries) {
            for (int n = 1; n <= q.size(); ++n) {
                const QString prefix = q.left(n);
                QElapsedTimer t;
                t.start();
                history.store().search(prefix.toStdU16String(), HistoryView::kPage);
                store.push_back(msSince(t));
                t.restart();
                view.searchField()->setText(prefix);
                page.push_back(msSince(t));
            }
            view.searchField()->clear();
        }
    }
    const Stats s = stats(store), v = stats(page);
    std::printf("search as you type, store (%zu prefixes): p50 %.2f ms, p95 %.2f ms, worst %.2f ms\n",
                store.size(), s.p50, s.p95, s.worst);
    std::printf("search as you type, History page with its list: p50 %.2f ms, p95 %.2f ms, worst %.2f ms\n",
                v.p50, v.p95, v.worst);

    // 3. A repeated text end to end through the channel.
    state.bridge().setPair(u"ko", u"ja");
    const std::u16string text = sentence(7, 0);
    history.remember(text, u"今日の会議は三時に始まります", u"ko", u"ja", {});
    channels::Messenger messenger;
    QObject context;
    channels::QtExecutor appThread(&context);
    ScreenTranslate screen(state.bridge(), state.engine());
    screen.init(messenger, &appThread);
    channels::ManualExecutor desktopThread;
    channels::MethodChannel desktop(messenger, channels::kTranslateChannel, &desktopThread);
    std::vector<double> repeat;
    int failures = 0;
    for (int i = 0; i < 500; ++i) {
        state.bridge().setTranslateNames({});  // the memory cache goes; the names stay the same
        bool done = false;
        QElapsedTimer t;
        t.start();
        desktop.invokeMethod("translate",
                             channels::Value(channels::Map{{"text", channels::Value(text::toUtf8(text))}}),
                             [&](const channels::Reply& r) {
                                 done = true;
                                 if (r.kind != channels::Reply::Kind::Success) ++failures;
                             });
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            desktopThread.runPending();
        }
        repeat.push_back(msSince(t));
    }
    const Stats r = stats(repeat);
    std::printf(
        "repeated text from the history, channel to reply (500, %d failed): p50 %.3f ms, p95 %.3f ms, worst "
        "%.3f ms\n",
        failures, r.p50, r.p95, r.worst);
    return 0;
}
