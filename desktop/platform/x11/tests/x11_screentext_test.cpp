// Shortcut 3 on X11 end to end: Xvfb, the real `quillara` on the synthetic model and a window of
// known sentences (Korean, Japanese horizontal and vertical, English; Noto fonts at 13 to 24 px,
// light and dark). The test presses shortcut 3 and drags over each block through XTest; the
// recognised text must be within 3 % of the sentence, and the bubble must show what
// `quillara-cli translate` gives for it. Esc and a drag of no size take nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstdio>

#include "app/historystore.h"
#include "desktop/platform/x11/tests/x11session.h"
#include "ocr/tests/textcases.h"

using quillara::x11test::expectedTranslation;
using quillara::x11test::Geometry;
using quillara::x11test::waitUntil;
using quillara::x11test::X11Session;

namespace {

struct Block {
    QString name;
    Geometry g;
};

// The text window's blocks, once it has written where they are.
std::vector<Block> startTextWindow(X11Session& s, const QStringList& names) {
    const QString file = QDir(s.dir()).filePath("blocks.txt");
    if (!s.start(QStringLiteral(QUILLARA_TEXTWINDOW), QStringList{file} + names, "textwindow")) return {};
    if (!waitUntil([&] { return QFile::exists(file); }, 20000)) return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    std::vector<Block> blocks;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 5) continue;
        blocks.push_back({QString::fromUtf8(parts[0]),
                          {parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt(), true}});
    }
    return blocks;
}

const quillara::ocr::drawing::Case* findCase(const QString& name) {
    for (const auto& c : quillara::ocr::drawing::cases())
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

// Dark text pixels: the bubble's final text (29, 29, 31).
int darkInk(const std::vector<uint32_t>& px) {
    int n = 0;
    for (uint32_t p : px) {
        const int r = static_cast<int>(p >> 16 & 255), g = static_cast<int>(p >> 8 & 255),
                  b = static_cast<int>(p & 255);
        if (r < 70 && g < 70 && b < 80 && std::abs(r - g) < 12) ++n;
    }
    return n;
}

QString shotPath(const QString& name) {
    QDir().mkpath(QDir::temp().filePath("quillara-screen-text"));
    return QDir::temp().filePath("quillara-screen-text/" + name + ".png");
}

const Geometry kWholeScreen{0, 0, quillara::x11test::kScreenWidth, quillara::x11test::kScreenHeight, true};

struct Group {
    const char* me;
    const char* partner;
    QStringList cases;
};

class X11ScreenText : public ::testing::TestWithParam<Group> {};

TEST_P(X11ScreenText, Shortcut3ReadsEachBlockAndTheBubbleShowsItsTranslation) {
    const Group& group = GetParam();
    X11Session s(0, group.me, group.partner);
    ASSERT_TRUE(s.ok()) << "Xvfb did not start";
    // One recognition thread: what is checked here is the text, and on a machine busy with other
    // work the recogniser's threads wait for each other at every step (the speed on 4 threads is
    // quillara-bench-ocr's).
    ASSERT_TRUE(s.startQuillara({"OMP_THREAD_LIMIT=1"})) << s.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return s.activeWindowName() == "Quillara"; }, 10000));
    // The text window comes up above the main window.
    const std::vector<Block> blocks = startTextWindow(s, group.cases);
    ASSERT_EQ(blocks.size(), static_cast<size_t>(group.cases.size()));
    ASSERT_TRUE(waitUntil([&] { return s.activeWindowName() == "Quillara text window"; }, 10000));

    quillara::HistoryStore store;
    ASSERT_TRUE(store.open(QDir(s.dataDir()).filePath("history.db").toStdString()));
    int done = 0;
    for (const Block& b : blocks) {
        const auto* c = findCase(b.name);
        ASSERT_NE(c, nullptr);
        // Corner to corner over the block's picture (the last pixel row and column stay out).
        const int x0 = b.g.x, y0 = b.g.y, x1 = b.g.x + b.g.width - 1, y1 = b.g.y + b.g.height - 1;
        s.move(x0, y0);
        s.chord({"Control_L", "Shift_L", "k"});
        ASSERT_TRUE(waitUntil([&] { return s.logCount("region: shown") == done + 1; }, 5000))
            << s.log().toStdString();
        ASSERT_TRUE(waitUntil([&] { return s.viewable("RegionOverlay"); }, 2000));
        // The drag, slowly, with a picture halfway for the first block.
        s.button(1, true);
        for (int i = 1; i <= 10; ++i) {
            s.move(x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10);
            QThread::msleep(10);
            if (done == 0 && i == 6) {
                QThread::msleep(200);
                s.savePng(kWholeScreen, shotPath(QString::fromLatin1(group.partner) + "-overlay-dragging"));
            }
        }
        s.button(1, false);
        ASSERT_TRUE(waitUntil([&] { return s.logCount("region: taken") == done + 1; }, 5000))
            << s.log().toStdString();
        ASSERT_TRUE(waitUntil([&] { return s.logCount("ocr len=") == done + 1; }, 180000))
            << s.log().toStdString();
        // The bubble next to the region, with its final text.
        Geometry bubble;
        ASSERT_TRUE(waitUntil(
            [&] {
                bubble = s.overlay("ResultBubble");
                return bubble.viewable && darkInk(s.pixels(bubble)) > 20;
            },
            120000))
            << b.name.toStdString();
        // The recognised text as the bubble holds it, through its own copy control (top right).
        s.click(bubble.x + bubble.width - 10, bubble.y + 18);
        ASSERT_TRUE(waitUntil([&] { return s.logCount("copy: recognised len=") == done + 1; }, 5000))
            << s.log().toStdString();
        const QString recognised = QString::fromUtf8(s.readClipboard().value_or(QByteArray()));
        const double cer = quillara::ocr::drawing::characterErrorRate(c->expected, recognised);
        std::printf("screen text CER %-24s %5.2f %%\n", c->name, 100 * cer);
        EXPECT_LE(cer, 0.03) << c->name << "\nexpected: " << c->expected.toStdString()
                             << "\nread:     " << recognised.toStdString();
        // It went through the bridge into the history (a text read before keeps its one entry).
        std::vector<quillara::HistoryEntry> rows;
        const auto entry = [&] {
            return std::find_if(rows.begin(), rows.end(), [&](const auto& r) {
                return QString::fromStdU16String(r.sourceText) == recognised;
            });
        };
        ASSERT_TRUE(waitUntil([&] { return (rows = store.list(0)), entry() != rows.end(); }, 5000))
            << c->name;
        EXPECT_EQ(entry()->origin, quillara::HistoryOrigin::shortcut3);
        EXPECT_EQ(QString::fromStdU16String(entry()->translation),
                  expectedTranslation(recognised, group.me, group.partner))
            << c->name;
        // Next to the region: level with its left end, just below (or above) it.
        EXPECT_LE(std::abs(bubble.x - x0), 16) << c->name;
        EXPECT_TRUE(std::abs(bubble.y - y1) <= 24 || std::abs(bubble.y + bubble.height - y0) <= 24)
            << c->name << " bubble at " << bubble.x << "," << bubble.y;
        if (done == 0) s.savePng(kWholeScreen, shotPath(QString::fromLatin1(group.partner) + "-bubble"));
        // Esc closes the bubble.
        s.chord({"Escape"});
        ASSERT_TRUE(waitUntil([&] { return !s.overlay("ResultBubble").viewable; }, 3000));
        ++done;
    }

    // Esc, and a press and release without a drag, take nothing and show nothing.
    const Block& first = blocks.front();
    for (int way = 0; way < 2; ++way) {
        s.move(first.g.x + 10, first.g.y + 10);
        s.chord({"Control_L", "Shift_L", "k"});
        ASSERT_TRUE(waitUntil([&] { return s.logCount("region: shown") == done + 1 + way; }, 5000));
        ASSERT_TRUE(waitUntil([&] { return s.viewable("RegionOverlay"); }, 2000));
        if (way == 0) {
            s.savePng(kWholeScreen, shotPath(QString::fromLatin1(group.partner) + "-overlay"));
            s.chord({"Escape"});
        } else {
            s.click(first.g.x + 10, first.g.y + 10);
        }
        ASSERT_TRUE(waitUntil([&] { return s.logCount("region: cancelled") == way + 1; }, 3000))
            << s.log().toStdString();
        EXPECT_TRUE(waitUntil([&] { return !s.viewable("RegionOverlay"); }, 2000));
        QThread::msleep(500);
        EXPECT_FALSE(s.overlay("ResultBubble").viewable) << way;
        EXPECT_EQ(s.logCount("ocr len="), done) << way;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, X11ScreenText,
                         ::testing::Values(Group{"ko",
                                                 "ja",
                                                 {"ko_lines_16_light", "ko_lines_13_dark",
                                                  "ko_paragraph_24_dark", "ko_paragraph_14_light",
                                                  "ja_lines_14_light", "ja_paragraph_20_dark",
                                                  "ja_vertical_18_light", "ja_vertical_24_dark"}},
                                           Group{"ko", "en", {"en_lines_13_dark", "en_paragraph_16_light"}}),
                         [](const ::testing::TestParamInfo<Group>& info) {
                             return std::string(info.param.me) + "_" + info.param.partner;
                         });

}  // namespace

