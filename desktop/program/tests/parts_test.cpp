// The program's own parts: the log's line format and size limit, the single-instance claim over
// the local socket, the tray's texts and the program's answers on `vesk/desktop`.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocalServer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <optional>
#include <thread>

#include "app/appstate.h"
#include "app/desktophotkey.h"
#include "app/header.h"
#include "app/historyview.h"
#include "channels/channels.h"
#include "channels/qtexecutor.h"
#include "desktop/program/desktophandler.h"
#include "desktop/program/log.h"
#include "desktop/program/mainwindow.h"
#include "desktop/program/singleinstance.h"
#include "desktop/program/tray.h"
#include "desktop/program/windowplacement.h"

using namespace quillara;

namespace {

// XDG_STATE_HOME is set before the first writeLog(), so that logFile() lies inside this test's
// temporary folder. Both lines are matched together by one pattern, which also shows that the
// second call appends instead of replacing the first line.
TEST(Log, LinesCarryTheLocalTimeAndEndWithCrLf) {
    QTemporaryDir dir;
    qputenv("XDG_STATE_HOME", dir.path().toUtf8());
    const QDateTime before = QDateTime::currentDateTime();
    writeLog("start");
    writeLog("translation shown: ok 1, 5 chars in, 9 chars out");
    QFile f(logFile());
    // Opened without QIODevice::Text: text mode turns CRLF into LF while reading, and the
    // pattern's \r\n could then no longer match.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    const QRegularExpression line(
        R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) start\r\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d translation shown: ok 1, 5 chars in, 9 chars out\r\n$)");
    const auto m = line.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    const QDateTime stamp = QDateTime::fromString(m.captured(1), "yyyy-MM-dd HH:mm:ss");
    // The stamp has no fractions, so it can lie just before `before`: a start at 12:00:00.900 is
    // logged as 12:00:00. Two seconds cover that and a slow write. The parsed stamp counts as
    // local time, so a line written in UTC would fail here by the zone's offset.
    EXPECT_LE(std::abs(stamp.secsTo(before)), 2);
}

TEST(Log, AFileAboveOneMebibyteStartsAgainWithTheNextLine) {
    QTemporaryDir dir;
    qputenv("XDG_STATE_HOME", dir.path().toUtf8());
    writeLog("first");
    {
        // The inner scope closes the file, which flushes the filler to disk before the next
        // writeLog() looks at the size.
        QFile f(logFile());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(kLogLimit, 'x'));  // now just above the limit
    }
    writeLog("next");
    QFile f(logFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // 19 characters of date and time plus a space make 20, "next" is 4 and CRLF is 2. The total of
    // 26 shows that the "first" line went away together with the filler.
    EXPECT_EQ(all.size(), 20 + 4 + 2);
    EXPECT_TRUE(all.endsWith(" next\r\n"));
}

TEST(SingleInstance, ASecondClaimAsksTheFirstToShowItsWindow) {
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SingleInstance first(QStringLiteral("parts-test"));
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    int shows = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shows; });
    // The second copy's claim blocks on the socket, so it runs on a thread of its own.
    SingleInstance::Claim secondClaimed = SingleInstance::Claim::first;
    // `secondClaimed` is written on this thread and read only after join(), so it needs no lock.
    // `shows` is counted on the test's own thread, where `first` lives.
    std::thread second([&] {
        SingleInstance other(QStringLiteral("parts-test"));
        secondClaimed = other.claim();
    });
    // The wait has to run the event loop: `first` can accept the connection and answer only from
    // there. With a plain sleep the other copy would get no answer within kAnswerMs and would take
    // the socket over. Ten seconds bound a failing run.
    QElapsedTimer t;
    t.start();
    while (shows == 0 && t.elapsed() < 10000) QTest::qWait(10);
    second.join();
    EXPECT_EQ(secondClaimed, SingleInstance::Claim::running);
    EXPECT_EQ(shows, 1);
}

