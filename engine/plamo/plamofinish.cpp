/*
 * Cleans up translated text with a few fixed regex replacements and a letter table. The two
 * finishers, plamoPostEn and plamoPostOther, differ only in how they choose the word for Korean
 * laughter; both then go through finish(), which handles crying marks and spaces. plamoSrLatin and
 * plamoGreetingJa stand apart and use neither. The patterns and tables are constants, so no call
 * affects a later one.
 */
#include "engine/plamo/plamofinish.h"

#include <algorithm>
#include <iterator>

#include "engine/text/regex.h"
#include "engine/text/text.h"

namespace quillara {

namespace {

using text::Pattern;

// Two or more are needed, so a single ㅋ or ㅎ stays as it is; for crying marks one is enough.
const Pattern kLaughter{u"[ㅋㅎ]{2,}", text::kCodeUnits};
const Pattern kCrying{u"[ㅠㅜ]+", text::kCodeUnits};
const Pattern kSpaces{u" {2,}", text::kCodeUnits};
const Pattern kEnglishLaugh{uR"(\b(lol|lmao)\b)", text::kIgnoreCase};
// The lookahead keeps 안녕 from matching the start of a longer word: "안녕히 가세요" is a farewell and
// does not count.
const Pattern kKoreanGreeting{uR"(^\s*(안녕하세요|안녕하십니까|안녕|하이)(?![가-힣]))", text::kCodeUnits};
// Longer forms stand before their own beginnings, as the first alternative that fits wins: with
// おはよう first, ございます would be left behind in the output. Group 1 holds the leading whitespace so
// that it can be put back.
const Pattern kJapaneseGreeting{
    uR"(^(\s*)(おはようございます|おはよう|こんにちは|こんにちわ|こんばんは|こんばんわ|やあ|ハイ|お疲れ様です|どうも))",
    text::kCodeUnits};

constexpr std::u16string_view kCry = u" 😢 ";

struct LaughWord {
    std::u16string_view lang, word;
};
constexpr LaughWord kLaughWords[] = {
    {u"ja", u"www"},  {u"zh-hans", u"哈哈"}, {u"zh-hant", u"哈哈"}, {u"es", u"jaja"},
    {u"ca", u"jaja"}, {u"th", u"555"},       {u"fr", u"mdr"},       {u"ru", u"ахах"},
    {u"be", u"ахах"}, {u"bg", u"ахах"},      {u"sr", u"ахах"},      {u"kk", u"ахах"},
};
constexpr std::u16string_view kDefaultLaugh = u"haha";

// Serbian Cyrillic letters with their Latin spelling, lower and upper case (only the first letter of
// a two-letter spelling is upper-cased: Љ → Lj).
struct SrLetter {
    char16_t lower, upper;
    std::u16string_view latin, latinUpper;
};
constexpr SrLetter kSrLetters[] = {
    {u'а', u'А', u"a", u"A"}, {u'б', u'Б', u"b", u"B"},   {u'в', u'В', u"v", u"V"},
    {u'г', u'Г', u"g", u"G"}, {u'д', u'Д', u"d", u"D"},   {u'ђ', u'Ђ', u"đ", u"Đ"},
    {u'е', u'Е', u"e", u"E"}, {u'ж', u'Ж', u"ž", u"Ž"},   {u'з', u'З', u"z", u"Z"},
    {u'и', u'И', u"i", u"I"}, {u'ј', u'Ј', u"j", u"J"},   {u'к', u'К', u"k", u"K"},
    {u'л', u'Л', u"l", u"L"}, {u'љ', u'Љ', u"lj", u"Lj"}, {u'м', u'М', u"m", u"M"},
    {u'н', u'Н', u"n", u"N"}, {u'њ', u'Њ', u"nj", u"Nj"}, {u'о', u'О', u"o", u"O"},
    {u'п', u'П', u"p", u"P"}, {u'р', u'Р', u"r", u"R"},   {u'с', u'С', u"s", u"S"},
    {u'т', u'Т', u"t", u"T"}, {u'ћ', u'Ћ', u"ć", u"Ć"},   {u'у', u'У', u"u", u"U"},
    {u'ф', u'Ф', u"f", u"F"}, {u'х', u'Х', u"h", u"H"},   {u'ц', u'Ц', u"c", u"C"},
    {u'ч', u'Ч', u"č", u"Č"}, {u'џ', u'Џ', u"dž", u"Dž"}, {u'ш', u'Ш', u"š", u"Š"},
};

// Crying marks, then runs of spaces, then the ends: the steps both finishers share after laughter.
std::u16string finish(const std::u16string& text) {
    // The emoji brings its own spaces, so collapsing has to follow it and trimming comes last:
    // "sad ㅠㅠ" ends as "sad 😢", with one space before the emoji and none after.
    return text::trim(kSpaces.replace(kCrying.replace(text, kCry), u" "));
}

// Tags are compared exactly, so a bare "zh" gets the default word.
std::u16string_view laughWord(std::u16string_view target) {
    for (const auto& l : kLaughWords) {
        if (l.lang == target) return l.word;
    }
    return kDefaultLaugh;
}

}  // namespace

std::u16string plamoPostEn(std::u16string_view text) {
    // A translation that already laughs in English keeps its own word.
    return finish(kLaughter.replace(text, kEnglishLaugh.test(text) ? u"" : u"lol"));
}

std::u16string plamoPostOther(std::u16string_view text, std::u16string_view target) {
    return finish(kLaughter.replace(text, laughWord(target)));
}

std::u16string plamoSrLatin(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {  // every Serbian letter is one code unit; other units pass unchanged
        auto it = std::find_if(std::begin(kSrLetters), std::end(kSrLetters),
                               [c](const SrLetter& l) { return l.lower == c || l.upper == c; });
        if (it == std::end(kSrLetters)) {
            out += c;
        } else {
            out += c == it->lower ? it->latin : it->latinUpper;
        }
    }
    return out;
}

std::u16string plamoGreetingJa(std::u16string_view source, std::u16string_view output,
                               const std::tm& localTime) {
    auto greeting = kKoreanGreeting.match(source);
    if (!greeting) return std::u16string(output);
    const int h = localTime.tm_hour;
    // Both polite greetings begin with 안녕하; the distinction changes only the morning form.
    const bool polite = text::startsWith(greeting->view(1), u"안녕하");
    std::u16string_view japanese = h >= 5 && h < 11 ? (polite ? u"おはようございます" : u"おはよう")
                                   : h >= 11 && h < 18 ? u"こんにちは"
                                                       : u"こんばんは";
    auto opening = kJapaneseGreeting.match(output);
    if (!opening) return std::u16string(output);
    // With source "안녕, 뭐해?" at 14:00, the output "おはよう、元気？" becomes "こんにちは、元気？": only the greeting
    // itself is exchanged.
    std::u16string out(output.substr(0, opening->position()));
    out += opening->view(1);
    out += japanese;
    out += output.substr(opening->end());
    return out;
}

}  // namespace quillara
