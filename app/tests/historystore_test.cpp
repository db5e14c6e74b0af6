// The history store on real SQLite files: what is kept and what is not, search over both sides in
// Hangul, kana, kanji and Latin, recall keys, cutting of long texts, pruning with starred entries,
// damaged and unwritable files, the export formats, and a kill in the middle of writing.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "app/historystore.h"
#include "engine/text/text.h"

namespace quillara {
namespace {

namespace fs = std::filesystem;

// Gives a test its own folder and an open store on a file in it. The folder name joins the process
// id and the test's name, so test processes running side by side do not touch each other's files.
// Tests that damage the file, lock a folder or fork close `store` first and open stores of their
// own; closing it a second time in TearDown has to stay harmless.
struct HistoryStoreTest : ::testing::Test {
    fs::path dir;
    std::string file;
    HistoryStore store;

    void SetUp() override {
        dir = fs::temp_directory_path() / ("quillara-history-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left. The folder is not
        // made again here, so open() has to create it along with the file.
        fs::remove_all(dir);
        file = (dir / "history.db").string();
        ASSERT_TRUE(store.open(file)) << store.problem();
    }
    void TearDown() override {
        store.close();
        // With an error code these calls do not throw, so a failed cleanup cannot fail the test.
        // The owner's rights come back first because a test may have changed them, and a folder
        // without write permission cannot be emptied.
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }

    // Returns the new entry's id, or -1 when the store gives none. The languages are fixed to ko
    // and ja, and the time is left unset for the store to deal with.
    std::int64_t add(std::u16string source, std::u16string translation, bool starred = false,
                     std::string key = {}) {
        HistoryEntry e;
        e.sourceText = std::move(source);
        e.translation = std::move(translation);
        e.sourceLang = u"ko";
        e.targetLang = u"ja";
        e.starred = starred;
        e.lookupKey = std::move(key);
        return store.add(std::move(e)).value_or(-1);
    }
};

TEST(HistoryRules, WhatIsKept) {
    // Apart from the two kept ones, each case has one reason to be refused. The ideographic space
    // U+3000 counts as blank, an echo is still one when only a trailing space differs, and an
    // empty source language does not count as equal to the target. In the last case the texts
    // differ, so the equal languages alone decide.
    const struct {
        const char* name;
        std::u16string text, translation, source, target;
        HistoryVerdict verdict;
    } cases[] = {
        {"a translation", u"안녕하세요", u"こんにちは", u"ko", u"ja", HistoryVerdict::keep},
        {"undetermined source", u"Hello", u"안녕", u"", u"ko", HistoryVerdict::keep},
        {"blank text", u" \u3000\n", u"x", u"ko", u"ja", HistoryVerdict::emptyText},
        {"no translation", u"안녕", u"", u"ko", u"ja", HistoryVerdict::failed},
        {"blank translation", u"안녕", u"  ", u"ko", u"ja", HistoryVerdict::failed},
        {"quick answer echo", u"ㅋㅋㅋ", u"ㅋㅋㅋ", u"ko", u"ja", HistoryVerdict::echo},
        {"echo up to blanks", u"www ", u"www", u"ja", u"ko", HistoryVerdict::echo},
        {"same language", u"안녕", u"안녕하세요", u"ko", u"ko", HistoryVerdict::sameLanguage},
    };
    for (const auto& c : cases)
        EXPECT_EQ(historyVerdict(c.text, c.translation, c.source, c.target), c.verdict) << c.name;
}

TEST_F(HistoryStoreTest, EntriesNewestFirstWithStarDeleteAndClear) {
    const auto first = add(u"하나", u"一つ");
    const auto second = add(u"둘", u"二つ");
    const auto third = add(u"셋", u"三つ");
    // A limit of 0 means no limit: all three rows come back.
    auto rows = store.list(0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, third);
    EXPECT_EQ(rows[2].id, first);
    EXPECT_EQ(rows[1].sourceLang, u"ko");
    // add() sets no time, so a positive value shows that the entry got one without the caller's
    // help.
    EXPECT_GT(rows[1].time, 0);

    EXPECT_TRUE(store.setStarred(second, true));
    EXPECT_TRUE(store.get(second)->starred);
    EXPECT_TRUE(store.remove(first));
    // Removing an id that is already gone reports false instead of passing as a success.
    EXPECT_FALSE(store.remove(first));
    EXPECT_FALSE(store.get(first));
    EXPECT_EQ(store.count(), 2);
    // The second argument skips rows: with `third` and `second` left, newest first, skipping one
    // gives `second`.
    EXPECT_EQ(store.list(1, 1).front().id, second);

    // Unlike prune(), clear() spares no starred entry: `second` is starred and goes too.
    EXPECT_TRUE(store.clear());
    EXPECT_EQ(store.count(), 0);
    // The index is emptied too: an old text is not found any more.
    EXPECT_TRUE(store.search(u"二つ", 0).empty());
    EXPECT_EQ(store.integrityCheck(), "ok");
}

TEST_F(HistoryStoreTest, SearchFindsSubstringsOnEitherSide) {
    add(u"오늘 회의는 세 시에 시작해요", u"今日の会議は三時に始まります");
    add(u"Meeting at THREE", u"세 시 회의");
    add(u"100% 확실해요", u"100%確かです");
    add(u"a_b 와 \"인용\"", u"a_bと「引用」");
    // The queries with special characters are chosen so that reading them as syntax would show. As
    // a LIKE pattern "a_" would also match the "at" in "Meeting at THREE", and with OR as an
    // operator the last but one would find entries that contain both words.
    const struct {
        const char* name;
        std::u16string query;
        std::vector<std::u16string> sources;  // newest first
    } cases[] = {
        {"Hangul inside a word", u"회의는", {u"오늘 회의는 세 시에 시작해요"}},
        {"Hangul on both sides", u"회의", {u"Meeting at THREE", u"오늘 회의는 세 시에 시작해요"}},
        {"kana in the translation", u"始まります", {u"오늘 회의는 세 시에 시작해요"}},
        {"two kanji", u"会議", {u"오늘 회의는 세 시에 시작해요"}},
        {"one kanji", u"確", {u"100% 확실해요"}},
        {"Latin in any case", u"three", {u"Meeting at THREE"}},
        {"percent is a letter, not a wildcard", u"0%", {u"100% 확실해요"}},
        {"underscore is a letter, not a wildcard", u"a_", {u"a_b 와 \"인용\""}},
        {"quotes are text, not query syntax", u"\"인용\"", {u"a_b 와 \"인용\""}},
        {"query words are text", u"세 OR 시", {}},
        {"no match", u"없는 말", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::u16string> got;
        for (const auto& e : store.search(c.query, 0)) got.push_back(e.sourceText);
        EXPECT_EQ(got, c.sources) << c.name;
    }
    EXPECT_EQ(store.search(u"  ", 0).size(), 4u);  // a blank query lists everything
    // Two entries match this query, as in the table above, so the single result comes from the
    // limit.
    EXPECT_EQ(store.search(u"회의", 1).size(), 1u);
}

// Two entries share key-a and the later one wins. An unknown key and an empty key both give
// nothing, so a caller without a key gets no stored translation by chance.
TEST_F(HistoryStoreTest, RecallServesTheNewestWholeTranslationOfItsKey) {
    add(u"안녕", u"やあ", false, "key-a");
    add(u"안녕", u"こんにちは", false, "key-a");
    add(u"안녕", u"どうも", false, "key-b");
    EXPECT_EQ(store.recall("key-a"), u"こんにちは");
    EXPECT_EQ(store.recall("key-b"), u"どうも");
    EXPECT_FALSE(store.recall("key-c"));
    EXPECT_FALSE(store.recall(""));
}

TEST_F(HistoryStoreTest, LongTextsAreCutWithAMarkAndNeverRecalled) {
    const std::size_t max = HistoryStore::kMaxTextBytes;
    const struct {
        const char* name;
        std::u16string text;
        bool cut;
        // Counted in UTF-16 units, while the limit counts UTF-8 bytes. For the surrogate pairs, 1
        // + 4 * 16383 = 65533 bytes fit and one more pair would need 65537, so one letter and
        // 16383 pairs of two units stay, 32767 units in all.
        std::size_t keptUnits;  // before the mark
    } cases[] = {
        {"ASCII at the limit", std::u16string(max, u'a'), false, max},
        {"ASCII over", std::u16string(max + 1, u'a'), true, max},
        // Three bytes each: 21845 fit in 65535 bytes.
        {"Hangul over", std::u16string(30000, u'가'), true, 21845},
        // Four bytes per pair after one ASCII letter: a pair is never split.
        {"surrogate pairs",
         u"a" +
             [] {
                 std::u16string s;
                 // 20000 pairs make 80000 bytes, well past the limit, so the cut falls inside the
                 // run of pairs.
                 for (int i = 0; i < 20000; ++i) s += u"\U0001F600";
                 return s;
             }(),
         true, 1 + 2 * 16383},
    };
    for (const auto& c : cases) {
        const auto id = add(c.text, u"translation", false, std::string("k-") + c.name);
        const auto e = store.get(id);
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->cut, c.cut) << c.name;
        const std::u16string mark = c.cut ? HistoryStore::kCutMark : u"";
        // The mark comes on top of the kept text and takes no room from it: the ASCII text that is
        // one letter too long still keeps `max` letters before the mark.
        EXPECT_EQ(e->sourceText, c.text.substr(0, c.keptUnits) + mark) << c.name;
        // The translation is short and whole in these cases, so a cut source is enough to bar an
        // entry from recall.
        EXPECT_EQ(store.recall(std::string("k-") + c.name).has_value(), !c.cut) << c.name;
    }
}

// Of the 30 entries the newest ten are numbers 20 to 29. Number 25 is starred but already among
// them, while number 2 survives only by its star. So 11 stay and 19 go, which is the count prune()
// must return.
TEST_F(HistoryStoreTest, PruneKeepsTheNewestAndEveryStarred) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 30; ++i)
        ids.push_back(add(u"text " + text::fromUtf8(std::to_string(i)), u"x", i == 2 || i == 25));
    // A second connection writes while the prune runs on its own.
    std::thread pruner([&] { EXPECT_EQ(HistoryStore::prune(file, 10), 19); });
    // Joined before the list is read, so the rows below show the finished prune through the
    // connection that was open all along.
    pruner.join();
    std::vector<std::int64_t> left;
    for (const auto& e : store.list(0)) left.push_back(e.id);
    // Reverse iterators give the ids newest first, the order in which list() returns them.
    std::vector<std::int64_t> expected(ids.rbegin(), ids.rbegin() + 10);
    expected.push_back(ids[2]);  // starred, older than the newest ten
    EXPECT_EQ(left, expected);
    // A second run finds nothing to delete: the starred entry beyond the ten is not counted as
    // surplus.
    EXPECT_EQ(HistoryStore::prune(file, 10), 0);
    EXPECT_EQ(store.integrityCheck(), "ok");
}

TEST_F(HistoryStoreTest, DamagedFilesAreMovedAsideAndAFreshOneStarted) {
    add(u"옛 기록", u"古い履歴");
    // The cases overwrite the file directly, so no connection may be open on it.
    store.close();
    const struct {
        const char* name;
        std::function<void()> damage;
    } cases[] = {
        {"not a database",
         [&] { std::ofstream(file, std::ios::binary | std::ios::trunc) << "this is no database"; }},
        {"pages overwritten",
         [&] {
             // Keep the 100-byte header, overwrite the schema and table pages with noise.
             std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(100);
             // A fixed seed writes the same noise on every run, so a failure can be repeated.
             std::mt19937 rng(7);
             for (int i = 0; i < 16000; ++i) f.put(static_cast<char>(rng()));
         }},
    };
    for (const auto& c : cases) {
        {
            // The block ends the life of `seed`, and with it its use of the file, before the
            // damage is done.
            HistoryStore seed;
            ASSERT_TRUE(seed.open(file)) << c.name;
            HistoryEntry e;
            e.sourceText = u"옛 기록";
            e.translation = u"古い履歴";
            seed.add(e);
        }
        // SQLite reads pages from a write-ahead log in preference to those in the main file. A log
        // left here could cover the damaged pages and hide the damage. Removing a file that does
        // not exist is no error.
        fs::remove(file + "-wal");
        fs::remove(file + "-shm");
        c.damage();
        // Taken after the damage, because both kinds of damage may change the length of the file.
        const auto damagedSize = fs::file_size(file);
        HistoryStore again;
        ASSERT_TRUE(again.open(file)) << c.name << ": " << again.problem();
        // The damaged file is kept under its new name, byte for byte as it was found.
        ASSERT_FALSE(again.movedAside().empty()) << c.name;
        EXPECT_NE(again.movedAside().find("history.db.broken-"), std::string::npos) << c.name;
        EXPECT_EQ(fs::file_size(again.movedAside()), damagedSize) << c.name;
        EXPECT_EQ(again.count(), 0) << c.name;
        // Being empty is not enough: the fresh file must also take new entries and pass the check.
        HistoryEntry e;
        e.sourceText = u"새 기록";
        e.translation = u"新しい履歴";
        EXPECT_TRUE(again.add(e)) << c.name;
        EXPECT_EQ(again.integrityCheck(), "ok") << c.name;
        again.close();
        // Only the file moved aside is removed. The fresh history.db stays and the next case seeds
        // and damages it in turn.
        for (const auto& f : fs::directory_iterator(dir))
            if (f.path().string().find(".broken-") != std::string::npos) fs::remove(f.path());
    }
}

// A folder the user cannot write leaves the store closed with a reason; nothing is moved or made.
TEST_F(HistoryStoreTest, UnwritableFolderLeavesTheStoreClosed) {
    // An open SQLite connection must not be carried across fork(), so the fixture's store is
    // closed before the child starts.
    store.close();
    const fs::path locked = dir / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // The child runs as another user when the test is started by root, and it needs to pass
    // through this folder to reach the locked one.
    fs::permissions(dir, fs::perms::all);
    // Root writes anywhere, so the check runs in a child that has given up root for "nobody".
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit, so it never returns into the test runner and does not
    // run the parent's cleanup. gtest assertions in it would not reach the parent either, hence
    // the exit codes.
    if (child == 0) {
        // The group goes first, since a process that has given up root may no longer change it.
        // Exit code 10 means that root could not be given up.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        HistoryStore ro;
        const bool opened = ro.open((locked / "history.db").string());
        // Read before the exit code is chosen; the folder's execute bits let the child look inside
        // it.
        const bool made = fs::exists(locked / "history.db");
        ::_exit(opened ? 1 : ro.problem().empty() ? 2 : made ? 3 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit code has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened, 2: no reason, 3: a file was made";
}

TEST_F(HistoryStoreTest, ExportWritesEveryEntryOldestFirst) {
    HistoryEntry e;
    // Holds what the two formats have to escape or quote: double quotes, a comma and a line break,
    // on one side or both.
    e.sourceText = u"따옴표 \"와\" 줄\n바꿈, 쉼표";
    e.translation = u"引用符「と」改行\nカンマ";
    e.sourceLang = u"ko";
    e.targetLang = u"ja";
    e.origin = HistoryOrigin::shortcut2;
    e.starred = true;
    e.time = 1798761600000;  // 2027-01-01T00:00:00Z
    store.add(e);
    add(u"둘째", u"二番目");

    std::ostringstream csv;
    ASSERT_TRUE(exportHistory(store, HistoryExportFormat::csv, csv));
    // In CSV a quote inside a field is doubled, while the comma and the line break stay as they
    // are within the quotes. The star is a bare 1, and the row ends in CR LF although the field
    // holds a plain LF.
    const std::string expectedFirstRow =
        "\"2027-01-01T00:00:00Z\",\"ko\",\"ja\",\"따옴표 \"\"와\"\" 줄\n바꿈, "
        "쉼표\",\"引用符「と」改行\nカンマ\","
        "\"shortcut2\",1\r\n";
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding.
    EXPECT_EQ(csv.str().substr(0, 3), "\xEF\xBB\xBF");
    // Header and first row are searched for as one string, so nothing may stand between them and
    // the older entry must come first.
    EXPECT_NE(csv.str().find("time,source_lang,target_lang,source,translation,origin,starred\r\n" +
                             expectedFirstRow),
              std::string::npos)
        << csv.str();

    std::ostringstream json;
    ASSERT_TRUE(exportHistory(store, HistoryExportFormat::json, json));
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.str()), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.str();
    const QJsonArray rows = doc.array();
    ASSERT_EQ(rows.size(), 2);
    // Parsed back, the text must equal the original, line break and quotes included.
    EXPECT_EQ(rows[0].toObject()["source"].toString().toStdU16String(), e.sourceText);
    EXPECT_EQ(rows[0].toObject()["starred"].toBool(), true);
    EXPECT_EQ(rows[1].toObject()["translation"].toString(), QStringLiteral("二番目"));

    // With no entries the JSON export is still a valid document, an empty array.
    HistoryStore empty;
    ASSERT_TRUE(empty.open((dir / "empty.db").string()));
    std::ostringstream none;
    exportHistory(empty, HistoryExportFormat::json, none);
    EXPECT_EQ(none.str(), "[]\n");
}

// A writer killed at random moments loses at most the entry it was writing: every acknowledged
// entry is there and the file passes the integrity check.
TEST_F(HistoryStoreTest, KillWhileWritingLosesAtMostTheEntryBeingWritten) {
    // Each child opens its own connection after the fork, so none may be open in the parent at
    // that moment.
    store.close();
    std::mt19937 rng(24);
    // Carried from round to round: the file is not reset, so each writer adds to what the earlier
    // ones left.
    std::int64_t acknowledged = 0;
    for (int round = 0; round < 25; ++round) {
        // The pipe carries one byte for each finished add() from the writer to the parent.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            HistoryStore writer;
            if (!writer.open(file)) ::_exit(1);
            for (int i = 0;; ++i) {
                HistoryEntry e;
                e.sourceText = u"킬 테스트 " + text::fromUtf8(std::to_string(i)) + std::u16string(500, u'가');
                e.translation = u"キルテスト";
                e.lookupKey = "k" + std::to_string(i);
                if (!writer.add(std::move(e))) ::_exit(2);
                // Sent only after add() has returned. A kill between the two leaves an entry in
                // the file that was not acknowledged, which is why the count may be one higher
                // below.
                const char ack = 1;
                if (::write(fds[1], &ack, 1) != 1) ::_exit(3);
            }
        }
        ::close(fds[1]);
        // Waits 5 to 44 ms, so the kill falls at different points, from the opening of the file to
        // the middle of a later write.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 40));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A writer that ended with one of its own exit codes had a failure, and the round would
        // then prove nothing about a kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the writer stopped by itself, " << status;
        // Bytes sent before the kill stay readable in the pipe. The parent has closed its own
        // write end, so once the writer is dead read() returns 0 after the last byte instead of
        // waiting for more.
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) acknowledged += n;
        ::close(fds[0]);

        HistoryStore check;
        ASSERT_TRUE(check.open(file)) << check.problem();
        // Opening must not take the file for a damaged one and start afresh, which would lose the
        // entries of all rounds so far.
        EXPECT_TRUE(check.movedAside().empty()) << "round " << round;
        EXPECT_EQ(check.integrityCheck(), "ok") << "round " << round;
        const std::int64_t count = check.count();
        EXPECT_GE(count, acknowledged) << "round " << round;
        EXPECT_LE(count, acknowledged + 1) << "round " << round;
        // Continues from the real count. If 40 were acknowledged and 41 are in the file, the next
        // round starts from 41; otherwise the extra entries would add up and break the upper
        // bound.
        acknowledged = count;
    }
    // Makes sure that real writing took place: if the kills had all come before the first entry,
    // the bounds above would hold with nothing tested.
    EXPECT_GT(acknowledged, 25);
}

}  // namespace
}  // namespace quillara
