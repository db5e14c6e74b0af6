// lexcore on the synthetic plamo3 model (ctest fixture `testmodel`). Every test leaves the library
// loaded with that model, so the tests also pass when the whole program runs in one process.

#include "inference/include/lexcore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kModel = QUILLARA_TEST_MODEL;

struct Freer {
    void operator()(char* p) const { lxc_free(p); }
};
using Text = std::unique_ptr<char, Freer>;

// A prompt in the model's tagged format around `source`.
std::string prompt(const std::string& source, const std::string& from = "ko", const std::string& to = "ja") {
    return "<|plamo:bos|><|plamo:tag|>dataset<|plamo:msg|>translation<|plamo:tag|>input<|plamo:key|>lang"
           "<|plamo:val|>" +
           from + "<|plamo:msg|>" + source + "<|plamo:tag|>output<|plamo:key|>lang<|plamo:val|>" + to +
           "<|plamo:msg|>";
}

// The test model stops at once after the piece "∎", so this prompt generates nothing.
const std::string kStopsAtOnce = "hello \xE2\x88\x8E";

// Exactly `n` tokens: the begin marker and n - 1 single-letter pieces (the model has no "aa").
std::string promptOfTokens(int n) {
    return "<|plamo:bos|>" + std::string(static_cast<size_t>(n - 1), 'a');
}

// Returns the generated text, or "<null>" for a null result.
std::string gen(const std::string& p, int32_t maxTokens) {
    Text t(lxc_generate(p.c_str(), maxTokens));
    return t ? std::string(t.get()) : "<null>";
}

std::string genBatch(const std::vector<std::string>& prompts, const std::vector<int32_t>& limits) {
    std::vector<const char*> ptrs;
    for (const auto& p : prompts) ptrs.push_back(p.c_str());
    Text t(lxc_generate_batch(ptrs.data(), limits.data(), static_cast<int32_t>(ptrs.size())));
    return t ? std::string(t.get()) : "<null>";
}

std::vector<std::string> splitResults(const std::string& joined) {
    std::vector<std::string> parts(1);
    for (char c : joined) {
        if (c == LXC_SEPARATOR) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

class Lexcore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(lxc_load(kModel.c_str(), 2, 0), LXC_OK); }
    void TearDown() override { EXPECT_EQ(lxc_load(kModel.c_str(), 2, 0), LXC_OK); }
};

TEST_F(Lexcore, SecondLoadKeepsTheFirstModelAndIgnoresItsArguments) {
    const std::string before = gen(prompt("안녕하세요"), 8);
    EXPECT_EQ(lxc_load("/no/such/model.gguf", 1, 0), LXC_OK);
    EXPECT_EQ(lxc_load(nullptr, 0, 99), LXC_OK);
    EXPECT_EQ(gen(prompt("안녕하세요"), 8), before);
}

TEST_F(Lexcore, GreedyOutputIsDeterministicAndFollowsThePrompt) {
    const std::vector<std::string> sources = {"안녕하세요", "こんにちは", "hello world", "日本語の先生"};
    std::vector<std::string> outputs;
    for (const auto& s : sources) {
        const std::string out = gen(prompt(s), 12);
        ASSERT_NE(out, "<null>") << s;
        EXPECT_FALSE(out.empty()) << s;
        EXPECT_EQ(gen(prompt(s), 12), out) << "repeat of " << s;
        // A batch of one runs exactly the single-prompt path.
        EXPECT_EQ(genBatch({prompt(s)}, {12}), out) << "batch of one for " << s;
        outputs.push_back(out);
    }
    // Different prompts lead to different text.
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(std::unique(outputs.begin(), outputs.end()), outputs.end());
}

TEST_F(Lexcore, EmptyResultIsAnEmptyStringAndKeepsItsSeparatorsInABatch) {
    Text single(lxc_generate(kStopsAtOnce.c_str(), 10));
    ASSERT_NE(single, nullptr);
    EXPECT_STREQ(single.get(), "");

    const std::string joined = genBatch({prompt("안녕"), kStopsAtOnce, prompt("テスト")}, {6, 6, 6});
    const std::vector<std::string> parts = splitResults(joined);
    ASSERT_EQ(parts.size(), 3u) << joined;
    EXPECT_FALSE(parts[0].empty());
    EXPECT_EQ(parts[1], "");
    EXPECT_FALSE(parts[2].empty());
    EXPECT_NE(joined.find("\x1e\x1e"), std::string::npos);
    EXPECT_NE(joined.front(), LXC_SEPARATOR);
    EXPECT_NE(joined.back(), LXC_SEPARATOR);

    const std::string allEmpty = genBatch({kStopsAtOnce, kStopsAtOnce}, {4, 4});
    EXPECT_EQ(allEmpty, "\x1e");
}

