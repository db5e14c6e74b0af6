// The program's own parts: the log's line format and size limit, the single-instance claim over
// the local socket, the tray's texts and the program's answers on `vesk/desktop`.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <thread>

#include "app/appstate.h"
#include "app/desktophotkey.h"
#include "channels/channels.h"
#include "channels/qtexecutor.h"
#include "mainwindow.h"
#include "desktoplinks.h"
#include "log.h"
#include "singleinstance.h"
#include "tray.h"
#include "windowplacement.h"

using namespace quillara;

namespace {

TEST(Log, LinesCarryTheLocalTimeAndEndWithCrLf) {
    QTemporaryDir dir;
    qputenv("XDG_STATE_HOME", dir.path().toUtf8());
    const QDateTime before = QDateTime::currentDateTime();
    writeLog("start");
    writeLog("translation shown: ok 1, 5 chars in, 9 chars out");
    QFile f(logFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    const QRegularExpression line(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) start\r\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d translation shown: ok 1, 5 chars in, 9 chars out\r\n$)");
    const auto m = line.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    const QDateTime stamp = QDateTime::fromString(m.captured(1), "yyyy-MM-dd HH:mm:ss");
    EXPECT_LE(std::abs(stamp.secsTo(before)), 2);
}

TEST(Log, AFileAboveOneMebibyteStartsAgainWithTheNextLine) {
    QTemporaryDir dir;
    qputenv("XDG_STATE_HOME", dir.path().toUtf8());
    writeLog("first");
    {
        QFile f(logFile());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(kLogLimit, 'x'));  // now just above the limit
    }
    writeLog("next");
    QFile f(logFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    EXPECT_EQ(all.size(), 20 + 4 + 2);
    EXPECT_TRUE(all.endsWith(" next\r\n"));
}

TEST(SingleInstance, ASecondClaimAsksTheFirstToShowItsWindow) {
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SingleInstance first(QStringLiteral("parts-test"));
    ASSERT_TRUE(first.claim());
    int shows = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shows; });
    // The second copy's claim blocks on the socket, so it runs on a thread of its own.
    bool secondClaimed = true;
    std::thread second([&] {
        SingleInstance other(QStringLiteral("parts-test"));
        secondClaimed = other.claim();
    });
    QElapsedTimer t;
    t.start();
    while (shows == 0 && t.elapsed() < 10000) QTest::qWait(10);
    second.join();
    EXPECT_FALSE(secondClaimed);
    EXPECT_EQ(shows, 1);
}

TEST(SingleInstance, ASocketLeftByACrashedCopyIsTakenOver) {
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    SingleInstance probe(QStringLiteral("stale"));
    QFile stale(probe.socketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));  // a file where the socket would be
    stale.close();
    SingleInstance first(QStringLiteral("stale"));
    EXPECT_TRUE(first.claim());
}

TEST(Tray, MenuTextsFollowTheLanguage) {
    Tray tray;
    struct Row { const char* lang; const char* open; const char* quit; };
    for (const Row& r : {Row{"ko", "열기", "종료"}, Row{"ja", "開く", "終了"}, Row{"en", "Open", "Quit"}, Row{"fr", "Open", "Quit"}}) {
        tray.setLang(QString::fromLatin1(r.lang));
        EXPECT_EQ(tray.openText(), QString::fromUtf8(r.open)) << r.lang;
        EXPECT_EQ(tray.quitText(), QString::fromUtf8(r.quit)) << r.lang;
    }
}

TEST(DesktopHandler, WithoutAnAgentTheProgramAnswersWhatItCan) {
    std::vector<std::string> langs;
    auto handler = desktopHandler(nullptr, [&](const std::string& l) { langs.push_back(l); });
    auto call = [&](std::string method, channels::Value arg = {}) {
        std::optional<channels::Reply> got;
        handler({std::move(method), std::move(arg)}, [&](channels::Reply r) { got = std::move(r); });
        EXPECT_TRUE(got.has_value());
        return got.value_or(channels::Reply::error("test", "no answer"));
    };
    // No agent: the desktop features are not there, so there is no permission to report.
    EXPECT_EQ(call("axTrusted").value, channels::Value(false));
    EXPECT_EQ(call("askAx").kind, channels::Reply::Kind::Success);
    EXPECT_EQ(call("setLang", channels::Map{{"lang", "ja"}}).kind, channels::Reply::Kind::Success);
    EXPECT_EQ(call("setLang", channels::Map{{"lang", ""}}).kind, channels::Reply::Kind::Success);
    EXPECT_EQ(call("setLang").kind, channels::Reply::Kind::Success);
    EXPECT_EQ(langs, (std::vector<std::string>{"ja", "ko", "ko"}));
    EXPECT_EQ(call("hotkeys").kind, channels::Reply::Kind::NotImplemented);
    EXPECT_EQ(call("recordHotkey", channels::Map{{"id", int32_t(1)}}).kind, channels::Reply::Kind::NotImplemented);
    EXPECT_EQ(call("noSuchMethod").kind, channels::Reply::Kind::NotImplemented);
}

