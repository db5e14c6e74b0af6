// `quillara-cli history`: lists, searches, exports and clears the translation history the program
// keeps (the same file, history.db in the data folder).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <QString>

#include "app/historystore.h"
#include "app/plamomodel.h"
#include "engine/text/text.h"
#include "tools/cli/command.h"
#include "tools/cli/console.h"

namespace quillara::cli {

namespace {

// Parses the arguments of one history action, opens the store and carries the action out. Options
// and words are read in a single pass and checked against the action before the file is opened, so
// a usage error ends with status 2 and leaves the history untouched. Rows and exported data go to
// standard output or the named file, while prompts, counts and errors go to standard error, so
// piped output holds data alone. Standard output is not flushed here: run in main.cpp does that
// afterwards and turns a failed write into status 1.
constexpr int kExitUsage = 2;
constexpr int kExitUnavailable = 3;

constexpr const char* kUsage =
    "usage: quillara-cli history list [--limit N] [--file DB]\n"
    "       quillara-cli history search [--limit N] [--file DB] [--] TEXT...\n"
    "       quillara-cli history export [--json] [--file DB] [OUT]\n"
    "       quillara-cli history clear [--yes] [--file DB]\n"
    "The translations the program kept, newest first (list, search), or all of them oldest first\n"
    "(export).\n"
    "\n"
    "  list      one entry a line: time (UTC), source and target language, * when starred, the\n"
    "            text and its translation, separated by tabs (tabs, line breaks and backslashes\n"
    "            in the texts are written as \\t, \\n and \\\\)\n"
    "  search    the entries whose text or translation contains TEXT (any letter case)\n"
    "  export    UTF-8 CSV, or JSON with --json, to OUT or standard output (\"-\")\n"
    "  clear     deletes every entry, starred ones too; asks first on a terminal, and needs --yes\n"
    "            otherwise\n"
    "\n"
    "options:\n"
    "  --limit N   at most N entries (default 50; 0: all)\n"
    "  --file DB   another history file (default: history.db in the program's data folder,\n"
    "              $QUILLARA_DATA_DIR when set)\n"
    "  -h, --help  show this help\n"
    "\n"
    "Exit status: 0 done, 1 the output could not be written or clear was declined, 2 bad\n"
    "arguments, 3 the history file cannot be opened.\n";

// Works byte by byte on the UTF-8 form: the bytes of a multi-byte character are all 0x80 or above,
// so none can be taken for a tab, line break or backslash. The backslash is doubled to keep a
// literal \t in a text distinct from an escaped tab.
std::string escaped(const std::u16string& text) {
    std::string out;
    for (char c : text::toUtf8(text)) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// An entry without a star still gets its column, left empty, so every row has the same six columns
// for a script to split at the tabs.
void printRows(const std::vector<HistoryEntry>& rows) {
    for (const auto& e : rows) {
        std::cout << historyUtcTime(e.time, HistoryTimeStyle::readable) << '\t' << text::toUtf8(e.sourceLang)
                  << '\t' << text::toUtf8(e.targetLang) << '\t' << (e.starred ? "*" : "") << '\t'
                  << escaped(e.sourceText) << '\t' << escaped(e.translation) << '\n';
    }
}

int runHistory(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string& action = args[0];
    if (action == "-h" || action == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::size_t limit = 50;
    bool json = false, yes = false, rest = false;
    std::string file;
    std::vector<std::string> words;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" and an empty argument count as words. After "--" everything does, so `search
        // -- --json` looks for the text --json.
        if (rest || a.empty() || a[0] != '-' || a == "-") {
            words.push_back(a);
        } else if (a == "--") {
            rest = true;
        } else if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--json") {
            json = true;
        } else if (a == "--yes") {
            yes = true;
        } else if ((a == "--limit" || a == "--file") && i + 1 < args.size()) {
            // A value is present here; without one the option falls through to the "incomplete"
            // message below. It is taken even when it starts with a dash, so `--limit -5` reaches
            // the number check.
            const std::string& v = args[++i];
            if (a == "--file") {
                file = v;
            } else {
                try {
                    std::size_t used = 0;
                    const long long n = std::stoll(v, &used);
                    // stoll stops at the first character that is not a digit: "12x" gives 12 with
                    // used 2 against a size of 3, and is refused. The throw shares the handler
                    // with stoll's own exceptions for text without a number and for overflow.
                    if (used != v.size() || n < 0) throw std::invalid_argument(v);
                    limit = static_cast<std::size_t>(n);
                } catch (const std::exception&) {
                    std::fprintf(stderr, "quillara-cli history: --limit needs a whole number, not '%s'\n",
                                 v.c_str());
                    return kExitUsage;
                }
            }
        } else {
            std::fprintf(stderr, "quillara-cli history: unknown or incomplete option '%s'\n%s", a.c_str(),
                         kUsage);
            return kExitUsage;
        }
    }
    const bool known = action == "list" || action == "search" || action == "export" || action == "clear";
    if (!known) {
        std::fprintf(stderr, "quillara-cli history: unknown action '%s'\n%s", action.c_str(), kUsage);
        return kExitUsage;
    }
    if (action == "search" && words.empty()) {
        std::fprintf(stderr, "quillara-cli history search: what to search for is missing\n");
        return kExitUsage;
    }
    if ((action == "list" || action == "clear") && !words.empty()) {
        std::fprintf(stderr, "quillara-cli history %s: unexpected argument '%s'\n", action.c_str(),
                     words[0].c_str());
        return kExitUsage;
    }
    if (action == "export" && words.size() > 1) {
        std::fprintf(stderr, "quillara-cli history export: one output file at most\n");
        return kExitUsage;
    }

    // An empty --file value counts as not given and selects the default file too.
    if (file.empty())
        file = (quillaraDataFolder() + QLatin1Char('/') + QLatin1String(kHistoryFileName)).toStdString();
    HistoryStore store;
    if (!store.open(file)) {
        std::fprintf(stderr, "quillara-cli history: cannot open %s: %s\n", file.c_str(),
                     store.problem().c_str());
        return kExitUnavailable;
    }
    // Only a warning: the action goes on with the store as open left it.
    if (!store.movedAside().empty())
        std::fprintf(stderr, "quillara-cli history: %s was damaged; it was moved aside as %s\n", file.c_str(),
                     store.movedAside().c_str());

    if (action == "list") {
        printRows(store.list(limit));
        return 0;
    }
    if (action == "search") {
        // The words are joined by single spaces into one phrase: `search red car` looks for "red
        // car", not for either word.
        std::string query;
        for (const auto& w : words) query += (query.empty() ? "" : " ") + w;
        printRows(store.search(text::fromUtf8(query), limit));
        return 0;
    }
    if (action == "export") {
        const auto format = json ? HistoryExportFormat::json : HistoryExportFormat::csv;
        if (words.empty() || words[0] == "-") return exportHistory(store, format, std::cout) ? 0 : 1;
        // trunc empties an existing file before the export starts, so a failure does not leave its
        // old content behind. binary keeps the line ends as exportHistory writes them.
        std::ofstream out(words[0], std::ios::binary | std::ios::trunc);
        if (!out || !exportHistory(store, format, out)) {
            std::fprintf(stderr, "quillara-cli history export: cannot write %s\n", words[0].c_str());
            return 1;
        }
        std::fprintf(stderr, "exported %lld entries to %s\n", static_cast<long long>(store.count()),
                     words[0].c_str());
        return 0;
    }
    // clear
    const long long n = store.count();
    if (!yes) {
        // Without a terminal the question is not asked and nothing is deleted, so a script has to
        // pass --yes.
        if (!isTerminal(0)) {
            std::fprintf(stderr,
                         "quillara-cli history clear: this deletes %lld entries; add --yes to confirm\n", n);
            return 1;
        }
        std::fprintf(stderr, "Delete all %lld entries of the history, starred ones too? [y/N] ", n);
        std::string answer;
        std::getline(std::cin, answer);
        // The end of the input leaves the answer empty, which counts as a no.
        if (answer != "y" && answer != "Y" && answer != "yes") return 1;
    }
    if (!store.clear()) {
        std::fprintf(stderr, "quillara-cli history clear: the history could not be cleared\n");
        return 1;
    }
    // n was counted before the deletion, since the store can no longer tell afterwards.
    std::fprintf(stderr, "deleted %lld entries\n", n);
    return 0;
}

// The constructor adds this object to the registry during static initialisation, so nothing has to
// call this file by name.
const Command kHistory{"history", "list, search, export or clear the translation history", runHistory};

}  // namespace

}  // namespace quillara::cli
