// lexcore's prompt cache, streaming, cancel and thread count, on a synthetic plamo3 model (ctest
// fixture `testmodel`): the wide K-quant one, whose matrix kernels round differently for different
// numbers of rows in a decode, so that a feeding that depended on the cache would show in the
// results (2 of 8 chat prompts change with the feeding of earlier versions).

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "inference/include/lexcore.h"

namespace {

const std::string kModel = QUILLARA_TEST_WIDE_MODEL;

struct Freer {
    void operator()(char* p) const { lxc_free(p); }
};
using Text = std::unique_ptr<char, Freer>;

// A prompt as the engine writes it: opening (dataset, context), optional glossary, input, output.
std::string prompt(const std::string& text, const std::string& from, const std::string& to,
                   const std::string& glossary = "") {
    std::string p =
        "<|plamo:bos|><|plamo:tag|>dataset<|plamo:msg|>translation<|plamo:tag|>context<|plamo:msg|>"
        "Casual chat between friends, " +
        to + ".";
    if (!glossary.empty())
        p += "<|plamo:tag|>glossary<|plamo:index|>" + glossary + "<|plamo:item|>" + glossary;
    p += "<|plamo:tag|>input<|plamo:key|>lang<|plamo:val|>" + from + "<|plamo:msg|>" + text +
         "<|plamo:tag|>output<|plamo:key|>lang<|plamo:val|>" + to + "<|plamo:msg|>";
    return p;
}

std::string run(const std::vector<std::string>& prompts, int32_t limit, lxc_text_fn onText = nullptr,
                void* user = nullptr, int32_t* status = nullptr) {
    std::vector<const char*> ptrs;
    for (const auto& p : prompts) ptrs.push_back(p.c_str());
    const std::vector<int32_t> limits(prompts.size(), limit);
    Text t(lxc_generate_stream(ptrs.data(), limits.data(), static_cast<int32_t>(ptrs.size()), onText, user,
                               status));
    return t ? std::string(t.get()) : "<null>";
}

class LexcoreCache : public ::testing::Test {
protected:
    void SetUp() override {
        lxc_unload();
        ASSERT_EQ(lxc_load(kModel.c_str(), 2, 0), LXC_OK);
        ASSERT_EQ(lxc_set_cache(LXC_CACHE_ON), LXC_OK);
    }
    void TearDown() override { EXPECT_EQ(lxc_set_cache(LXC_CACHE_ON), LXC_OK); }
};

// Request lists that share openings and heads in every way the cache can meet them: the same
// direction again, a change of direction and back, a glossary, batches that put known heads in
// other sequences, a repeat of a whole prompt.
std::vector<std::vector<std::string>> requestLists() {
    std::vector<std::vector<std::string>> lists = {
        {prompt("안녕하세요 오늘 뭐 해", "ko", "ja")},
        {prompt("내일 같이 영화 볼래?", "ko", "ja")},
        {prompt("こんにちは、元気？", "ja", "ko")},
        {prompt("내일 같이 영화 볼래?", "ko", "ja", "영화")},
        {prompt("ok see you", "en", "ko"), prompt("밥 먹었어?", "ko", "ja"),
         prompt("今日は暑いね", "ja", "ko")},
        {prompt("안녕하세요 오늘 뭐 해", "ko", "ja")},
        {prompt("진짜? 대박", "ko", "en"), prompt("진짜? 대박", "ko", "ja"), prompt("진짜? 대박", "ko", "en"),
         prompt("ㅋㅋㅋ 알았어", "ko", "en")},
        {prompt("ありがとう", "ja", "ko")},
    };
    // Chat lines of every length up to a long one, each direction.
    const char* words[] = {"오늘", "같이", "게임", "하자", "진짜", "재밌어", "내일", "봐", "배고파", "ㅋㅋ"};
    std::string line;
    for (int i = 0; i < 18; ++i) {
        line += std::string(i ? " " : "") + words[(i * 7) % 10];
        lists.push_back({prompt(line, "ko", i % 2 ? "en" : "ja")});
    }
    return lists;
}

TEST_F(LexcoreCache, ResultsNeverDependOnWhatWasCachedOrOnTheCacheSetting) {
    const auto lists = requestLists();
    ASSERT_EQ(lxc_set_cache(LXC_CACHE_OFF), LXC_OK);
    std::vector<std::string> cold;
    for (const auto& list : lists) cold.push_back(run(list, 24));
    for (const auto& out : cold) ASSERT_NE(out, "<null>");

    struct Pass {
        const char* what;
        int32_t mode;
        bool reversed;
        bool warmFirst;
    };
    const Pass passes[] = {
        {"cache on, in order", LXC_CACHE_ON, false, false},
        {"cache on again, everything warm", LXC_CACHE_ON, false, false},
        {"cache on, reversed", LXC_CACHE_ON, true, false},
        {"cache on after warming the openings", LXC_CACHE_ON, true, true},
        {"cache off after the cache was used", LXC_CACHE_OFF, false, false},
    };
    for (const Pass& pass : passes) {
        ASSERT_EQ(lxc_set_cache(pass.mode), LXC_OK);
        if (pass.warmFirst) {
            EXPECT_EQ(lxc_warm(prompt("", "ko", "ja").c_str()), LXC_OK);
            EXPECT_EQ(lxc_warm(prompt("", "ja", "ko").c_str()), LXC_OK);
        }
        for (size_t k = 0; k < lists.size(); ++k) {
            const size_t i = pass.reversed ? lists.size() - 1 - k : k;
            EXPECT_EQ(run(lists[i], 24), cold[i]) << pass.what << ", list " << i;
        }
    }
    // A single prompt gives what it gives in a batch of one, whichever function runs it.
    Text single(lxc_generate(lists[0][0].c_str(), 24));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single.get(), cold[0]);
}