TEST_F(Lexcore, MaxTokensLimitsTheNumberOfGeneratedTokens) {
    const std::string p = prompt("감사합니다 친구");
    const std::string one = gen(p, 1), two = gen(p, 2), many = gen(p, 16);
    ASSERT_FALSE(one.empty());
    EXPECT_LT(one.size(), two.size());
    EXPECT_EQ(two.substr(0, one.size()), one);
    EXPECT_EQ(many.substr(0, two.size()), two);
    // Each prompt of a batch has its own limit.
    const std::vector<std::string> parts = splitResults(genBatch({p, p}, {1, 2}));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], one);
    EXPECT_EQ(parts[1], two);
}

TEST_F(Lexcore, PromptPlusLimitMustFitThePerSequenceBudget) {
    const std::string p = promptOfTokens(2000);
    EXPECT_NE(gen(p, 48), "<null>");
    EXPECT_EQ(gen(p, 49), "<null>");
    EXPECT_EQ(gen(promptOfTokens(2048), 1), "<null>");
    EXPECT_NE(gen(promptOfTokens(2047), 1), "<null>");
    // One prompt over the budget fails the whole batch.
    EXPECT_EQ(genBatch({prompt("안녕"), p}, {8, 49}), "<null>");
}

// The number of tokens `text` makes after a begin marker, found through the per-sequence budget:
// a prompt runs with one token to generate exactly while it has at most 2047 tokens.
int tokensOf(const std::string& text) {
    int lo = 1, hi = 2047;  // prefix sizes: lo always fits, hi never does
    if (gen(promptOfTokens(lo) + text, 1) == "<null>") return -1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (gen(promptOfTokens(mid) + text, 1) == "<null>" ? hi : lo) = mid;
    }
    return 2047 - lo;
}

TEST_F(Lexcore, OnlyThePromptFormatsOwnMarkersBecomeControlTokens) {
    ASSERT_EQ(tokensOf("a"), 1);
    ASSERT_EQ(tokensOf("<|plamo:msg|>"), 1) << "a marker of the format is its control token";
    ASSERT_EQ(tokensOf("<|plamo:index|>"), 1);
    // Everything else with a special token's text arrives as ordinary pieces, as many as the same
    // characters make when nothing in them is special.
    const int plain = tokensOf("<|plamo:msx|>");
    EXPECT_GT(plain, 5);
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"a marker the prompt builder broke (typed by the user)", "<\xEF\xB7\x90|plamo:msg|>"},
        {"another control token of the vocabulary", "<|plamo:eos|>"},
        {"the unknown token's text", "<|plamo:unk|>"},
    };
    for (const Case& c : cases) EXPECT_EQ(tokensOf(c.text), plain) << c.what;
}

TEST_F(Lexcore, FullBatchOfLongPromptsSpansSeveralDecodeChunks) {
    // 8 x 1500 prompt tokens are fed in chunks of 2048, so most prompts straddle two chunks.
    std::vector<std::string> prompts;
    for (int i = 0; i < LXC_MAX_PROMPTS; ++i)
        prompts.push_back(promptOfTokens(1500 - 37 * i) + prompt("안녕"));
    const std::string joined = genBatch(prompts, std::vector<int32_t>(LXC_MAX_PROMPTS, 4));
    ASSERT_NE(joined, "<null>");
    const std::vector<std::string> parts = splitResults(joined);
    ASSERT_EQ(parts.size(), static_cast<size_t>(LXC_MAX_PROMPTS));
    // Batched arithmetic may legitimately diverge from single runs after a few tokens, so only
    // the shape of the result is checked here.
    for (const auto& part : parts) EXPECT_FALSE(part.empty());
}

