#include "engine/plamo/prompt.h"
#include "engine/plamo/detail/prompt.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/text/text.h"

namespace quillara {

using text::kCodeUnits;
using text::kUnicode;

const text::Pattern detail::sentenceEnd{u"(?:[.!?]+[\"\\x27)]*(?=\\s|$)|[。！？।॥។။؟۔…]+[」』）]*)\\s*",
                                        kCodeUnits};
const text::Pattern detail::mark{u"\\p{M}", kUnicode};
const text::Pattern detail::loop{u"(\\S+)(?:[ \\t]+\\1){3,}", kCodeUnits};

namespace {

constexpr std::size_t kPieceLimit = 200;

constexpr std::array<std::u16string_view, 6> kUnspaced = {u"zh-hans", u"zh-hant", u"ja", u"th", u"km", u"my"};
constexpr std::array<std::u16string_view, 19> kWideScript = {u"hi", u"mr", u"ne", u"bn", u"gu", u"pa", u"ta",
                                                             u"te", u"ml", u"si", u"th", u"my", u"km", u"ka",
                                                             u"hy", u"ar", u"fa", u"ur", u"he"};

template <std::size_t N>
bool member(const std::array<std::u16string_view, N>& set, std::u16string_view lang) {
    return std::find(set.begin(), set.end(), lang) != set.end();
}

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Where to cut `rest` (longer than the limit): after the last sentence end in the first 200 units,
// else after the last space, else at the rightmost place that splits no surrogate pair, no
// combining mark and no Khmer or Myanmar stacking sign from its neighbour.
std::size_t cutPoint(std::u16string_view rest) {
    const std::u16string_view head = rest.substr(0, kPieceLimit);
    std::size_t cut = 0;
    for (const auto& m : detail::sentenceEnd.matchAll(head)) cut = m.end();
    if (cut == 0) {
        const std::size_t space = head.rfind(u' ');
        cut = space == std::u16string_view::npos ? 0 : space + 1;
    }
    if (cut == 0) {
        for (std::size_t a = kPieceLimit; a >= 2; --a) {
            const char16_t before = rest[a - 1];
            if (isHighSurrogate(before) || before == 0x17D2 || before == 0x1039) continue;
            if (detail::mark.test(rest.substr(a, 1))) continue;
            cut = a;
            break;
        }
        if (cut == 0) cut = 1;
    }
    return cut;
}

}  // namespace

std::u16string plamoContext(std::u16string_view target) {
    if (target == u"ko") return u"친구끼리 LINE 반말 채팅.";
    if (target == u"en") return u"Casual chat between friends. Use natural, informal English.";
    if (target == u"ja")
        return u"カラオケ・ボイスチャットアプリで友達同士が話すタメ口チャット。くだけた自然な話し言葉の日本語"
               u"にする。";
    return u"Casual chat between friends in a messaging app. Use natural, informal, colloquial language of "
           u"the "
           u"target language.";
}

// `field` as prompt text that cannot form a control marker: every "<|" gets U+FDD0 (a
// noncharacter) between its two characters, which the inference library removes again while it
// tokenises the field as plain text. Any U+FDD0 of the field itself is dropped, so that the break
// means only this.
std::u16string detail::promptField(std::u16string_view field) {
    std::u16string own;
    own.reserve(field.size());
    for (char16_t c : field) {
        if (c != u'\uFDD0') own.push_back(c);
    }
    std::u16string out;
    out.reserve(own.size());
    for (std::size_t i = 0; i < own.size(); ++i) {
        out.push_back(own[i]);
        if (own[i] == u'<' && i + 1 < own.size() && own[i + 1] == u'|') out.push_back(u'\uFDD0');
    }
    return out;
}

std::u16string plamoPrompt(std::u16string_view text, std::u16string_view source, std::u16string_view target,
                           const PlamoEntries& entries) {
    std::u16string p =
        u"<|plamo:bos|><|plamo:tag|>dataset<|plamo:msg|>translation<|plamo:tag|>context<|plamo:msg|>";
    p += plamoContext(target);
    if (!entries.empty()) {
        p += u"<|plamo:tag|>glossary";
        for (const auto& [term, rendering] : entries) {
            p += u"<|plamo:index|>";
            p += detail::promptField(term);
            p += u"<|plamo:item|>";
            p += detail::promptField(rendering);
        }
    }
    p += u"<|plamo:tag|>input";
    if (!source.empty()) {
        p += u"<|plamo:key|>lang<|plamo:val|>";
        p += detail::promptField(source);
    }
    p += u"<|plamo:msg|>";
    p += detail::promptField(text);
    p += u"<|plamo:tag|>output<|plamo:key|>lang<|plamo:val|>";
    p += detail::promptField(target);
    p += u"<|plamo:msg|>";
    return p;
}

bool plamoUnspaced(std::u16string_view lang) {
    return member(kUnspaced, lang);
}
bool plamoWideScript(std::u16string_view lang) {
    return member(kWideScript, lang);
}

PlamoPieces plamoPieces(std::u16string_view text, std::u16string_view joiner) {
    PlamoPieces out;
    const std::vector<std::u16string> lines = text::split(text, u"\n");
    for (std::size_t li = 0; li < lines.size(); ++li) {
        std::u16string_view rest = lines[li];
        while (rest.size() > kPieceLimit) {
            const std::size_t cut = cutPoint(rest);
            const std::u16string piece = text::trim(rest.substr(0, cut));
            rest = rest.substr(cut);
            while (!rest.empty() && text::isSpace(rest.front())) rest.remove_prefix(1);
            if (!piece.empty()) out.emplace_back(piece, rest.empty() ? u"" : std::u16string(joiner));
        }
        out.emplace_back(std::u16string(rest), li + 1 < lines.size() ? u"\n" : u"");
    }
    return out;
}

namespace {

// ECMAScript's \s in code-unit mode: the characters `detail::loop`'s \S excludes.
bool isRegexSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

}  // namespace

// Finds exactly the matches of `detail::loop` (leftmost first, then on from the end of each), in one pass.
// The regex backtracks over every start and every group length, which is quadratic in the text;
// here the candidates follow from the pattern's shape:
// - group 1 runs to the end of a word (a maximal run of non-space), because a space or tab must
//   follow it;
// - the first two repeats are whole words equal to group 1 (a space or tab follows each), and the
//   third and later repeats are whole words too, except that the last may be a word's beginning;
// - so a match that starts in word i has group 1 = word i+1, which word i must end with, and word
//   i+2 equals it, and word i+3 begins with it, each pair of words separated by spaces and tabs only.
std::u16string plamoUnloop(std::u16string_view text) {
    struct Word {
        std::size_t begin, end;
        bool joined;  // only spaces and tabs lie between this word and the next one
    };
    std::vector<Word> words;
    for (std::size_t i = 0; i < text.size();) {
        if (isRegexSpace(text[i])) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        while (i < text.size() && !isRegexSpace(text[i])) ++i;
        if (!words.empty()) {
            bool joined = true;
            for (std::size_t k = words.back().end; k < begin && joined; ++k)
                joined = text[k] == u' ' || text[k] == u'\t';
            words.back().joined = joined;
        }
        words.push_back({begin, i, false});
    }
    auto word = [&](std::size_t i) { return text.substr(words[i].begin, words[i].end - words[i].begin); };

    std::u16string out;
    std::size_t copied = 0;  // text before this is in `out`; the search goes on from here
    for (std::size_t i = 0; i + 3 < words.size();) {
        const std::u16string_view group = word(i + 1);
        const std::size_t start = words[i].end - std::min(group.size(), words[i].end - words[i].begin);
        const bool candidate = words[i].joined && words[i + 1].joined && words[i + 2].joined &&
                               group.size() <= words[i].end - std::max(words[i].begin, copied) &&
                               text.substr(start, group.size()) == group && word(i + 2) == group &&
                               word(i + 3).substr(0, group.size()) == group;
        if (!candidate) {
            ++i;
            continue;
        }
        // Take every further repeat; a word that only begins with the group ends the match inside it.
        std::size_t j = i + 1, end = words[i].end;
        while (j < words.size() && words[j - 1].joined && word(j).substr(0, group.size()) == group) {
            end = words[j].begin + group.size();
            if (word(j).size() != group.size()) break;
            ++j;
        }
        out.append(text.substr(copied, start - copied));
        out.append(group);
        copied = end;
        i = j;  // word j is not yet used, or only its beginning is: the next match starts there at the
                // earliest
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace quillara