// The figures of each call: what the cache gave, how many decodes fed the rest (the inner cuts on
// multiples of four tokens), and no decode for a step whose logits nothing reads.
TEST_F(LexcoreCache, FiguresTellWhatEachCallReusedAndDecoded) {
    lxc_stats stats{};
    EXPECT_EQ(lxc_last_stats(nullptr), LXC_ERR_ARGUMENT);
    ASSERT_EQ(lxc_last_stats(&stats), LXC_OK);
    EXPECT_EQ(stats.prompt_tokens, 0) << "nothing ran since the load";

    struct Case {
        const char* what;
        int32_t mode;
        bool warmFirst;
        int32_t limit;
        int32_t decodes;  // prompt decodes; -1: not checked
        bool reuses;
    };
    const Case cases[] = {
        {"cache off: opening, header, text", LXC_CACHE_OFF, false, 6, 3, false},
        {"earlier versions' feeding: one decode", LXC_FEED_WHOLE, false, 6, 1, false},
        {"cache on, first request of the direction", LXC_CACHE_ON, false, 1, 3, false},
        {"cache on, opening warmed: the text alone", LXC_CACHE_ON, true, 1, 1, true},
        {"cache on, follow-up with a glossary", LXC_CACHE_ON, false, 6, -1, true},
    };
    int i = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(lxc_set_cache(c.mode), LXC_OK);
        if (c.warmFirst) {
            ASSERT_EQ(lxc_warm(prompt("", "ko", "ja").c_str()), LXC_OK);
        }
        const std::string text = std::string("오늘 뭐 해 ") + std::to_string(i++);
        const std::string out = run({prompt(text, "ko", "ja", c.decodes < 0 ? "오늘" : "")}, c.limit);
        ASSERT_NE(out, "<null>") << c.what;
        ASSERT_EQ(lxc_last_stats(&stats), LXC_OK);
        EXPECT_GT(stats.prompt_tokens, 20) << c.what;
        if (c.decodes >= 0) {
            EXPECT_EQ(stats.prompt_decodes, c.decodes) << c.what;
        }
        EXPECT_EQ(stats.reused_tokens > 0, c.reuses) << c.what;
        EXPECT_EQ(stats.reused_tokens % 4, 0) << c.what;
        EXPECT_LT(stats.reused_tokens, stats.prompt_tokens) << c.what;
        EXPECT_GE(stats.generated_tokens, 1) << c.what;
        EXPECT_LE(stats.generated_tokens, c.limit) << c.what;
        // Every generated token but one that reached the limit was decoded for the next step.
        EXPECT_EQ(stats.generate_decodes,
                  stats.generated_tokens - (stats.generated_tokens == c.limit ? 1 : 0))
            << c.what;
        EXPECT_GT(stats.prompt_ms, 0.0) << c.what;
        EXPECT_GE(stats.generate_ms, 0.0) << c.what;
    }
}