// Where the window goes, for the first run and for a place stored by the last one, on the screens
// users have: a big one, a 768-pixel laptop, a panel over (10, 10), a monitor that is gone.
TEST(WindowPlacement, TheFrameStartsAtTenTenAndStaysReachableInsideTheWorkArea) {
    const QMargins frame{1, 30, 1, 1};  // the frame around the client area
    struct Row {
        const char* what;
        std::optional<WindowPlace> stored;
        QList<QRect> areas;
        WindowPlace expected;
    };
    const QRect big(0, 0, 1920, 1040), laptop(0, 0, 1366, 728), small(0, 0, 800, 540);
    const Row rows[] = {
        {"first run, big screen", {}, {big}, {{10, 10}, {560, 760}}},
        {"first run, 768 px laptop (taskbar 40)", {}, {laptop}, {{10, 10}, {560, 728 - 10 - 31}}},
        {"first run, panel across the top", {}, {QRect(0, 28, 1920, 1012)}, {{10, 28}, {560, 760}}},
        {"first run, screen below the minimum", {}, {small}, {{10, 0}, {560, 560}}},
        {"stored place comes back", WindowPlace{{300, 200}, {700, 800}}, {big}, {{300, 200}, {700, 800}}},
        {"stored on the second monitor", WindowPlace{{2100, 50}, {600, 700}}, {big, QRect(1920, 0, 1280, 1024)},
         {{2100, 50}, {600, 700}}},
        {"second monitor gone", WindowPlace{{2100, 50}, {600, 700}}, {big}, {{10, 10}, {560, 760}}},
        {"title bar above the screen", WindowPlace{{100, -200}, {600, 700}}, {big}, {{10, 10}, {560, 760}}},
        {"title bar partly above the top comes down", WindowPlace{{100, -8}, {600, 700}}, {big}, {{100, 0}, {600, 700}}},
        {"only 60 px of the title bar left", WindowPlace{{1860, 100}, {600, 700}}, {big}, {{10, 10}, {560, 760}}},
        {"hanging over the bottom moves up", WindowPlace{{100, 600}, {600, 700}}, {big}, {{100, 1040 - 731}, {600, 700}}},
        {"bigger than the smaller screen now", WindowPlace{{0, 0}, {1900, 1000}}, {laptop},
         {{0, 0}, {1366 - 2, 728 - 31}}},
    };
    for (const Row& row : rows) {
        const WindowPlace got = placeWindow(row.stored, row.areas, frame);
        EXPECT_EQ(got.frameTopLeft, row.expected.frameTopLeft) << row.what;
        EXPECT_EQ(got.clientSize, row.expected.clientSize) << row.what;
    }
}

TEST(MainWindow, ClosingHidesItAndOpeningBringsItBack) {
    QTemporaryDir dir;
    AppStateOptions o;
    o.settingsFile = dir.filePath("Quillara.conf");
    o.systemLang = "en";
    o.model.modelFile = dir.filePath("model.gguf");
    AppState state(o);
    QObject context;
    channels::QtExecutor executor(&context);
    channels::Messenger messenger;
    messenger.setHandler(DesktopHotkey::kChannel, desktopHandler(nullptr, {}), &executor);
    DesktopHotkey hotkey(messenger, &executor);
    HomeLinks links;
    links.hotkey = &hotkey;
    MainWindow window(state, links);
    EXPECT_EQ(window.windowTitle(), "Quillara");
    // The default 560 x 760 client, shrunk where the screen is shorter (the offscreen screen is
    // 800 pixels high, one short of the frame's 801): the placement table covers exact figures.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window.size().width(), 560);
    EXPECT_EQ(window.size().height(), std::min(760, area.height() - 10 - 31));
    EXPECT_EQ(window.minimumSize(), QSize(520, 560));
    window.showAndActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.showAndActivate();
    EXPECT_TRUE(window.isVisible());
    messenger.setHandler(DesktopHotkey::kChannel, {}, &executor);
}

}  // namespace
