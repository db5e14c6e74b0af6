// The desktop program's start-up, idle memory and typed -> shown time.
//
// 1. Start to first painted frame: the real `quillara` is started `runs` times on a private Xvfb
//    display, each time with fresh settings and no model; the time runs from the moment the
//    process is started until it reports its first painted frame on standard output.
// 2. Idle memory: resident set size (VmRSS) of the last of those programs after 3 s of idling.
//    Both again with a full translation history (20,000 entries) in the data folder.
// 3. Typed -> output shown: the home screen in this process (offscreen) on the synthetic model;
//    a text is typed, Translate pressed, and the time taken until the output has been painted is
//    compared with the engine's own time for the same text (asked directly, just before).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include "app/appstate.h"
#include "app/desktophotkey.h"
#include "app/historystore.h"
#include "app/home.h"
#include "channels/qtexecutor.h"
#include "tools/testing/privatexvfb.h"

using namespace quillara;

namespace {

template <typename F>
bool waitFor(F done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

long rssKiB(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// `count` different names as the names card stores them ("name\tother"): Hangul names of three
// syllables with no other spelling (each yields several kana spellings), every tenth a kanji name
// with its reading.
QStringList manyNames(int count) {
    static const char16_t syllables[] = u"가나다라마바사아자차카타파하기니디리미비시이지치민수영호준서연우진";
    const int n = int(std::size(syllables)) - 1;
    QStringList out;
    for (int i = 0; out.size() < count && i < n * n * n; ++i) {
        const QString name =
            QString(QChar(syllables[i % n])) + QChar(syllables[i / n % n]) + QChar(syllables[i / n / n % n]);
        out << (i % 10 == 9 ? QStringLiteral("山田%1\t야마다").arg(i) : name + QLatin1Char('\t'));
    }
    return out;
}

// `history`: a history file to put into each run's data folder (empty: none).
void startUp(int runs, int names, const QString& history = {}) {
    QProcess xvfb;
    const QString display = testing::startPrivateXvfb(xvfb, 300 + int(getpid() % 300));
    if (display.isEmpty()) {
        std::printf("start-up: no Xvfb display\n");
        return;
    }
    std::vector<double> ms;
    long rss = -1;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("run"));
        QFile::setPermissions(dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (names > 0) {
            QSettings conf(dir.filePath("config/Quillara.conf"), QSettings::IniFormat);
            conf.setValue("names", manyNames(names));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QUILLARA_CONFIG_DIR", dir.filePath("config"));
        env.insert("XDG_STATE_HOME", dir.filePath("state"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        env.insert("QUILLARA_DATA_DIR", dir.filePath("data"));
        env.insert("QUILLARA_REPORT_FIRST_PAINT", "1");
        if (!history.isEmpty()) {
            QDir().mkpath(dir.filePath("data"));
            QFile::copy(history, dir.filePath("data/history.db"));
        }
        QProcess p;
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(qEnvironmentVariable("QUILLARA_PROGRAM", QStringLiteral(QUILLARA_PROGRAM)), {});
        if (!p.waitForStarted(10000)) break;
        QByteArray out;
        const bool painted = waitFor(
            [&] {
                p.waitForReadyRead(1);
                out += p.readAllStandardOutput();
                return out.contains("first-paint");
            },
            20000);
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        if (painted) ms.push_back(elapsed);
        if (i == runs - 1) {
            QThread::sleep(3);
            QCoreApplication::processEvents();
            rss = rssKiB(p.processId());
        }
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    if (ms.empty()) {
        std::printf("start-up: the program never painted\n");
        return;
    }
    const char* with = history.isEmpty() ? "" : ", full history";
    std::printf(
        "start to first painted frame (no model, %d names%s, %zu runs): median %.1f ms, best %.1f ms, worst "
        "%.1f ms\n",
        names, with, ms.size(), median(ms), *std::min_element(ms.begin(), ms.end()),
        *std::max_element(ms.begin(), ms.end()));
    std::printf("idle memory (no model, %d names%s, after 3 s): %.1f MB RSS\n", names, with,
                double(rss) / 1024.0);
}

// A history file of `entries` translations, written once into `dir`.
QString fullHistory(const QTemporaryDir& dir, int entries) {
    const QString file = dir.filePath("full-history.db");
    HistoryStore store;
    if (!store.open(file.toStdString())) return {};
    for (int i = 0; i < entries; ++i) {
        HistoryEntry e;
        e.sourceText = QStringLiteral("오늘 회의는 세 시에 시작해요 #%1").arg(i).toStdU16String();
        e.translation = QStringLiteral("今日の会議は三時に始まります #%1").arg(i).toStdU16String();
        e.sourceLang = u"ko";
        e.targetLang = u"ja";
        e.lookupKey = std::to_string(i);
        store.add(std::move(e));
    }
    return file;
}

// Notes the first paint of a widget after `armed` is set.
class PaintWatch : public QObject {
public:
    bool armed = false, painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (armed && e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

void typedToShown(const QString& model, int runs) {
    if (!QFile::exists(model)) {
        std::printf("typed -> shown: no model file %s (run `ctest -R testmodel`)\n", qPrintable(model));
        return;
    }
    QTemporaryDir dir;
    AppStateOptions o;
    o.settingsFile = dir.filePath("Quillara.conf");
    o.systemLang = "en";
    o.model.modelFile = model;
    o.model.bytes = QFileInfo(model).size();
    o.model.userFile = true;
    AppState state(o);
    // A desktop end that answers as this platform's program does: permission granted.
    QObject context;
    channels::QtExecutor executor(&context);
    channels::Messenger messenger;
    messenger.setHandler(
        channels::kDesktopChannel,
        [](const channels::MethodCall& call, channels::Responder respond) {
            respond(call.method == channels::AxTrustedCall::kMethod ? channels::Reply::success(true)
                                                                    : channels::Reply::notImplemented());
        },
        &executor);
    DesktopHotkey hotkey(messenger, &executor);
    HomeLinks links;
    links.hotkey = &hotkey;
    Home home(state, links);
    home.resize(560, 760);
    home.show();
    if (!QTest::qWaitForWindowExposed(&home)) std::printf("typed -> shown: the window was not exposed\n");
    waitFor([&] { return state.model().ready() && home.trusted(); }, 5000);
    bool warm = false;
    state.engine().warmUp([&](PlamoReply<bool>) { warm = true; });
    waitFor([&] { return warm; }, 60000);

    auto* input = home.findChild<QPlainTextEdit*>("input");
    auto* button = home.findChild<QPushButton*>("translate");
    auto* output = home.findChild<QLabel*>("output");
    PaintWatch watch;
    output->installEventFilter(&watch);
    std::vector<double> engineMs, shownMs, overheadMs, beforeMs, afterMs;
    for (int i = 0; i < runs; ++i) {
        const QString text = QStringLiteral("good morning number %1, how are you today").arg(i);
        // The engine's own time for this text, asked through a second bridge over the same engine
        // (same direction, same request; the home screen's bridge has not seen the text).
        bool done = false;
        TranslationBridge probe(state.engine());
        probe.setPair(state.bridge().myLang(), state.bridge().partnerLang());
        QElapsedTimer t;
        t.start();
        probe.translateAuto(text.toStdU16String(), std::nullopt,
                            [&](PlamoReply<std::u16string>) { done = true; });
        waitFor([&] { return done; }, 60000);
        const double engine = double(t.nsecsElapsed()) / 1e6;

        input->setPlainText(text);
        watch.armed = true;
        watch.painted = false;
        double replied = 0;
        auto c =
            QObject::connect(&home, &Home::translated, [&] { replied = double(t.nsecsElapsed()) / 1e6; });
        t.restart();
        QTest::mouseClick(button, Qt::LeftButton);
        const double sent = double(t.nsecsElapsed()) / 1e6;
        waitFor([&] { return !home.busy() && watch.painted; }, 60000);
        const double shown = double(t.nsecsElapsed()) / 1e6;
        QObject::disconnect(c);
        beforeMs.push_back(sent);
        afterMs.push_back(shown - replied);
        watch.armed = false;
        engineMs.push_back(engine);
        shownMs.push_back(shown);
        overheadMs.push_back(shown - engine);
        if (qEnvironmentVariableIsSet("QUILLARA_BENCH_VERBOSE"))
            std::printf("  text %d: engine %.2f ms, shown %.2f ms\n", i, engine, shown);
    }
    std::printf(
        "typed -> output shown (synthetic model, %d texts): median %.2f ms, engine alone %.2f ms, "
        "overhead median %.2f ms (worst %.2f ms)\n",
        runs, median(shownMs), median(engineMs), median(overheadMs),
        *std::max_element(overheadMs.begin(), overheadMs.end()));
    // The screen's own share, measured inside one request: from the press until the request is
    // queued, and from the screen taking the answer (output set, texts rebuilt) until painted.
    std::printf(
        "  the screen's own work: press -> request queued median %.2f ms, output set -> painted median %.2f "
        "ms\n",
        median(beforeMs), median(afterMs));
}

}  // namespace

int main(int argc, char** argv) {
    QString model = QStringLiteral(QUILLARA_TEST_MODEL);
    int runs = 10;
    QList<int> names{0};
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs")
            runs = std::max(1, atoi(argv[++i]));
        else if (QByteArray(argv[i]) == "--names") {
            names.clear();
            for (const QByteArray& n : QByteArray(argv[++i]).split(',')) names << std::max(0, n.toInt());
        } else if (QByteArray(argv[i]) == "--model")
            model = QString::fromLocal8Bit(argv[++i]);
    }
    // This process's own windows (the typed -> shown part) are offscreen; the started programs
    // get the X display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int n : names) startUp(runs, n);
    QTemporaryDir historyDir;
    startUp(runs, 0, fullHistory(historyDir, int(HistoryStore::kDefaultLimit)));
    if (!qEnvironmentVariableIsSet("QUILLARA_BENCH_START_ONLY")) typedToShown(model, runs);
    return 0;
}