TEST_F(LexcoreCache, WarmAndSetCacheCheckTheirArguments) {
    EXPECT_EQ(lxc_set_cache(3), LXC_ERR_ARGUMENT);
    EXPECT_EQ(lxc_set_cache(-1), LXC_ERR_ARGUMENT);
    EXPECT_EQ(lxc_warm(nullptr), LXC_ERR_GENERATE);
    EXPECT_EQ(lxc_warm(""), LXC_ERR_GENERATE);
    EXPECT_EQ(lxc_warm("<|plamo:bos|>plain text without cut points"), LXC_OK);
    lxc_unload();
    EXPECT_EQ(lxc_warm(prompt("", "ko", "ja").c_str()), LXC_ERR_GENERATE);
    EXPECT_EQ(lxc_set_threads(2), 0);
    ASSERT_EQ(lxc_load(kModel.c_str(), 2, 0), LXC_OK);
}

// What a listener heard: the texts per prompt, in order.
struct Heard {
    std::vector<std::vector<std::string>> texts = std::vector<std::vector<std::string>>(LXC_MAX_PROMPTS);
    int stopAfter = -1;  // calls before the listener asks to stop; -1: never
    int calls = 0;
};

int32_t listen(void* user, int32_t index, const char* text) {
    auto* heard = static_cast<Heard*>(user);
    heard->texts[static_cast<size_t>(index)].emplace_back(text);
    ++heard->calls;
    return heard->stopAfter >= 0 && heard->calls >= heard->stopAfter ? 1 : 0;
}

// True when `text` does not end inside a UTF-8 sequence.
bool endsWholeUtf8(const std::string& text) {
    size_t i = text.size(), back = 0;
    while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80 && back < 4) --i, ++back;
    if (i == 0) return back == 0;
    const unsigned char lead = static_cast<unsigned char>(text[i - 1]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return length == back + 1;
}

