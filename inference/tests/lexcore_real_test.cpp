// lexcore on the real translation model, when it is on this machine: $QUILLARA_REAL_MODEL, or
// ~/.cache/quillara/plamo-3-translate-2b-Q4_K_M.gguf. Skipped without it.

#include "inference/include/lexcore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// An empty variable counts as unset. Without HOME the result is an empty path, which the test
// treats as no model.
std::string realModel() {
    if (const char* env = std::getenv("QUILLARA_REAL_MODEL"); env != nullptr && *env != '\0') return env;
    const char* home = std::getenv("HOME");
    return home ? std::string(home) + "/.cache/quillara/plamo-3-translate-2b-Q4_K_M.gguf" : std::string();
}

// The text ends right after the output's message marker, so what the model generates next is the
// translation. For "ko" to "ja", the input part carries lang ko and the source, and the output
// part lang ja and nothing more.
std::string prompt(const std::string& source, const std::string& from, const std::string& to) {
    return "<|plamo:bos|><|plamo:tag|>dataset<|plamo:msg|>translation<|plamo:tag|>input<|plamo:key|>lang"
           "<|plamo:val|>" +
           from + "<|plamo:msg|>" + source + "<|plamo:tag|>output<|plamo:key|>lang<|plamo:val|>" + to +
           "<|plamo:msg|>";
}

TEST(RealModel, TranslatesInTheTaggedFormat) {
    const std::string path = realModel();
    if (path.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "no real model at " << path;
    ASSERT_EQ(lxc_load(path.c_str(), 4, 0), LXC_OK);
    struct Case {
        const char *source, *from, *to;
    };
    // The wording depends on the model, so the translations are printed for a person to read and
    // only checked for not being empty.
    for (const Case& c : {Case{"안녕하세요. 오늘 날씨가 좋네요.", "ko", "ja"},
                          Case{"ありがとうございます。また明日会いましょう。", "ja", "ko"},
                          Case{"Thank you for your help yesterday.", "en", "ko"}}) {
        char* out = lxc_generate(prompt(c.source, c.from, c.to).c_str(), 128);
        ASSERT_NE(out, nullptr) << c.source;
        std::printf("%s→%s: %s → %s\n", c.from, c.to, c.source, out);
        EXPECT_GT(std::string(out).size(), 0u) << c.source;
        // Each result belongs to the caller and goes back through lxc_free, after its last use
        // above.
        lxc_free(out);
    }
    lxc_unload();
}

}  // namespace
