// `quillara-cli history` end to end over a history file the store wrote: list and search output,
// both export formats, clear with and without confirmation, and bad arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/historystore.h"

namespace {

namespace fs = std::filesystem;
using quillara::HistoryEntry;
using quillara::HistoryStore;

// Runs the history command on a database that each test builds for itself through HistoryStore,
// and compares the printed text and exit code. The fixture starts from an empty place, stores
// three entries and lets go of the store before the test body starts a child process. Tests add
// opt to a command line to point it at that database, and the folder is deleted afterwards. cli
// keeps standard output only and discards the error text, so failures are told apart by exit code.
struct CliRun {
    int status;
    std::string out;
};

CliRun cli(const std::string& args) {
    // Standard input is /dev/null, so the command has no terminal to ask on; the clear test
    // depends on this.
    const std::string command =
        std::string("\"") + QUILLARA_CLI + "\" history " + args + " </dev/null 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    CliRun r{-1, {}};
    if (!out) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) r.out.append(buffer, n);
    const int status = pclose(out);
    // A child that didn't exit normally gives -1, the same as one that couldn't be started, and no
    // test expects that value.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct HistoryCli : ::testing::Test {
    // One folder per test: ctest runs them side by side.
    fs::path dir =
        fs::path(QUILLARA_BINARY_DIR) /
        (std::string("history_cli_test-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Members are initialised in the order they are declared: file needs dir and opt needs file,
    // so this order must stay.
    std::string file = (dir / "history.db").string();
    std::string opt = " --file \"" + file + "\"";

    void SetUp() override {
        // Clears what an interrupted earlier run left behind. Nothing here creates the folder
        // again, so the next assertion also requires open to do so.
        fs::remove_all(dir);
        HistoryStore store;
        ASSERT_TRUE(store.open(file));
        // Times are milliseconds since 1970 in UTC, 60000 apart, starting at 2027-01-01 00:00:00.
        // The middle entry carries the star, a line break and a tab, to exercise the star column
        // and the escapes.
        const struct {
            std::u16string source, translation;
            bool starred;
            std::int64_t time;
        } rows[] = {
            {u"안녕하세요", u"こんにちは", false, 1798761600000},
            {u"줄\n바꿈\t탭", u"改行", true, 1798761660000},
            {u"내일 만나요", u"また明日", false, 1798761720000},
        };
        for (const auto& r : rows) {
            HistoryEntry e;
            e.sourceText = r.source;
            e.translation = r.translation;
            e.sourceLang = u"ko";
            e.targetLang = u"ja";
            e.starred = r.starred;
            e.time = r.time;
            store.add(e);
        }
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(HistoryCli, ListAndSearchPrintOneEscapedLineAnEntryNewestFirst) {
    // One search word occurs only in a translation and another only at the end of a source text,
    // so both fields must be searched for parts of words. A search without a match prints nothing
    // and still exits with 0.
    const struct {
        std::string args;
        std::string out;
    } cases[] = {
        {"list",
         "2027-01-01 00:02:00\tko\tja\t\t내일 만나요\tまた明日\n"
         "2027-01-01 00:01:00\tko\tja\t*\t줄\\n바꿈\\t탭\t改行\n"
         "2027-01-01 00:00:00\tko\tja\t\t안녕하세요\tこんにちは\n"},
        {"list --limit 1", "2027-01-01 00:02:00\tko\tja\t\t내일 만나요\tまた明日\n"},
        {"search 明日", "2027-01-01 00:02:00\tko\tja\t\t내일 만나요\tまた明日\n"},
        {"search 하세요", "2027-01-01 00:00:00\tko\tja\t\t안녕하세요\tこんにちは\n"},
        {"search 없는말", ""},
    };
    for (const auto& c : cases) {
        const CliRun r = cli(c.args + opt);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
}

TEST_F(HistoryCli, ExportWritesCsvOrJson) {
    const CliRun csv = cli("export" + opt);
    EXPECT_EQ(csv.status, 0);
    std::ostringstream expected;
    HistoryStore store;
    ASSERT_TRUE(store.open(file));
    quillara::exportHistory(store, quillara::HistoryExportFormat::csv, expected);
    // The expected text comes from exportHistory itself, so this checks that the command passes
    // the CSV on unchanged, not the format.
    EXPECT_EQ(csv.out, expected.str());

    const std::string out = (dir / "out.json").string();
    EXPECT_EQ(cli("export --json" + opt + " \"" + out + "\"").status, 0);
    std::ifstream in(out);
    const std::string json((std::istreambuf_iterator<char>(in)), {});
    // rfind from position 0 equals 0 only when the text starts this way. The entry of 00:00:00
    // comes first, so the export runs oldest first, the reverse of list.
    EXPECT_EQ(json.rfind("[\n  {\"time\": \"2027-01-01T00:00:00Z\"", 0), 0u) << json;
    EXPECT_NE(json.find(R"("source": "줄\n바꿈\t탭")"), std::string::npos) << json;
}

TEST_F(HistoryCli, ClearNeedsConfirmationWithoutATerminal) {
    EXPECT_EQ(cli("clear" + opt).status, 1);
    // The refused clear must have left the entries in place.
    EXPECT_EQ(cli("list" + opt).out.empty(), false);
    EXPECT_EQ(cli("clear --yes" + opt).status, 0);
    EXPECT_EQ(cli("list" + opt).out, "");
}

TEST_F(HistoryCli, BadArgumentsAndUnusableFiles) {
    // 2 stands for wrong arguments and 3 for a history file that can't be opened; folders can't be
    // made under /proc, even by root.
    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"", 2},
        {"frobnicate", 2},
        {"list --limit lots", 2},
        {"list --limit -1", 2},
        {"search", 2},
        {"list extra", 2},
        {"list --file /proc/no/such/place/history.db", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(cli(c.args).status, c.status) << c.args;
    EXPECT_EQ(cli("--help").status, 0);
    EXPECT_NE(cli("--help").out.find("history clear [--yes]"), std::string::npos);
}

}  // namespace
