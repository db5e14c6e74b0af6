// Robustness of the post-editors on arbitrary UTF-16: generated texts drawn from the characters the
// rules look at (and lone surrogates, which the post-editors must make well-formed), very long
// inputs and long runs of one character. Each call must return, and return well-formed text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/plamo_ko/posteditor.h"
#include "engine/plamo_tables/plamoglossary.h"
#include "engine/text/text.h"

namespace quillara {
namespace {

// Characters the rules match on, plus broken and paired surrogates and assorted others.
constexpr std::u16string_view kAlphabet =
    u"가각간갈감갑갓갔강개겠고곱관구국그근기길까나난날내너네는니다당도돼되된들듣라래러렇로"
    u"르를리마만말매먹면모몰묻버보봐부사서세셔소수습시싶아안않알았야어없었에여였예오와요우원"
    u"음의이인임입있자잘저정제좋죠주줘지진짜차처친타하한함해했형흔히힣ㅋㅎㅠㅜㅡㄴㅅ"
    u"ぁあいうえおかがきくしすたっつてでとなにのはまもゃょらるをんァアイウカキャシッテトンヴー"
    u"ｰｗＷw笑前元後約超新旧一東京父母の姉妹円万千億百十数何祖義叔ウォン₩韓国"
    u"です ますましたくださいでしょう「」｢｣『』\"“”（）()！!？?～~〜：:、。.,…"
    u"      \t\n\r\u3000\u2028\u00a0\u200b\ufeff0123456789０９abcsoveryrightAZ/_'’"
    u"\U0001F602\U0001F622\U0001F4A6\u2049\ufe0f\u2600\ufffd";

class Generator {
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    std::u16string text(std::size_t maxLength) {
        std::u16string out;
        const std::size_t n = pick(maxLength + 1);
        while (out.size() < n) {
            switch (pick(40)) {
                case 0:
                    out += static_cast<char16_t>(0xD800 + pick(0x400));
                    break;  // lone high
                case 1:
                    out += static_cast<char16_t>(0xDC00 + pick(0x400));
                    break;  // lone low
                case 2:
                    out += static_cast<char16_t>(0xAC00 + pick(11172));
                    break;  // any syllable
                case 3:
                    out.append(pick(2) ? u"습니다" : u"요.\n");
                    break;
                case 4:
                    out += u'\0';
                    break;
                default: {
                    // One code point of the alphabet (a surrogate pair stays whole).
                    std::size_t i = pick(kAlphabet.size());
                    if (i > 0 && kAlphabet[i] >= 0xDC00 && kAlphabet[i] <= 0xDFFF) --i;
                    out += kAlphabet[i];
                    if (kAlphabet[i] >= 0xD800 && kAlphabet[i] <= 0xDBFF) out += kAlphabet[i + 1];
                }
            }
        }
        return out;
    }

    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng); }

private:
    std::mt19937 m_rng;
};

PlamoGlossary glossary() {
    auto parsed = PlamoGlossary::parse(u"=ありがとう\t고마워\n君に届け\t너에게 닿기를\n");
    return std::move(*parsed.glossary);
}

void expectWellFormed(const std::u16string& out, const std::u16string& input) {
    ASSERT_EQ(text::wellFormed(out), out) << "input: " << text::toUtf8(input);
}

TEST(PostKoFuzz, GeneratedTexts) {
    const auto g = glossary();
    Generator gen(20261231);
    for (int i = 0; i < 4000; ++i) {
        const std::u16string output = gen.text(i % 10 == 0 ? 600 : 120);
        const std::u16string source = gen.text(80);
        expectWellFormed(plamoPostKo(output, source, g), output);
        expectWellFormed(plamoPostKoChat(output), output);
        (void)plamoQuickKo(source, g);
        if (HasFatalFailure()) return;
    }
}

TEST(PostKoFuzz, LongInputs) {
    const auto g = glossary();
    Generator gen(7);
    constexpr std::size_t kLength = 100000;
    const std::u16string output = gen.text(kLength * 2).substr(0, kLength);
    const std::u16string source = gen.text(kLength * 2).substr(0, kLength);
    expectWellFormed(plamoPostKo(output, source, g), output);
    expectWellFormed(plamoPostKoChat(output), output);
    // Source and output of many short lines: the line-by-line polite branch.
    std::u16string politeSource, lines;
    while (lines.size() < kLength) {
        politeSource += gen.pick(2) ? u"ありがとうございます。\n" : u"行く\n";
        lines += u"감사합니다. 가겠다\n";
    }
    expectWellFormed(plamoPostKo(lines, politeSource, g), lines);
}

TEST(PostKoFuzz, LongRunsOfOneCharacter) {
    const auto g = glossary();
    const std::u16string singles[] = {
        u"가",
        u"다",
        u"요",
        u"음",
        u"임",
        u"으",
        u"는",
        u"은",
        u"을",
        u"의",
        u"르",
        u"에",
        u"게",
        u"ㅋ",
        u"ㅠ",
        u"w",
        u"ｗ",
        u"笑",
        u"ア",
        u"ン",
        u"ー",
        u"ッ",
        u"一",
        u"円",
        u"1",
        u"원",
        u" ",
        u"\u3000",
        u"\n",
        u"\r",
        u"\t",
        u".",
        u",",
        u"、",
        u"!",
        u"?",
        u"~",
        u"…",
        u"(",
        u"(　",
        u"「",
        u"\"",
        u"\U0001F602",
        u"다.",
        u"습니다 ",
        u"고 마",
        u"가\u3000",
        u"그는 ",
        u"도 5분",
        u"前",
        std::u16string(1, char16_t(0xD800)),
        std::u16string(1, char16_t(0xDC00)),
        std::u16string(1, u'\0'),
    };
    // Linear rules take milliseconds on such a run; one that backtracks quadratically would take seconds.
    constexpr std::size_t kLength = 30000;
    bool politeSource = false;
    for (const auto& unit : singles) {
        std::u16string run;
        while (run.size() < kLength) run += unit;
        SCOPED_TRACE(text::toUtf8(unit));
        // The run as its own source, or a polite one-line source, in turn: both speech-level branches.
        expectWellFormed(plamoPostKo(run, politeSource ? u"学生です" : run, g), unit);
        expectWellFormed(plamoPostKoChat(run), unit);
        (void)plamoQuickKo(run, g);
        politeSource = !politeSource;
    }
}

}  // namespace
}  // namespace quillara
