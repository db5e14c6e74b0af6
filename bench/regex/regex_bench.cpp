// Our regex layer against Node's RegExp on every registered rule pattern: one global replace over
// each of the same 100-code-unit texts, timed on both sides, printed as a table with the ratio
// (Node's time / ours) per pattern and the median ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/text/regex.h"
#include "engine/text/tests/difftest/nodejson.h"
#include "engine/text/text.h"

using namespace quillara::text;

namespace {

// Chat-like texts of the alphabets the rules meet, each cut to exactly 100 code units.
std::vector<std::u16string> texts() {
    const char16_t* sources[] = {
        u"오늘 진짜 재밌었어요ㅋㅋㅋ 내일도 같이 게임할래요? 저는 저녁 8시쯤 들어갈 수 있을 것 같아요!! 그럼 "
        u"그때 봐요~ "
        u"아 그리고 어제 말한 노래 들어봤는데 완전 좋더라ㅠㅠ",
        u"今日はありがとう！また明日ね。カラオケ行きたいなー、週末空いてる？😊 "
        u"新しい曲覚えたから聞いてほしい！"
        u"じゃあまたね〜 おやすみなさい。",
        u"안녕하세요. 저는 한국에서 왔습니다. 일본어를 공부하고 있어요.\r\n잘 부탁드립니다! 😀 취미는 "
        u"노래하기랑 "
        u"영화 보기예요. 그럼 나중에 또 얘기해요.",
        u"ha ha ha ha lol that was so funny 😂😂 see you tomorrow at 10:30, ok? I'll bring the snacks and "
        u"the new game too.",
        u"음... 그건 좀 아닌 것 같은데?   왜냐하면 내가 먼저 말했잖아ㅎㅎ\n근데 뭐 괜찮아 신경 쓰지 마 "
        u"진짜로!! 다음에 맛있는 거 사줘",
        u"ㅋㅋㅋㅋ 대박 ㅠㅠ 진짜? 헐… 말도 안 돼 "
        u"「それマジ？」って言ってたよ、あの人。全然知らなかったんだけど"
        u"どうしよう",
    };
    std::vector<std::u16string> out;
    for (const char16_t* s : sources) {
        std::u16string t(s);
        while (t.size() < 100) t += u" " + std::u16string(s);
        // The cut counts code units and can split an emoji's surrogate pair, so wellFormed has to
        // run after it, not before.
        out.push_back(wellFormed(t.substr(0, 100)));
    }
    return out;
}

// Collects result sizes and ends up in main's exit code, so the compiler cannot drop the timed
// work as unused.
std::size_t sink = 0;

// One rule step per text as the rule loops run it: replace in place, and a text only costs a new
// string when the rule changed it (here it is then set back for the next pass).
void pass(const Regex& re, const std::vector<std::u16string>& ts, std::vector<std::u16string>& work) {
    // Needs work to equal ts on entry, element by element, and leaves it so.
    for (std::size_t i = 0; i < ts.size(); ++i) {
        if (re.replaceIn(work[i], u"\u2039\u203a")) {
            sink += work[i].size();
            // Without this reset later passes would search text that is already replaced; the copy
            // counts towards our time.
            work[i] = ts[i];
        }
    }
    // Grows even when no text matched, so sink stays 0 only if no pass ran at all.
    sink += work.size();
}

// After 200 untimed warm-up passes, doubles the batch until one lasts the whole budget, and only
// that batch counts. With 20 ms and 3 us per pass, 4096 passes take 12.3 ms and fall short; 8192
// take 24.6 ms and give the result.
double nanosPerPass(const Regex& re, const std::vector<std::u16string>& ts, double budgetMs) {
    std::vector<std::u16string> work = ts;
    for (int i = 0; i < 200; ++i) pass(re, ts, work);
    for (long n = 1;; n *= 2) {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < n; ++i) pass(re, ts, work);
        const double ns =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        // A budget of 0, which atof also returns for text that is no number, is met by the first
        // batch of one pass.
        if (ns >= budgetMs * 1e6) return ns / n;
    }
}

