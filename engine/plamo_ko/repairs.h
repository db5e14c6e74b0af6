// Conjugation and spelling repairs of Korean output: nominalised -음/-ㅁ sentence endings turned
// into spoken endings, ㄹ dropped before -는/-네, a fixed list of known misspellings, particles
// matched to the syllable before them and irregular verbs conjugated correctly.
// All are pure functions over text.
#pragma once

#include <string>
#include <string_view>

#include "engine/text/regex.h"

namespace quillara {}  // namespace quillara
