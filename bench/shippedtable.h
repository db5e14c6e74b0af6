// Reads a shipped data table for the benchmark programs.
#pragma once

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine/text/text.h"

namespace quillara::bench {

// The UTF-16 text of assets/plamo/<name> (or of <name> in the folder $QUILLARA_PLAMO_ASSETS, to time
// other tables), or nothing when the file cannot be read.
inline std::optional<std::u16string> shippedTable(const std::string& name) {
    const char* dir = std::getenv("QUILLARA_PLAMO_ASSETS");
    const std::string folder = dir && *dir ? dir : QUILLARA_SOURCE_DIR "/assets/plamo";
    std::ifstream in(folder + "/" + name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return text::fromUtf8(bytes.str());
}

}  // namespace quillara::bench