TEST(SingleInstance, AShortcutCommandRunsInTheFirstCopyWithoutShowingIt) {
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SingleInstance first(QStringLiteral("shortcut-test"));
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    int shows = 0;
    std::vector<int> shortcuts;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shows; });
    QObject::connect(&first, &SingleInstance::shortcutRequested, [&](int id) { shortcuts.push_back(id); });
    // Two different ids, the larger one first, show that the number itself travels over the socket
    // and that requests arrive in the order they were made.
    for (const int id : {2, 1}) {
        SingleInstance::Claim claimed = SingleInstance::Claim::first;
        std::thread second([&] {
            SingleInstance other(QStringLiteral("shortcut-test"));
            // Has to come before claim(), since claim() is what sends the request; left at 0 it
            // would ask for the window instead.
            other.setShortcutRequest(id);
            claimed = other.claim();
        });
        // `shortcuts` keeps growing over both rounds, so the round for id 2 waits for one entry
        // and the round for id 1 waits for two.
        QElapsedTimer t;
        t.start();
        while (shortcuts.size() < (id == 2 ? 1u : 2u) && t.elapsed() < 10000) QTest::qWait(10);
        second.join();
        EXPECT_EQ(claimed, SingleInstance::Claim::running);
    }
    EXPECT_EQ(shortcuts, (std::vector<int>{2, 1}));
    EXPECT_EQ(shows, 0);
}

TEST(SingleInstance, ASocketLeftByACrashedCopyIsTakenOver) {
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    // `probe` never claims anything; it only tells where a session of this name puts its socket.
    SingleInstance probe(QStringLiteral("stale"));
    QFile stale(probe.socketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));  // a file where the socket would be
    stale.close();
    SingleInstance first(QStringLiteral("stale"));
    // There is no lock file here, and nothing can answer on a plain file. The leftover is
    // therefore cleared away as part of an ordinary first start, with no note, unlike
    // tookOverSocket, where something still accepts connections.
    EXPECT_EQ(first.claim(), SingleInstance::Claim::first);
    EXPECT_TRUE(first.note().isEmpty()) << first.note().toStdString();
}

