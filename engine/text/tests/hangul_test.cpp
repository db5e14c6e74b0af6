#include "text/hangul.h"

#include <gtest/gtest.h>

namespace quillara::text {
namespace {

TEST(Hangul, DecomposeAndCompose) {
    const Jamo j = _dec(u"한");
    EXPECT_EQ(j.initial, 18);
    EXPECT_EQ(j.medial, kA);
    EXPECT_EQ(j.final, kFinalN);
    EXPECT_EQ(_com(j.initial, j.medial, j.final), u"한");
    EXPECT_EQ(_com(0, kA), u"가");
    EXPECT_TRUE(_bright(u"가"));
    EXPECT_FALSE(_bright(u"거"));
}

}  // namespace
}  // namespace quillara::text
