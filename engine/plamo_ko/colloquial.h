// Casual wording of Korean output that is already in the casual speech level: written-style words
// and constructions replaced by the ones used in casual talk, humble first-person pronouns by plain
// ones. Both are pure functions over text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillara {}  // namespace quillara
