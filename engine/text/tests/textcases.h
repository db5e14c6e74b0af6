// Table-driven text tests: rows of (input, expected output) checked against one function, each
// failure printing the row's input.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/text/text.h"

namespace quillara::testing {

struct TextCase {
    std::u16string_view in;
    std::u16string_view out;
};

// Expects fn(row.in) == row.out for every row.
template <std::size_t N, typename Fn>
void expectRows(const TextCase (&rows)[N], Fn fn) {
    for (const auto& row : rows) {
        EXPECT_EQ(text::toUtf8(fn(row.in)), text::toUtf8(row.out)) << text::toUtf8(row.in);
    }
}

// (term, rendering) pairs as "term=rendering" lines, so that failures print readable text.
inline std::string show(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
    std::string out;
    for (const auto& [term, rendering] : pairs)
        out += text::toUtf8(term) + "=" + text::toUtf8(rendering) + "\n";
    return out;
}

}  // namespace quillara::testing
