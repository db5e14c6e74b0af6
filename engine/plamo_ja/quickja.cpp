#include "engine/plamo_ja/quickja.h"

#include <algorithm>

#include "engine/plamo_tables/plamoglossary.h"
#include "engine/text/text.h"

namespace quillara {

using text::kCodeUnits;
using text::Pattern;
using text::RegexMatch;

const Pattern plamoWonAmount{u"[0-9０-９]\\s*원|[십백천만억]\\s*원", kCodeUnits};

namespace {

const Pattern _emoRun{u"ㅋ+|ㅎ+|[ㅠㅜ]+|ㅡ{2,}", kCodeUnits};
// The text after a crying run: only white space up to the end of its line or of the text.
const Pattern _emoLineEnd{u"^\\s*($|\\n)", kCodeUnits};
const Pattern _emoOnly{u"^[ㅋㅎㅠㅜㅡ\\s]+$", kCodeUnits};
const Pattern _spaceRun{u"\\s+", kCodeUnits};
const Pattern _endPunct{u"^(.+?)([?!？！~～.]+)$", kCodeUnits};
const Pattern _endEmo{u"[ㅋㅎㅠㅜ]+$", kCodeUnits};

constexpr std::size_t kMaxLaughs = 6;

std::u16string emoFor(const RegexMatch& m) {
    const auto run = m.view();
    switch (run.front()) {
        case u'ㅋ':
            return text::repeat(u"ｗ", std::min(run.size(), kMaxLaughs));
        case u'ㅎ':
            return u"笑";
        case u'ㅡ':
            return u"😑";
        default:
            return _emoLineEnd.test(m.subject().substr(m.end())) ? u"泣" : u"😭";
    }
}

// Half-width end punctuation in its full-width form; "." is dropped (Japanese chat leaves it off).
std::u16string widePunct(std::u16string_view punct) {
    std::u16string out;
    for (char16_t c : punct) {
        switch (c) {
            case u'?':
                out += u'？';
                break;
            case u'!':
                out += u'！';
                break;
            case u'~':
                out += u'～';
                break;
            case u'.':
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::u16string plamoEmoJa(std::u16string_view text) {
    return _emoRun.replace(text, emoFor);
}

std::optional<std::u16string> plamoQuickJa(std::u16string_view source, const PlamoGlossary& glossary) {
    const std::u16string s = text::trim(source);
    if (_emoOnly.test(s)) return _spaceRun.replace(plamoEmoJa(s), u"");
    if (auto target = glossary.exact(s)) return target;
    if (auto m = _endPunct.match(s)) {
        if (auto target = glossary.exact(m->view(1))) return *target + widePunct(m->view(2));
    }
    // A known text followed by emoticon letters ("안녕ㅋㅋ", "고마워 ㅠㅠ"): the shortest cut first.
    const auto emo = _endEmo.match(s);
    const std::size_t emoLength = emo ? emo->length() : 0;
    const std::size_t n = s.size();
    for (std::size_t i = 1; i <= emoLength && i < n; ++i) {
        const std::u16string_view head = std::u16string_view(s).substr(0, n - i);
        if (auto target = glossary.exact(text::trimEnd(head))) return *target + plamoEmoJa(s.substr(n - i));
    }
    return std::nullopt;
}

}  // namespace quillara
