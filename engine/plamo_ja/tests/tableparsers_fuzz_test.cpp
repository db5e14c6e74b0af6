// Robustness of the table parsers and their lookups on arbitrary files: generated lines built from
// the characters the formats give meaning to (tabs, markers, pattern syntax, separators) and from
// broken UTF-16. Parsing and every lookup must return; a bad pattern must fail the glossary parse
// with a message, never a crash.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/plamo_ja/quickja.h"
#include "engine/plamo_ko/sourcenorm.h"
#include "engine/plamo_tables/plamoglossary.h"
#include "engine/plamo_tables/plamohints.h"
#include "engine/text/text.h"

namespace quillara {
namespace {

// Pieces with meaning in the formats, and ordinary text around them.
const std::u16string_view kPieces[] = {
    u"\t",   u"\n",   u"\r\n", u"#",          u"=",          u"re:",    u"~",    u"(",
    u")",    u" / ",  u"/",    u" ",          u"\u3000",     u"(?<=",   u"(?<!", u"[",
    u"]",    u"\\d",  u"\\",   u"*",          u"+",          u"?",      u"{2,}", u"|",
    u"^",    u"$",    u".",    u"ありがとう", u"おつかれ",   u"円",     u"万",   u"고마워",
    u"에게", u"수고", u"ㅋㅋ", u"ㅠㅠ",       u"원",         u"lol",    u"BFF",  u"Straße",
    u"İ",    u"хаха", u"555",  u"123",        u"\U0001F602", u"\uFFFD", u"\0",
};

class Generator {
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}
    std::u16string text(std::size_t pieces) {
        std::u16string out;
        const std::size_t n = pick(pieces + 1);
        for (std::size_t i = 0; i < n; ++i) {
            if (pick(12) == 0) {
                out += static_cast<char16_t>(0xD800 + pick(0x800));  // a lone surrogate
            } else {
                out += kPieces[pick(std::size(kPieces))];
            }
        }
        return out;
    }
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng); }

private:
    std::mt19937 m_rng;
};

TEST(TableParsersFuzz, AnyFileParsesOrFailsCleanly) {
    Generator gen(20261231);
    int failedParses = 0;
    for (int round = 0; round < 5000; ++round) {
        const std::u16string file = gen.text(60);
        const std::u16string probe = gen.text(20);

        auto glossary = PlamoGlossary::parse(file);
        if (glossary) {
            glossary.glossary->hits(probe);
            glossary.glossary->forPrompt(probe);
            glossary.glossary->exact(probe);
            glossary.glossary->titlesEge();
            plamoQuickJa(probe, *glossary.glossary);
        } else {
            ++failedParses;
            EXPECT_FALSE(glossary.error.empty());
        }
        for (bool flag : {false, true}) {
            PlamoHints::parse(file, flag).forPrompt(probe);
            PlamoNorm::parse(file, flag).apply(probe);
        }
        PlamoHints::parse(file, false, true).forPrompt(probe);
        plamoSlangKo(probe, plamoParseSlang(file));
        plamoPhraseKo(probe, plamoParsePhrase(file));
    }
    // The generator does produce broken patterns, so the failure path is exercised too.
    EXPECT_GT(failedParses, 0);
}

}  // namespace
}  // namespace quillara
