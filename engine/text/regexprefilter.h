// The first-unit prefilter: the code units a match of a pattern can start with, read from the
// ECMAScript pattern. Internal to the regex layer: a search skips ahead to the next such unit
// before it asks PCRE2, whose own start-up optimisation in 16-bit mode covers only units below 256
// (so a pattern that starts with Hangul or kana would otherwise be tried at every position).
#pragma once

#include <bitset>
#include <cstddef>
#include <optional>
#include <string_view>

namespace quillara::text {

// Code units are folded onto unit mod kFirstUnitBits: a set bit means "some unit with this
// remainder may start a match".
inline constexpr std::size_t kFirstUnitBits = 4096;
using FirstUnitSet = std::bitset<kFirstUnitBits>;

// The units a match of `pattern` (ECMAScript syntax, a combination of RegexOption values) can
// start with, or nothing when any unit may. The reading is conservative: anything it does not
// understand counts as "any unit", and a pattern that can match the empty text gets no filter.
// Meant for a pattern that compiled; for one that did not, the answer means nothing.
std::optional<FirstUnitSet> firstUnits(std::u16string_view pattern, unsigned options);

}  // namespace quillara::text
