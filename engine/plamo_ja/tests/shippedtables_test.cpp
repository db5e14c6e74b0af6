// The shipped slang and phrase tables load with their real parsers without losing a line: every
// line the author wrote as an entry must become one, exactly as written.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "plamo_ja/normko.h"
#include "text/text.h"

namespace quillara {
namespace {

using text::toUtf8;

std::u16string readAsset(const std::string& name) {
    std::ifstream in(std::string(QUILLARA_SOURCE_DIR) + "/assets/plamo/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "assets/plamo/" << name << " is missing";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return text::fromUtf8(bytes.str());
}

// Faults that make a line's fields differ from what its author meant; empty when the fields are fine.
std::string fieldFault(const std::vector<std::u16string>& fields) {
    for (const auto& f : fields) {
        if (f.empty()) return "an empty field";
        if (text::trimView(f) != f) return "white space around a field (or a CR line end)";
    }
    return {};
}

TEST(ShippedTables, SlangTableLoadsEveryLine) {
    const std::u16string file = readAsset("ko_slang_norm.tsv");
    const auto lines = text::split(file, u"\n");
    std::set<std::u16string> tokens;
    std::size_t written = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty() && i + 1 == lines.size()) continue;  // the final line end
        const auto fields = text::split(lines[i], u"\t");
        const std::string where = "ko_slang_norm.tsv line " + std::to_string(i + 1) + ": " + toUtf8(lines[i]);
        // The format has no comments: every line must be an entry of exactly two fields.
        EXPECT_EQ(fields.size(), 2u) << where;
        if (fields.size() != 2) continue;
        EXPECT_EQ(fieldFault(fields), "") << where;
        EXPECT_TRUE(tokens.insert(fields[0]).second) << where << " repeats a token and shadows the earlier line";
        ++written;
    }
    const auto table = plamoParseSlang(file);
    EXPECT_EQ(table.size(), written);
    EXPECT_GE(table.size(), 150u);
}

TEST(ShippedTables, PhraseTableLoadsEveryLine) {
    const std::u16string file = readAsset("ko_phrase.tsv");
    const auto lines = text::split(file, u"\n");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(text::startsWith(lines.front(), u"#")) << "the file starts with a comment saying what it is for";
    std::set<std::u16string> phrases;
    std::size_t written = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (text::startsWith(lines[i], u"#") || (lines[i].empty() && i + 1 == lines.size())) continue;
        const auto fields = text::split(lines[i], u"\t");
        const std::string where = "ko_phrase.tsv line " + std::to_string(i + 1) + ": " + toUtf8(lines[i]);
        EXPECT_EQ(fields.size(), 2u) << where;
        if (fields.size() < 2) continue;
        EXPECT_EQ(fieldFault(fields), "") << where;
        EXPECT_TRUE(phrases.insert(fields[0]).second) << where << " repeats a phrase and shadows the earlier line";
        ++written;
    }
    const auto list = plamoParsePhrase(file);
    EXPECT_EQ(list.size(), written);
    EXPECT_GE(list.size(), 80u);
}

}  // namespace
}  // namespace quillara
