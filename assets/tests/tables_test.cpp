// Every shipped data table under assets/plamo/ loads with the parser the engine uses for it, and no
// line its author wrote as an entry is lost on the way: not through a missing field or a stray space
// around a tab, not through a key that an earlier line already holds (which would shadow one of the
// two), and not through an entry the parsed table can never answer with. New tables are picked up by
// their file name; a file whose name no rule knows fails, so that it gets a parser here too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/plamo/prompt.h"
#include "engine/plamo_ko/sourcenorm.h"
#include "engine/plamo_tables/plamoglossary.h"
#include "engine/plamo_tables/plamohints.h"
#include "engine/text/text.h"

namespace quillara {
namespace {

namespace fs = std::filesystem;
using text::toUtf8;

const fs::path kTables = fs::path(QUILLARA_SOURCE_DIR) / "assets" / "plamo";

enum class Kind { Glossary, Hints, KoreanHints, Norm, Slang, Phrase };

struct Table {
    std::string name;
    Kind kind;
    std::string lang;  // language of a hints or normalisation table
};

// Which parser reads a file, from its name (the names the engine loads).
std::optional<Table> tableFor(const std::string& name) {
    auto lang = [&](std::string_view prefix) {
        return name.substr(prefix.size(), name.size() - prefix.size() - 4);
    };
    if (name == "glossary.tsv" || name == "glossary_ko_ja.tsv") return Table{name, Kind::Glossary, {}};
    if (name == "ko_slang_norm.tsv") return Table{name, Kind::Slang, {}};
    if (name == "ko_phrase.tsv") return Table{name, Kind::Phrase, {}};
    if (name.starts_with("hintko_")) return Table{name, Kind::KoreanHints, lang("hintko_")};
    if (name.starts_with("hint_")) return Table{name, Kind::Hints, lang("hint_")};
    if (name.starts_with("norm_")) return Table{name, Kind::Norm, lang("norm_")};
    return std::nullopt;
}

// Fewest entries each kind of table is expected to hold (guards against a truncated file).
std::size_t minimumEntries(Kind kind) {
    switch (kind) {
        case Kind::Glossary:
            return 300;
        case Kind::Slang:
            return 150;
        case Kind::Phrase:
            return 80;
        case Kind::Hints:
        case Kind::KoreanHints:
            return 40;
        case Kind::Norm:
            return 30;
    }
    return 0;
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool hasComments(Kind kind) {
    return kind != Kind::Slang;
}

// A line the author wrote as an entry: not a comment and not blank (the slang format has neither).
struct DataLine {
    int number;  // 1-based
    std::u16string text;
    std::vector<std::u16string> fields;
};

std::vector<DataLine> dataLines(const std::u16string& file, Kind kind) {
    std::vector<DataLine> out;
    const auto lines = text::split(file, u"\n");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u16string& line = lines[i];
        if (i + 1 == lines.size() && line.empty()) break;  // after the final line end
        if (hasComments(kind) && (text::startsWith(line, u"#") || text::trimView(line).empty())) continue;
        out.push_back({static_cast<int>(i + 1), line, text::split(line, u"\t")});
    }
    return out;
}

std::string where(const Table& t, const DataLine& l) {
    return t.name + " line " + std::to_string(l.number) + ": \"" + toUtf8(l.text) + "\"";
}

// Faults that make a line's fields differ from what its author meant; empty when the line is fine.
// Glossary, slang and phrase fields are taken untrimmed, so a stray space becomes part of the key or
// the rendering; hint and normalisation fields are trimmed, but a space there is still a slip.
std::string lineFault(const DataLine& l) {
    if (l.fields.size() < 2) return "fewer than two fields (a missing tab?)";
    if (l.fields.size() > 2) return "more than two fields (a stray tab?)";
    for (const auto& f : l.fields) {
        if (f.empty()) return "an empty field";
        if (text::trimView(f) != f) return "white space around a field (or a CR line end)";
    }
    return {};
}

class AssetTable : public ::testing::TestWithParam<std::string> {};

TEST_P(AssetTable, EncodingAndHeader) {
    const auto table = tableFor(GetParam());
    ASSERT_TRUE(table) << GetParam() << ": no parser is known for this table name";
    const std::string bytes = readBytes(kTables / GetParam());
    ASSERT_FALSE(bytes.empty()) << GetParam() << " is empty or unreadable";
    EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF")) << GetParam() << " starts with a byte order mark";
    EXPECT_EQ(bytes.find('\r'), std::string::npos) << GetParam() << " has CR line ends";
    EXPECT_TRUE(bytes.ends_with("\n")) << GetParam() << " does not end with a line end";
    EXPECT_EQ(toUtf8(text::fromUtf8(bytes)), bytes) << GetParam() << " is not valid UTF-8";
    if (hasComments(table->kind))
        EXPECT_TRUE(bytes.starts_with("# "))
            << GetParam() << ": the first line should say what the table is for";
    else
        EXPECT_EQ(bytes.find('#'), std::string::npos) << GetParam() << ": this format has no comments";
}

TEST_P(AssetTable, EveryLineIsAnEntry) {
    const auto table = tableFor(GetParam());
    ASSERT_TRUE(table) << GetParam() << ": no parser is known for this table name";
    const std::u16string file = text::fromUtf8(readBytes(kTables / GetParam()));
    const auto lines = dataLines(file, table->kind);

    // Keys as the parser compares them: glossary, slang and phrase keys exactly, hint and
    // normalisation keys trimmed and lower-cased.
    std::map<std::u16string, int> firstLine;
    for (const auto& l : lines) {
        const std::string fault = lineFault(l);
        EXPECT_EQ(fault, "") << where(*table, l);
        if (l.fields.size() < 2) continue;
        std::u16string key = l.fields[0];
        if (table->kind == Kind::Hints || table->kind == Kind::KoreanHints || table->kind == Kind::Norm)
            key = text::toLower(text::trimView(key));
        const auto [at, fresh] = firstLine.emplace(key, l.number);
        EXPECT_TRUE(fresh) << where(*table, l) << ": the key repeats line " << at->second;
        if (table->kind == Kind::Glossary) {
            for (const auto& alt : text::split(l.fields[1], u" / "))
                EXPECT_TRUE(!alt.empty() && text::trimView(alt) == alt)
                    << where(*table, l) << ": an empty or padded alternative";
            if (l.fields[0] == u"=" || l.fields[0] == u"re:")
                ADD_FAILURE() << where(*table, l) << ": a marker without a term";
        }
    }

    const std::size_t written = lines.size();
    EXPECT_GE(written, minimumEntries(table->kind)) << GetParam();
    const bool spaced = !plamoUnspaced(text::fromUtf8(table->lang));
    switch (table->kind) {
        case Kind::Glossary: {
            auto parsed = PlamoGlossary::parse(file);
            ASSERT_TRUE(parsed) << GetParam() << ": " << parsed.error;
            EXPECT_EQ(parsed.glossary->size(), written) << GetParam();
            EXPECT_EQ(parsed.glossary->skippedLines(), std::vector<int>{}) << GetParam();
            break;
        }
        case Kind::Hints:
        case Kind::KoreanHints: {
            const auto hints = PlamoHints::parse(file, spaced, table->kind == Kind::KoreanHints);
            EXPECT_EQ(hints.size(), written) << GetParam();
            EXPECT_EQ(hints.skippedLines(), std::vector<int>{}) << GetParam();
            break;
        }
        case Kind::Norm: {
            const auto norm = PlamoNorm::parse(file, spaced);
            EXPECT_EQ(norm.size(), written) << GetParam();
            EXPECT_EQ(norm.skippedLines(), std::vector<int>{}) << GetParam();
            EXPECT_EQ(norm.shadowedLines(), std::vector<int>{}) << GetParam();
            break;
        }
        case Kind::Slang:
            EXPECT_EQ(plamoParseSlang(file).size(), written) << GetParam();
            break;
        case Kind::Phrase:
            EXPECT_EQ(plamoParsePhrase(file).size(), written) << GetParam();
            break;
    }
}

// Each entry answers for its own term through the parsed table: the term alone is found with the
// line's rendering. This catches an entry that is accepted but can never apply (a key the word
// boundaries exclude, a plain term that an exact entry of the same text would shadow).
TEST_P(AssetTable, EveryEntryAnswersForItsTerm) {
    const auto table = tableFor(GetParam());
    ASSERT_TRUE(table) << GetParam() << ": no parser is known for this table name";
    const std::u16string file = text::fromUtf8(readBytes(kTables / GetParam()));
    const auto lines = dataLines(file, table->kind);
    const bool spaced = !plamoUnspaced(text::fromUtf8(table->lang));
    switch (table->kind) {
        case Kind::Glossary: {
            auto parsed = PlamoGlossary::parse(file);
            ASSERT_TRUE(parsed) << GetParam() << ": " << parsed.error;
            for (const auto& l : lines) {
                if (l.fields.size() < 2 || text::startsWith(l.fields[0], u"re:")) continue;
                const std::u16string& column = l.fields[1];
                const std::u16string first = text::split(column, u" / ").front();
                if (text::startsWith(l.fields[0], u"=")) {
                    const auto answer = parsed.glossary->exact(l.fields[0].substr(1));
                    EXPECT_EQ(toUtf8(answer.value_or(u"<none>")), toUtf8(first)) << where(*table, l);
                } else {
                    const auto hits = parsed.glossary->hits(l.fields[0]);
                    const bool found =
                        std::find(hits.begin(), hits.end(), std::pair{l.fields[0], column}) != hits.end();
                    EXPECT_TRUE(found) << where(*table, l);
                }
            }
            break;
        }
        case Kind::Hints:
        case Kind::KoreanHints: {
            const auto hints = PlamoHints::parse(file, spaced, table->kind == Kind::KoreanHints);
            for (const auto& l : lines) {
                if (l.fields.size() < 2) continue;
                const std::u16string key(text::trimView(l.fields[0]));
                const auto entries = hints.forPrompt(key);
                const bool found =
                    std::find(entries.begin(), entries.end(),
                              std::pair{key, std::u16string(text::trimView(l.fields[1]))}) != entries.end();
                EXPECT_TRUE(found) << where(*table, l);
            }
            break;
        }
        case Kind::Norm: {
            const auto norm = PlamoNorm::parse(file, spaced);
            for (const auto& l : lines) {
                if (l.fields.size() < 2) continue;
                const std::u16string value(text::trimView(l.fields[1]));
                const std::u16string out = norm.apply(text::trimView(l.fields[0]));
                EXPECT_EQ(toUtf8(spaced ? out : text::trim(out)), toUtf8(value)) << where(*table, l);
            }
            break;
        }
        case Kind::Slang: {
            const auto slang = plamoParseSlang(file);
            for (const auto& l : lines) {
                if (l.fields.size() != 2) continue;
                EXPECT_EQ(toUtf8(plamoSlangKo(l.fields[0], slang)), toUtf8(l.fields[1])) << where(*table, l);
            }
            break;
        }
        case Kind::Phrase: {
            const auto list = plamoParsePhrase(file);
            for (const auto& l : lines) {
                if (l.fields.size() < 2) continue;
                EXPECT_EQ(toUtf8(plamoPhraseKo(l.fields[0], list)), toUtf8(l.fields[1])) << where(*table, l);
            }
            break;
        }
    }
}

std::vector<std::string> shippedTables() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kTables))
        if (e.is_regular_file() && e.path().extension() == ".tsv")
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    std::string s = info.param.substr(0, info.param.size() - 4);
    std::replace_if(
        s.begin(), s.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return s;
}

INSTANTIATE_TEST_SUITE_P(Shipped, AssetTable, ::testing::ValuesIn(shippedTables()), testName);

// The engine loads these names; each must be shipped.
TEST(AssetTables, TheEngineFindsItsTables) {
    std::vector<std::string> expected = {"glossary.tsv", "glossary_ko_ja.tsv", "ko_slang_norm.tsv",
                                         "ko_phrase.tsv"};
    for (const char* lang : {"en", "zh-hans", "zh-hant", "es", "fr", "de", "it", "vi", "th", "id", "ru"}) {
        expected.push_back(std::string("hint_") + lang + ".tsv");
        expected.push_back(std::string("hintko_") + lang + ".tsv");
    }
    for (const char* lang : {"en", "es", "fr", "de", "it", "id", "vi"})
        expected.push_back(std::string("norm_") + lang + ".tsv");
    const auto shipped = shippedTables();
    for (const auto& name : expected)
        EXPECT_TRUE(std::find(shipped.begin(), shipped.end(), name) != shipped.end())
            << name << " is missing";
}

}  // namespace
}  // namespace quillara