TEST_F(Lexcore, InvalidArgumentsGiveNull) {
    const std::string p = prompt("안녕");
    const char* one[] = {p.c_str()};
    const int32_t limit[] = {4};
    EXPECT_EQ(lxc_generate(nullptr, 4), nullptr);
    EXPECT_EQ(lxc_generate(p.c_str(), 0), nullptr);
    EXPECT_EQ(lxc_generate(p.c_str(), -1), nullptr);
    EXPECT_EQ(lxc_generate("", 4), nullptr);  // tokenises to nothing
    EXPECT_EQ(lxc_generate_batch(nullptr, limit, 1), nullptr);
    EXPECT_EQ(lxc_generate_batch(one, nullptr, 1), nullptr);

    std::vector<std::string> nine(9, p);
    std::vector<const char*> ptrs;
    for (const auto& s : nine) ptrs.push_back(s.c_str());
    const std::vector<int32_t> limits(9, 4);
    EXPECT_EQ(lxc_generate_batch(ptrs.data(), limits.data(), 0), nullptr);
    EXPECT_EQ(lxc_generate_batch(ptrs.data(), limits.data(), 9), nullptr);
    EXPECT_EQ(lxc_generate_batch(ptrs.data(), limits.data(), -3), nullptr);

    // A bad member fails the whole batch.
    EXPECT_EQ(genBatch({p, p, p}, {4, 0, 4}), "<null>");
    EXPECT_EQ(genBatch({p, ""}, {4, 4}), "<null>");
    const char* withNull[] = {p.c_str(), nullptr};
    const int32_t two[] = {4, 4};
    EXPECT_EQ(lxc_generate_batch(withNull, two, 2), nullptr);

    // After any failure the library stays usable.
    EXPECT_NE(gen(p, 4), "<null>");
    lxc_free(nullptr);
}

TEST_F(Lexcore, GenerationAfterUnloadFailsUntilTheNextLoad) {
    const std::string p = prompt("hello world");
    const std::string before = gen(p, 8);
    lxc_unload();
    lxc_unload();  // unloading twice is harmless
    EXPECT_EQ(gen(p, 8), "<null>");
    EXPECT_EQ(genBatch({p}, {8}), "<null>");
    ASSERT_EQ(lxc_load(kModel.c_str(), 2, 0), LXC_OK);
    EXPECT_EQ(gen(p, 8), before);
}

TEST_F(Lexcore, BadModelFilesFailToLoadAndLeaveTheLibraryUnloaded) {
    const fs::path dir = fs::temp_directory_path() /
                         ("lexcore-bad-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(dir);
    const fs::path truncated = dir / "truncated.gguf", garbage = dir / "garbage.gguf",
                   empty = dir / "empty.gguf";
    {
        std::ifstream in(kModel, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 4096u);
        std::ofstream(truncated, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
        std::string junk(100000, '\0');
        for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 2654435761u) >> 13);
        std::ofstream(garbage, std::ios::binary) << "GGUF" << junk;  // right magic, nonsense after it
        std::ofstream(empty, std::ios::binary).flush();
    }

    lxc_unload();
    EXPECT_EQ(lxc_load(nullptr, 2, 0), LXC_ERR_MODEL);
    for (const fs::path& bad : {dir / "missing.gguf", truncated, garbage, empty, dir}) {
        EXPECT_EQ(lxc_load(bad.string().c_str(), 2, 0), LXC_ERR_MODEL) << bad;
        EXPECT_EQ(gen(prompt("안녕"), 4), "<null>") << "still unloaded after " << bad;
    }
    fs::remove_all(dir);
}

TEST_F(Lexcore, CallsFromSeveralThreadsAreSerialisedAndAllSucceed) {
    const std::vector<std::string> prompts = {prompt("안녕하세요"), prompt("こんにちは", "ja", "ko"),
                                              prompt("hello", "en", "ko"), prompt("明日は天気", "ja", "ko")};
    std::vector<std::string> expected;
    for (const auto& p : prompts) expected.push_back(gen(p, 10));
    const std::string expectedBatch = genBatch(prompts, {10, 10, 10, 10});

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round) {
                const size_t i = (t + static_cast<size_t>(round)) % prompts.size();
                if (t % 2 == 0) {
                    if (gen(prompts[i], 10) != expected[i]) ++failures;
                } else if (genBatch(prompts, {10, 10, 10, 10}) != expectedBatch) {
                    ++failures;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(Lexcore, UnloadWhileOthersGenerateNeverBreaksACall) {
    // Generations racing unload/load cycles either complete with the right text or fail with null;
    // none sees a half-freed model.
    const std::string p = prompt("감사합니다");
    const std::string expected = gen(p, 10);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 6; ++i) {
                const std::string out = gen(p, 10);
                if (out != expected && out != "<null>") ++wrong;
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 4; ++i) {
            lxc_unload();
            if (lxc_load(kModel.c_str(), 2, 0) != LXC_OK) ++wrong;
        }
    });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
