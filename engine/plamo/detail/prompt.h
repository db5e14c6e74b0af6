// The helpers behind plamo/prompt.h: used by the module itself, its tests, the command line's
// step runner and the benchmarks, and not part of what the rest of the program calls.
#pragma once

#include "engine/plamo/prompt.h"

namespace quillara::detail {

// `field` as the prompt carries what the user wrote: every "<|" broken so that no control marker
// can be typed in, and any U+FDD0 of its own dropped.
std::u16string promptField(std::u16string_view field);
// The patterns of the splitter and of the repetition collapse.
extern const text::Pattern sentenceEnd;
extern const text::Pattern mark;
extern const text::Pattern loop;

}  // namespace quillara::detail
