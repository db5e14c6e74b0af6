// libFuzzer target of the Korean post-editors: the input bytes are read as UTF-16 code units (any
// units, lone surrogates included); the first line break splits them into source and output.
// plamoPostKo, plamoPostKoChat and plamoQuickKo must return, and the post-editors must return
// well-formed text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/plamo_ko/posteditor.h"
#include "engine/plamo_tables/plamoglossary.h"
#include "engine/text/text.h"

namespace {

const quillara::PlamoGlossary& glossary() {
    static const auto g = std::move(
        *quillara::PlamoGlossary::parse(u"=ありがとう\t고마워\n君に届け\t너에게 닿기를\n").glossary);
    return g;
}

void check(const std::u16string& out) {
    if (quillara::text::wellFormed(out) != out) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const auto cut = units.find(u'\n');
    const std::u16string source = cut == std::u16string::npos ? units : units.substr(0, cut);
    const std::u16string output = cut == std::u16string::npos ? units : units.substr(cut + 1);
    check(quillara::plamoPostKo(output, source, glossary()));
    check(quillara::plamoPostKoChat(output));
    (void)quillara::plamoQuickKo(source, glossary());
    return 0;
}
