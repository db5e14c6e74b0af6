// Table-driven text tests: rows of (input, expected output) checked against one function, each
// failure printing the row's input.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

#include "text/text.h"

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

}  // namespace quillara::testing
