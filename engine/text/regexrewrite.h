// The rewrite of an ECMAScript pattern into a PCRE2 pattern with the same meaning. Internal to the
// regex layer (regex.cpp compiles what it returns); the compile options it assumes are set there.
#pragma once

#include <string>
#include <string_view>

namespace quillara::text {

// `pattern` (ECMAScript syntax, `options` a combination of RegexOption values) in PCRE2 syntax.
// Throws std::invalid_argument, saying what, for syntax the layer cannot carry over.
std::u16string rewritePattern(std::u16string_view pattern, unsigned options);

}  // namespace quillara::text