// Takes a copy because it sorts. An even count averages the middle two: 1, 2, 4, 8 gives 3.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const double budgetMs = argc > 1 ? std::atof(argv[1]) : 20;
    const auto ts = texts();
    const auto patterns = registeredPatterns();

    const std::string requestPath = QUILLARA_BINARY_DIR "/regex_bench_request.json";
    {
        // The enclosing block closes the stream, so the request is fully on disk before node
        // starts.
        std::ofstream req(requestPath, std::ios::binary);
        req << "{\"budgetMs\":" << budgetMs << ",\"texts\":[";
        for (std::size_t i = 0; i < ts.size(); ++i) req << (i ? "," : "") << jsonString(ts[i]);
        req << "],\"patterns\":[";
        for (std::size_t i = 0; i < patterns.size(); ++i)
            req << (i ? "," : "") << "{\"src\":" << jsonString(patterns[i]->pattern()) << ",\"flags\":\""
                << flagsOf(patterns[i]->options()) << "\"}";
        req << "]}";
    }
    const char* node = std::getenv("QUILLARA_NODE");
    // An unset or empty QUILLARA_NODE falls back to node on the PATH. Its value is not quoted, so
    // the shell splits it at spaces.
    const std::string command = std::string(node && *node ? node : "node") +
                                " \"" QUILLARA_SOURCE_DIR "/bench/regex/regex_bench.js\" \"" + requestPath +
                                "\"";
    // popen starts a shell, so a missing node usually shows up only in the exit status from
    // pclose.
    FILE* out = popen(command.c_str(), "r");
    if (!out) {
        std::fprintf(stderr, "cannot run node\n");
        return 1;
    }
    std::vector<double> nodeNs;
    char line[256];
    // Answers are matched to patterns by position alone, one line each; -1 marks a pattern that
    // node reported as an error.
    while (std::fgets(line, sizeof line, out))
        nodeNs.push_back(std::string(line).rfind("error", 0) == 0 ? -1 : std::atof(line));
    // The count check also keeps nodeNs[i] within range in the loop below.
    if (pclose(out) != 0 || nodeNs.size() != patterns.size()) {
        std::fprintf(stderr, "node gave %zu answers for %zu patterns\n", nodeNs.size(), patterns.size());
        return 1;
    }

    std::printf("%zu patterns, %zu texts of 100 code units, one global replace over each text per pass\n\n",
                patterns.size(), ts.size());
    std::printf("| # | pattern | flags | ours ns/pass | V8 ns/pass | V8/ours |\n|---|---|---|---|---|---|\n");
    std::vector<double> ratios;
    double oursTotal = 0, nodeTotal = 0;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const Pattern& re = *patterns[i];
        // A pattern that fails on either side is left out of both totals and the ratios, so the
        // sums cover the same patterns.
        if (!re.ok() || nodeNs[i] < 0) {
            std::printf("| %zu | `%s` | %s | error | | |\n", i + 1, toUtf8(re.pattern()).c_str(),
                        flagsOf(re.options()).c_str());
            continue;
        }
        const double ours = nanosPerPass(re, ts, budgetMs);
        ratios.push_back(nodeNs[i] / ours);
        oursTotal += ours;
        nodeTotal += nodeNs[i];
        std::string shown = toUtf8(re.pattern());
        // The limit counts UTF-8 bytes, but the cut is made in UTF-16 units so that it cannot land
        // inside a UTF-8 sequence.
        if (shown.size() > 60) shown = toUtf8(re.pattern().substr(0, 40)) + "…";
        // Stepping by 2 passes the new backslash and its bar: "a|b" becomes "a\|b" and the search
        // resumes at b. A step of 1 would find the same bar forever.
        for (std::size_t at = 0; (at = shown.find('|', at)) != std::string::npos; at += 2)
            shown.insert(at, "\\");  // keeps the table's columns
        std::printf("| %zu | `%s` | %s | %.0f | %.0f | %.2f |\n", i + 1, shown.c_str(),
                    flagsOf(re.options()).c_str(), ours, nodeNs[i], nodeNs[i] / ours);
    }
    // The median weighs every pattern alike, while the last ratio is dominated by slow ones; above
    // 1 means ours is faster.
    std::printf("\nmedian V8/ours: %.2f   all patterns, one pass each: ours %.1f us, V8 %.1f us (%.2fx)\n",
                median(ratios), oursTotal / 1000, nodeTotal / 1000, nodeTotal / oursTotal);
    return sink == 0 ? 1 : 0;
}