// Lock files that no running copy holds: whatever they hold, the start takes over (it never
// claims that a running copy showed its window).
TEST(SingleInstance, ALockFileNoRunningCopyHoldsIsTakenOver) {
    struct Row {
        const char* what;
        QByteArray content;
        SingleInstance::Claim claim;
        const char* note;  // part of the note; empty: no note
    };
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    // A lock file holds the process id, the program's name and the host name, one per line. 4242
    // may well be a live process on this machine, but the foreign host name makes the number
    // meaningless here. 999999999 is above the highest process id Linux can give out (4194304), so
    // with this machine's own host name the row is surely about a process that is gone.
    const Row rows[] = {
        {"empty", "", SingleInstance::Claim::tookOverLock, "unreadable"},
        {"garbage", "\x01\x02 not a lock\n\xff", SingleInstance::Claim::tookOverLock, "unreadable"},
        {"another host's", "4242\nquillara\nsome-other-host\n", SingleInstance::Claim::tookOverLock,
         "names host some-other-host"},
        {"a gone process's", "999999999\nquillara\n" + here + "\n", SingleInstance::Claim::tookOverLock,
         "left by a copy that is gone"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir dir;
        qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SingleInstance probe(QStringLiteral("lock"));
        QFile lock(probe.socketPath() + ".lock");
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(r.content);
        // The bytes must reach the file before its time is set back: if they were written only by
        // close(), that write would set the modification time to now and the lock would look
        // fresh.
        lock.flush();
        // Left by an earlier session: a minute old.
        lock.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
        lock.close();
        SingleInstance first(QStringLiteral("lock"));
        EXPECT_EQ(first.claim(), r.claim);
        EXPECT_TRUE(first.note().contains(QString::fromUtf8(r.note))) << first.note().toStdString();
        // It listens: a later copy is shown the way.
        SingleInstance::Claim later = SingleInstance::Claim::first;
        std::thread second([&] { later = SingleInstance(QStringLiteral("lock")).claim(); });
        QElapsedTimer t;
        t.start();
        while (later == SingleInstance::Claim::first && t.elapsed() < 10000) QTest::qWait(10);
        second.join();
        EXPECT_EQ(later, SingleInstance::Claim::running);
    }
}

// A copy that accepts the connection and never answers (stopped, hung) is not taken for one that
// showed its window: this start listens in its place and says so.
TEST(SingleInstance, ACopyThatDoesNotAnswerIsReplaced) {
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SingleInstance probe(QStringLiteral("hung"));
    // The hung copy: its socket takes connections (the system queues them) but nothing reads them.
    QLocalServer hung;
    ASSERT_TRUE(hung.listen(probe.socketPath()));
    SingleInstance second(QStringLiteral("hung"));
    // This claim can run on the test's own thread, unlike those above: while it blocks, no event
    // loop runs, so `hung` cannot react to the connection. The call takes about kAnswerMs, the
    // time a silent copy is given.
    EXPECT_EQ(second.claim(), SingleInstance::Claim::tookOverSocket);
    EXPECT_TRUE(second.note().contains("did not answer")) << second.note().toStdString();
}

// A runtime folder that cannot take the lock file (read-only, full): the program runs alone and
// says why. (Both need the superuser here: an immutable folder, a small memory file system.)
TEST(SingleInstance, ARuntimeFolderThatTakesNoFilesStartsAlone) {
    struct Row {
        const char* what;
        QStringList prepare, undo;  // commands, %1 = the folder
    };
    const Row rows[] = {
        {"read-only", {"chattr +i %1"}, {"chattr -i %1"}},
        {"full",
         {"mount -t tmpfs -o size=64k,mode=0700 tmpfs %1", "dd if=/dev/zero of=%1/fill bs=4k count=100"},
         {"umount -l %1"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir dir;
        const QString run = dir.filePath("run");
        ASSERT_TRUE(QDir().mkpath(run));
        QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", run.toUtf8());
        // Puts the folder in place of %1, hides the command's error output and tells whether it
        // exited with 0.
        auto sh = [&](const QString& command) {
            return QProcess::execute("sh", {"-c", command.arg(run) + " 2>/dev/null"}) == 0;
        };
        bool ready = true;
        // sh(c) stands before `ready`, so each command runs even after an earlier one failed.
        for (const QString& c : r.prepare) ready = sh(c) && ready;
        // A failed command alone does not mean that the preparation failed: dd is told to write
        // 400 KiB into 64 KiB, so it ends with an error exactly when it has filled the folder. The
        // probe decides instead, and the row is skipped only if a byte can still be written. The
        // flush matters, because write() merely fills a buffer and a full file system shows up
        // only when the data goes out.
        QFile probe(run + "/probe");
        if (!ready && probe.open(QIODevice::WriteOnly) && probe.write("x") == 1 && probe.flush()) {
            probe.remove();
            for (const QString& c : r.undo) sh(c);
            std::printf("skipped %s: cannot prepare such a folder here\n", r.what);
            continue;
        }
        {
            SingleInstance first(QStringLiteral("ro"));
            EXPECT_EQ(first.claim(), SingleInstance::Claim::alone);
            EXPECT_TRUE(first.note().contains("read-only or full")) << first.note().toStdString();
        }
        // Runs before `dir` is destroyed, since an immutable folder or a mounted one could not be
        // removed with it. `umount -l` detaches the file system even if `probe` still has a file
        // open on it.
        for (const QString& c : r.undo) EXPECT_TRUE(sh(c)) << c.arg(run).toStdString();
    }
}

TEST(Tray, MenuTextsFollowTheLanguage) {
    Tray tray;
    struct Row {
        const char* lang;
        const char* open;
        const char* quit;
    };
    // One Tray goes through all four languages, so each setLang() has to replace the texts of the
    // one before. "fr" stands for a language without its own texts and expects the English ones.
    for (const Row& r : {Row{"ko", "열기", "종료"}, Row{"ja", "開く", "終了"}, Row{"en", "Open", "Quit"},
                         Row{"fr", "Open", "Quit"}}) {
        tray.setLang(QString::fromLatin1(r.lang));
        EXPECT_EQ(tray.openText(), QString::fromUtf8(r.open)) << r.lang;
        EXPECT_EQ(tray.quitText(), QString::fromUtf8(r.quit)) << r.lang;
    }
}

TEST(DesktopHandler, WithoutAnAgentTheProgramAnswersWhatItCan) {
    std::vector<std::string> langs;
    auto handler = desktopHandler(nullptr, [&](const std::string& l) { langs.push_back(l); });
    // The reply has to arrive before handler() returns: the callback writes to the local `got`,
    // which no longer exists afterwards. A missing reply fails the check and becomes an error
    // reply, so the remaining calls still run.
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
    // An empty language and a missing argument both reach the callback as "ko"; neither is dropped
    // or answered with an error.
    EXPECT_EQ(langs, (std::vector<std::string>{"ja", "ko", "ko"}));
    // Without an agent the shortcut methods get the same answer as a method name that does not
    // exist, whether or not they carry an argument.
    EXPECT_EQ(call("hotkeys").kind, channels::Reply::Kind::NotImplemented);
    EXPECT_EQ(call("recordHotkey", channels::Map{{"id", int32_t(1)}}).kind,
              channels::Reply::Kind::NotImplemented);
    EXPECT_EQ(call("noSuchMethod").kind, channels::Reply::Kind::NotImplemented);
}

// Where the window goes, for the first run and for a place stored by the last one, on the screens
// users have: a big one, a 768-pixel laptop, a panel over (10, 10), a monitor that is gone.
TEST(WindowPlacement, TheFrameStartsAtTenTenAndStaysReachableInsideTheWorkArea) {
    // Left, top, right, bottom: the frame adds 2 to the client's width and 31 to its height. The
    // expected sizes below are client sizes, while the positions are those of the frame.
    const QMargins frame{1, 30, 1, 1};  // the frame around the client area
    struct Row {
        const char* what;
        std::optional<WindowPlace> stored;
        QList<QRect> areas;
        WindowPlace expected;
    };
    const QRect big(0, 0, 1920, 1040), laptop(0, 0, 1366, 728), small(0, 0, 800, 540);
    // On the laptop, 10 + 760 + 31 = 801 passes the bottom at 728, so the height is cut to 687. On
    // the small screen the height stops at the minimum of 560; that frame is 591 high, so it moves
    // up to 0 and still hangs over the 540. A title bar at -8 shows 22 of its 30 pixels and is
    // pulled down, while one at -200 is out of sight. A stored place that is given up loses its
    // size as well, hence 560 x 760 in those rows.
    const Row rows[] = {
        {"first run, big screen", {}, {big}, {{10, 10}, {560, 760}}},
        {"first run, 768 px laptop (taskbar 40)", {}, {laptop}, {{10, 10}, {560, 728 - 10 - 31}}},
        {"first run, panel across the top", {}, {QRect(0, 28, 1920, 1012)}, {{10, 28}, {560, 760}}},
        {"first run, screen below the minimum", {}, {small}, {{10, 0}, {560, 560}}},
        {"stored place comes back", WindowPlace{{300, 200}, {700, 800}}, {big}, {{300, 200}, {700, 800}}},
        {"stored on the second monitor",
         WindowPlace{{2100, 50}, {600, 700}},
         {big, QRect(1920, 0, 1280, 1024)},
         {{2100, 50}, {600, 700}}},
        {"second monitor gone", WindowPlace{{2100, 50}, {600, 700}}, {big}, {{10, 10}, {560, 760}}},
        {"title bar above the screen", WindowPlace{{100, -200}, {600, 700}}, {big}, {{10, 10}, {560, 760}}},
        {"title bar partly above the top comes down",
         WindowPlace{{100, -8}, {600, 700}},
         {big},
         {{100, 0}, {600, 700}}},
        {"only 60 px of the title bar left",
         WindowPlace{{1860, 100}, {600, 700}},
         {big},
         {{10, 10}, {560, 760}}},
        {"hanging over the bottom moves up",
         WindowPlace{{100, 600}, {600, 700}},
         {big},
         {{100, 1040 - 731}, {600, 700}}},
        {"bigger than the smaller screen now",
         WindowPlace{{0, 0}, {1900, 1000}},
         {laptop},
         {{0, 0}, {1366 - 2, 728 - 31}}},
    };
    for (const Row& row : rows) {
        const WindowPlace got = placeWindow(row.stored, row.areas, frame);
        EXPECT_EQ(got.frameTopLeft, row.expected.frameTopLeft) << row.what;
        EXPECT_EQ(got.clientSize, row.expected.clientSize) << row.what;
    }
}

// The app state over a throw-away settings folder, and the desktop channel answered as the
// program answers it: what a main window under test stands on.
struct WindowRig {
    WindowRig() : state(options(dir)) {
        // Set before the DesktopHotkey is built on the same messenger, so that whatever it sends
        // from then on finds a handler.
        messenger.setHandler(channels::kDesktopChannel, desktopHandler(nullptr, {}), &executor);
        hotkey.emplace(messenger, &executor);
        links.hotkey = &*hotkey;
    }
    // Takes the handler off the channel while the messenger and the executor still exist; the
    // members are destroyed only after this body.
    ~WindowRig() { messenger.setHandler(channels::kDesktopChannel, {}, &executor); }
    // Static, because it runs while `state` is still being constructed. The fixed system language
    // keeps the tests independent of the machine's locale, and the model path names a file the rig
    // does not create.
    static AppStateOptions options(const QTemporaryDir& dir) {
        AppStateOptions o;
        o.settingsFile = dir.filePath("Quillara.conf");
        o.systemLang = "en";
        o.model.modelFile = dir.filePath("model.gguf");
        return o;
    }
    // Members are built in the order declared here: `dir` must stay above `state`, whose options
    // take their paths from it. `hotkey` stays below the messenger and the executor it uses, so it
    // is destroyed before them.
    QTemporaryDir dir;
    AppState state;
    QObject context;
    channels::QtExecutor executor{&context};
    channels::Messenger messenger;
    std::optional<DesktopHotkey> hotkey;
    HomeLinks links;
};

TEST(MainWindow, ClosingHidesItAndOpeningBringsItBack) {
    WindowRig rig;
    MainWindow window(rig.state, rig.links);
    EXPECT_EQ(window.windowTitle(), "Quillara");
    EXPECT_EQ(window.size(), QSize(560, 760));
    EXPECT_EQ(window.minimumSize(), QSize(520, 560));
    window.showAndActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window is a local variable and is used again after this, so closing may only hide it.
    // With Qt::WA_DeleteOnClose set, Qt would delete an object on the stack.
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.showAndActivate();
    EXPECT_TRUE(window.isVisible());
}

// The header's history button opens the History page; Enter on an entry puts it back into the
// translator on the home screen, and the page's back button returns there too.
TEST(MainWindow, AHistoryEntryIsPutBackIntoTheTranslator) {
    WindowRig rig;
    // Stored before the window exists, so the entry is there when the page opens. The source text
    // and the translation come first, then their languages in the same order.
    rig.state.history().remember(u"내일 회의는 세 시예요", u"明日の会議は三時です", u"ko", u"ja", {});
    MainWindow window(rig.state, rig.links);
    window.showAndActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(window.home()->header()->historyButton(), Qt::LeftButton);
    auto* view = qobject_cast<HistoryView*>(window.currentPage());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->searchField()->hasFocus());
    // Down is typed in the search field but Return goes to the list, so Down has to leave the
    // entry selected there for Return to act on.
    QTest::keyClick(view->searchField(), Qt::Key_Down);
    QTest::keyClick(view->list(), Qt::Key_Return);
    EXPECT_EQ(window.currentPage(), window.home());
    // Found by object name: if the field is renamed, findChild() returns null and this line
    // crashes instead of failing. The "historyBack" button below is looked up in the same way.
    EXPECT_EQ(window.home()->findChild<QPlainTextEdit*>("input")->toPlainText(),
              QString::fromUtf8("내일 회의는 세 시예요"));
    EXPECT_EQ(window.home()->output(), QString::fromUtf8("明日の会議は三時です"));
    EXPECT_EQ(window.home()->outputLang(), "ja");

    window.openHistory();
    QTest::mouseClick(window.findChild<QToolButton*>("historyBack"), Qt::LeftButton);
    EXPECT_EQ(window.currentPage(), window.home());
}

}  // namespace
