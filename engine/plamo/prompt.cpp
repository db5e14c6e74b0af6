#include "plamo/prompt.h"

#include <algorithm>
#include <array>

#include "text/text.h"

namespace quillara {

using text::kCodeUnits;
using text::kUnicode;

const text::Pattern _sentenceEnd{u"(?:[.!?]+[\"\\x27)]*(?=\\s|$)|[。！？।॥។။؟۔…]+[」』）]*)\\s*", kCodeUnits};
const text::Pattern _mark{u"\\p{M}", kUnicode};
const text::Pattern _loop{u"(\\S+)(?:[ \\t]+\\1){3,}", kCodeUnits};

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
    for (const auto& m : _sentenceEnd.matchAll(head)) cut = m.end();
    if (cut == 0) {
        const std::size_t space = head.rfind(u' ');
        cut = space == std::u16string_view::npos ? 0 : space + 1;
    }
    if (cut == 0) {
        for (std::size_t a = kPieceLimit; a >= 2; --a) {
            const char16_t before = rest[a - 1];
            if (isHighSurrogate(before) || before == 0x17D2 || before == 0x1039) continue;
            if (_mark.test(rest.substr(a, 1))) continue;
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
std::u16string _promptField(std::u16string_view field) {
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
            p += _promptField(term);
            p += u"<|plamo:item|>";
            p += _promptField(rendering);
        }
    }
    p += u"<|plamo:tag|>input";
    if (!source.empty()) {
        p += u"<|plamo:key|>lang<|plamo:val|>";
        p += _promptField(source);
    }
    p += u"<|plamo:msg|>";
    p += _promptField(text);
    p += u"<|plamo:tag|>output<|plamo:key|>lang<|plamo:val|>";
    p += _promptField(target);
    p += u"<|plamo:msg|>";
    return p;
}

bool plamoUnspaced(std::u16string_view lang) {
    return member(kUnspaced, lang);
}
bool _wideScript(std::u16string_view lang) {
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

std::u16string plamoUnloop(std::u16string_view text) {
    return _loop.replace(text, [](const text::RegexMatch& m) { return m.str(1); });
}

}  // namespace quillara