std::vector<std::string> parts(const std::string& joined) {
    std::vector<std::string> out(1);
    for (char c : joined) {
        if (c == LXC_SEPARATOR) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

TEST_F(LexcoreCache, StreamedTextGrowsToTheFinishedResultWhichStreamingDoesNotChange) {
    const std::vector<std::string> prompts = {prompt("오늘 날씨 좋다", "ko", "ja"),
                                              prompt("またね", "ja", "ko"),
                                              prompt("hello there", "en", "ko")};
    const std::string quiet = run(prompts, 20);
    ASSERT_NE(quiet, "<null>");
    Heard heard;
    int32_t status = -99;
    EXPECT_EQ(run(prompts, 20, listen, &heard, &status), quiet);
    EXPECT_EQ(status, LXC_OK);
    const auto results = parts(quiet);
    for (size_t i = 0; i < prompts.size(); ++i) {
        const auto& seen = heard.texts[i];
        if (results[i].empty()) continue;
        ASSERT_FALSE(seen.empty()) << i;
        for (size_t k = 1; k < seen.size(); ++k) {
            EXPECT_GT(seen[k].size(), seen[k - 1].size()) << i;
            EXPECT_EQ(seen[k].compare(0, seen[k - 1].size(), seen[k - 1]), 0) << "each text extends the last";
        }
        // The last text heard is the result up to a character the token limit may have cut.
        EXPECT_EQ(results[i].compare(0, seen.back().size(), seen.back()), 0);
        EXPECT_LE(results[i].size() - seen.back().size(), 3u);
        for (const auto& t : seen) EXPECT_TRUE(endsWholeUtf8(t)) << i << ": " << t;
    }
}

TEST_F(LexcoreCache, StoppedCallsReturnNothingAndTheNextCallIsUnaffected) {
    const std::vector<std::string> prompts = {prompt("이거 진짜 재밌다", "ko", "ja"),
                                              prompt("うん", "ja", "ko")};
    const std::string expected = run(prompts, 30);
    ASSERT_NE(expected, "<null>");

    Heard byListener;
    byListener.stopAfter = 2;
    int32_t status = -99;
    EXPECT_EQ(run(prompts, 30, listen, &byListener, &status), "<null>");
    EXPECT_EQ(status, LXC_STOPPED);
    EXPECT_EQ(byListener.calls, 2);
    EXPECT_EQ(run(prompts, 30), expected) << "a stopped call leaves nothing behind";

    // lxc_cancel from another thread while text arrives: the listener waits until it was made.
    struct Cancelling {
        std::atomic<bool> made{false};
        std::thread canceller;
    } cancelling;
    auto onText = [](void* user, int32_t, const char*) -> int32_t {
        auto* c = static_cast<Cancelling*>(user);
        if (!c->canceller.joinable()) {
            c->canceller = std::thread([c] {
                lxc_cancel();
                c->made = true;
            });
            while (!c->made) std::this_thread::yield();
        }
        return 0;
    };
    status = -99;
    EXPECT_EQ(run(prompts, 400, onText, &cancelling, &status), "<null>");
    cancelling.canceller.join();
    EXPECT_EQ(status, LXC_STOPPED);
    EXPECT_EQ(run(prompts, 30), expected);

    // A cancel while nothing runs does not reach the next call.
    lxc_cancel();
    EXPECT_EQ(run(prompts, 30), expected);
}

TEST_F(LexcoreCache, CancelStopsALongPromptDecodeFromAnotherThread) {
    // One prompt of 1800 tokens: its decodes take long enough on the quantised model to be caught.
    const std::string longPrompt = "<|plamo:bos|>" + std::string(1800, 'a');
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        while (!done) {
            lxc_cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int32_t status = -99;
    const std::string out = run({longPrompt}, 200, nullptr, nullptr, &status);
    done = true;
    canceller.join();
    EXPECT_EQ(out, "<null>");
    EXPECT_EQ(status, LXC_STOPPED);
    const std::string p = prompt("다시 해보자", "ko", "ja");
    const std::string again = run({p}, 10);
    ASSERT_EQ(lxc_set_cache(LXC_CACHE_OFF), LXC_OK);
    EXPECT_EQ(run({p}, 10), again);
}

TEST(LexcoreThreads, AutomaticCountStaysWithinTheProcessAffinity) {
    ASSERT_EQ(setenv("QUILLARA_THREADS", "3", 1), 0);
    EXPECT_EQ(lxc_auto_threads(), 3) << "the override";
    for (const char* ignored : {"0", "many", "3x", "-2", ""}) {
        ASSERT_EQ(setenv("QUILLARA_THREADS", ignored, 1), 0);
        EXPECT_GE(lxc_auto_threads(), 1) << ignored;
    }
    ASSERT_EQ(unsetenv("QUILLARA_THREADS"), 0);
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    const int all = CPU_COUNT(&original);
    const int32_t automatic = lxc_auto_threads();
    EXPECT_GE(automatic, 1);
    EXPECT_LE(automatic, all);

    // Restricted to two CPUs (when the machine has them), the count follows.
    if (all >= 2) {
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < 2; ++c) {
            if (CPU_ISSET(c, &original)) {
                CPU_SET(c, &two);
                ++taken;
            }
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof(two), &two), 0);
        const int32_t restricted = lxc_auto_threads();
        ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
        EXPECT_GE(restricted, 1);
        EXPECT_LE(restricted, 2);
    }

    ASSERT_EQ(lxc_load(kModel.c_str(), 0, 0), LXC_OK) << "0 threads: the automatic count";
    EXPECT_EQ(lxc_set_threads(0), automatic);
    EXPECT_EQ(lxc_set_threads(3), 3);
    Text out(lxc_generate(prompt("안녕", "ko", "ja").c_str(), 8));
    EXPECT_NE(out, nullptr);
    lxc_unload();
}

}  // namespace
