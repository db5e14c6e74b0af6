// Choosing a speech voice from the voices a speech engine lists by their attributes: the Windows
// locale identifiers (LCIDs) each voice speaks and its gender. Pure functions over plain data, so
// the choice is the same wherever the list comes from (the system's voice tokens, a test table).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillara {

enum class VoiceGender { unknown, female, male };

// One voice as the engine describes it.
struct VoiceToken {
    std::string name;                  // shown in logs; UTF-8
    std::vector<std::uint16_t> lcids;  // the languages it speaks, best first
    VoiceGender gender = VoiceGender::unknown;
};

// The LCIDs of a "Language" attribute: hexadecimal numbers separated by ';' ("409;9"). Parts that
// are not hexadecimal numbers of at most 16 bits are skipped.
std::vector<std::uint16_t> parseLcids(std::string_view attribute);

// The gender of a "Gender" attribute ("Female", "Male", any case); unknown for anything else.
VoiceGender parseGender(std::string_view attribute);

// The LCIDs named for the speech language `lang` ("ko", "zh-CN", "zh-TW", "fil", ...), best
// first (other LCIDs of the same primary language may fit too, see chooseVoice); empty for a language no LCID
// names (Cebuano, Javanese) or an unknown code.
std::vector<std::uint16_t> lcidsForLang(std::string_view lang);

// The index in `voices` of the voice to read a text in `lang` with, or nothing when no voice
// speaks it. A voice for one of the language's own LCIDs comes before one for a second choice
// (Serbian in Latin script), and that before one that only shares the primary language (a
// mainland Chinese voice for "zh-TW" when no Taiwanese one exists). Within each of these a voice
// of `gender` comes first, then the better region, then the earlier in the list.
std::optional<std::size_t> chooseVoice(const std::vector<VoiceToken>& voices, std::string_view lang,
                                       VoiceGender gender);

}  // namespace quillara
