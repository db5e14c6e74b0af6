// The (term, rendering) pairs that tables hand to the prompt builder.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quillara {

// Ordered (term, rendering) pairs written into a prompt's glossary segment.
using PlamoEntries = std::vector<std::pair<std::u16string, std::u16string>>;

}  // namespace quillara
