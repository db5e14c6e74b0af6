// The helpers behind plamo_ko/posteditor.h: used by the module itself, its tests, the command line's
// step runner and the benchmarks, and not part of what the rest of the program calls.
#pragma once

#include "engine/plamo_ko/posteditor.h"

namespace quillara::detail {

// `text` without its leading and trailing "\n" characters; other white space stays.
std::u16string stripNl(std::u16string_view text);
// True when the Japanese `source` is written in the polite style: a polite form (です, ます,
// ください …) outside quoted spans and outside polite forms quoted inside a plain sentence.
bool polite(std::u16string_view source);
// Quoted spans: corner brackets, white and half-width corner brackets, ASCII and curly double quotes.
extern const text::Pattern quoted;
// Polite forms reported inside a plain sentence (…ですって, …ますとか, …ください的な).
extern const text::Pattern embedPolite;
// A polite form of Japanese.
extern const text::Pattern politeJa;
// A line that ends in a connective particle and so continues on the next line.
extern const text::Pattern cont;

}  // namespace quillara::detail