namespace {

// Figures for the report, printed, never asserted (QUILLARA_X11_MEASURE=1; skipped otherwise):
// shortcut 3 pressed -> the region window mapped, ten times; the program's memory before shortcut 3
// was ever used and after five selections were cancelled (what the region window leaves behind).
TEST(X11ScreenTextMeasure, ShortcutToOverlayAndMemory) {
    if (!qEnvironmentVariableIsSet("QUILLARA_X11_MEASURE")) GTEST_SKIP() << "QUILLARA_X11_MEASURE is not set";
    X11Session s(0, "ko", "ja");
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.startQuillara()) << s.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return s.activeWindowName() == "Quillara"; }, 10000));
    QThread::msleep(3000);
    const qint64 pid = s.process("quillara")->processId();
    const long before = X11Session::rssKiB(pid);
    std::vector<long long> times;
    for (int i = 0; i < 10; ++i) {
        s.move(900, 500);
        QElapsedTimer clock;
        clock.start();
        s.chord({"Control_L", "Shift_L", "k"});
        ASSERT_TRUE(waitUntil([&] { return s.viewable("RegionOverlay"); }, 5000));
        times.push_back(clock.elapsed());
        // Esc once the window holds the keyboard (its grab follows the mapping).
        ASSERT_TRUE(waitUntil([&] { return s.logCount("region: shown") == i + 1; }, 5000));
        s.chord({"Escape"});
        ASSERT_TRUE(waitUntil([&] { return !s.viewable("RegionOverlay"); }, 5000));
        QThread::msleep(200);
    }
    std::sort(times.begin(), times.end());
    std::printf("shortcut 3 -> region window mapped: median %lld ms, min %lld, max %lld (10 presses)\n",
                times[times.size() / 2], times.front(), times.back());
    QThread::msleep(1000);
    std::printf("memory: %ld KiB before shortcut 3, %ld KiB after 10 cancelled selections\n", before,
                X11Session::rssKiB(pid));
}

}  // namespace
