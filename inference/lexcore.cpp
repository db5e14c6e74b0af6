// lexcore: one model, one context, greedy decoding for one prompt or a batch of up to eight.

#include "inference/include/lexcore.h"

#include "inference/cputhreads.h"
#include "inference/modelcheck.h"
#include "inference/system.h"

#include <ggml-backend.h>
#include <llama.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <vector>

// llama_batch_init, llama_batch_free and llama_decode are marked deprecated in this llama.cpp in
// favour of its extended batch API; they remain the plain, fully supported path for token batches
// with explicit positions and sequence ids, which is all this library needs.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

constexpr int32_t kPieceBuffer = 256;

// Process-wide state; only touched with g_lock held.
std::mutex g_lock;
llama_model* g_model = nullptr;
llama_context* g_context = nullptr;
bool g_backendsInitialised = false;

// llama.cpp's and ggml's diagnostics go to the program's log file (Quillara.log beside the device
// report), never to the terminal: warnings and errors, or everything when the environment variable
// QUILLARA_ENGINE_LOG is "all" (what the programs' --verbose sets). Text arrives in pieces (a
// GGML_LOG_LEVEL_CONT piece continues the message before it); a line is written once it is whole,
// with the program log's time stamp and line end, and the same 1 MiB limit.
constexpr std::uintmax_t kLogLimit = 1048576;

struct EngineLog {
    std::mutex lock;
    std::string pending;  // the part of the current message after its last line end
    ggml_log_level level = GGML_LOG_LEVEL_NONE;
    bool all = false;
};

EngineLog& engineLog() {
    static EngineLog log;
    return log;
}

void appendLogLine(const std::string& text) {
    const std::filesystem::path folder = lexcore::reportFolder();
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / "Quillara.log";
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size > kLogLimit) std::filesystem::remove(file, ec);
    const std::tm local = lexcore::localTime(std::time(nullptr));
    FILE* f = lexcore::openFile(file, "ab");
    if (f == nullptr) return;
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
    const std::string line = stamp + ("llama: " + text) + "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);  // one write per line, as the program writes
    std::fclose(f);
}

// Writes the whole lines of the pending text that pass the level filter, and with `unfinished`
// also a last line without its line end; keeps the rest.
void flushEngineLog(EngineLog& log, bool unfinished) {
    size_t end = 0;
    while ((end = log.pending.find('\n')) != std::string::npos || (unfinished && !log.pending.empty())) {
        if (end == std::string::npos) end = log.pending.size();
        std::string line = log.pending.substr(0, end);
        log.pending.erase(0, std::min(end + 1, log.pending.size()));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool wanted = log.level == GGML_LOG_LEVEL_WARN || log.level == GGML_LOG_LEVEL_ERROR || log.all;
        if (!line.empty() && wanted) appendLogLine(line);
    }
}

bool runningCallCancelled();

void onEngineLog(ggml_log_level level, const char* text, void*) {
    // A decode that a cancel stopped reports its abort as a failure; that is the stop asked for,
    // not a fault worth a log line.
    if (runningCallCancelled() && !engineLog().all) return;
    EngineLog& log = engineLog();
    std::lock_guard<std::mutex> hold(log.lock);
    if (level != GGML_LOG_LEVEL_CONT) {
        flushEngineLog(log, true);  // a message that did not end its line ends here
        log.level = level;
    }
    if (text != nullptr) log.pending += text;
    flushEngineLog(log, false);
}

// Installs the log callback once; called before llama.cpp first runs (the first load).
void routeEngineLog() {
    static const bool routed = [] {
        const char* want = std::getenv("QUILLARA_ENGINE_LOG");
        engineLog().all = want != nullptr && std::strcmp(want, "all") == 0;
        ggml_log_set(onEngineLog, nullptr);
        llama_log_set(onEngineLog, nullptr);
        return true;
    }();
    (void)routed;
}

// Registers ggml's backend modules (CPU variants, GPU backends) from this library's own folder.
// ggml_backend_load_all() would also load any libggml-*.so (ggml-*.dll) found in the current
// working directory, so that a file left in whatever folder the program was started from would
// run inside it.
void loadBackends() {
    const std::filesystem::path folder = lexcore::libraryFolder();
    if (folder.empty()) {
        ggml_backend_load_all();
        return;
    }
    const std::u8string utf8 = folder.u8string();
    ggml_backend_load_all_from_path(reinterpret_cast<const char*>(utf8.c_str()));
}

// ggml's own abort handler has a debugger print a backtrace, and the debugger writes it to standard
// output, where the command line's translations go. The message alone goes to standard error; ggml
// aborts the process after this returns.
void onGgmlAbort(const char* message) {
    std::fprintf(stderr, "lexcore: llama.cpp stopped the program: %s\n", message ? message : "");
    std::fflush(stderr);
}

std::filesystem::path utf8Path(const char* path) {
    const std::string bytes(path);
    return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
}

// Lists every backend device llama.cpp registered, then the layer count of this load, truncating
// any earlier report. Any failure just skips the report.
void writeDeviceReport(int32_t n_gpu_layers) {
    const std::filesystem::path folder = lexcore::reportFolder();
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / "engine.log";
    FILE* f = lexcore::openFile(file, "w");
    if (f == nullptr) return;
    for (size_t i = 0; i < ggml_backend_dev_count(); ++i) {
        ggml_backend_dev_t dev = ggml_backend_dev_get(i);
        std::fprintf(f, "device %s | %s\n", ggml_backend_dev_name(dev), ggml_backend_dev_description(dev));
    }
    std::fprintf(f, "n_gpu_layers %d\n", static_cast<int>(n_gpu_layers));
    std::fclose(f);
}

// The lowest id among the largest logits; a NaN never wins, and with fewer than two tokens the
// answer is token 0.
llama_token argmax(const float* logits, int32_t n_vocab) {
    llama_token best = 0;
    if (n_vocab < 2) return best;
    float bestValue = -INFINITY;
    for (int32_t i = 0; i < n_vocab; ++i) {
        if (logits[i] > bestValue) {
            bestValue = logits[i];
            best = i;
        }
    }
    return best;
}

// Per-prompt state of one generation call.
struct Sequence {
    std::vector<llama_token> prompt;
    int32_t maxTokens = 0;
    llama_pos nextPos = 0;
    int32_t row = -1;  // row of this prompt's logits in the last decoded batch
    int32_t emitted = 0;
    llama_token next = 0;
    bool active = true;
    std::string text;
};

class Batch {
public:
    explicit Batch(int32_t capacity) : m_batch(llama_batch_init(capacity, 0, 1)), m_capacity(capacity) {}
    ~Batch() { llama_batch_free(m_batch); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Appends one token of sequence `seq`; returns its row in the batch.
    int32_t add(llama_token token, llama_pos pos, llama_seq_id seq, bool logits) {
        const int32_t i = m_batch.n_tokens++;
        m_batch.token[i] = token;
        m_batch.pos[i] = pos;
        m_batch.n_seq_id[i] = 1;
        m_batch.seq_id[i][0] = seq;
        m_batch.logits[i] = logits;
        return i;
    }
    int32_t size() const { return m_batch.n_tokens; }
    bool full() const { return m_batch.n_tokens >= m_capacity; }
    void clear() { m_batch.n_tokens = 0; }
    const llama_batch& get() const { return m_batch; }

private:
    llama_batch m_batch;
    int32_t m_capacity;
};

// Tokenises one piece of a prompt, with or without special-token parsing, appending to `out`.
bool tokenizePiece(const llama_vocab* vocab, const std::string& text, bool special,
                   std::vector<llama_token>& out) {
    if (text.empty()) return true;
    if (text.size() > static_cast<size_t>(INT32_MAX - 8)) return false;
    const int32_t n = static_cast<int32_t>(text.size());
    std::vector<llama_token> tokens(static_cast<size_t>(n) + 8);
    int32_t got = llama_tokenize(vocab, text.data(), n, tokens.data(), static_cast<int32_t>(tokens.size()),
                                 false, special);
    if (got < 0) {
        tokens.resize(static_cast<size_t>(-got));
        got = llama_tokenize(vocab, text.data(), n, tokens.data(), static_cast<int32_t>(tokens.size()), false,
                             special);
    }
    if (got < 0) return false;
    out.insert(out.end(), tokens.begin(), tokens.begin() + got);
    return true;
}

// The control markers of the prompt format; only these, written exactly, become control tokens.
constexpr const char* kMarkers[] = {"<|plamo:bos|>", "<|plamo:tag|>",   "<|plamo:msg|>", "<|plamo:key|>",
                                    "<|plamo:val|>", "<|plamo:index|>", "<|plamo:item|>"};
// U+FDD0 (a noncharacter) in UTF-8: the prompt builder puts it between the "<" and "|" of a
// marker that stands in the user's text, and it is removed again here.
constexpr const char kMarkerBreak[] = "\xEF\xB7\x90";

// Texts of the vocabulary's control and unknown tokens (kept for the loaded model), which some
// tokenizers (PLaMo's among them) still match in plain text, special-token parsing off or not.
const llama_vocab* g_specialsOf = nullptr;
std::vector<std::string> g_specials;

const std::vector<std::string>& specialTexts(const llama_vocab* vocab) {
    if (g_specialsOf != vocab) {
        g_specials.clear();
        const int32_t n = llama_vocab_n_tokens(vocab);
        for (llama_token t = 0; t < n; ++t) {
            if (!(llama_vocab_get_attr(vocab, t) & (LLAMA_TOKEN_ATTR_CONTROL | LLAMA_TOKEN_ATTR_UNKNOWN)))
                continue;
            const char* text = llama_vocab_get_text(vocab, t);
            if (text != nullptr && text[1] != '\0' && text[0] != '\0') g_specials.emplace_back(text);
        }
        g_specialsOf = vocab;
    }
    return g_specials;
}

// Tokenises text that must stay text: it is cut after the first character of every special
// token's text found in it, so that no piece holds that text whole, and each piece is tokenised
// with special-token parsing off.
bool tokenizePlain(const llama_vocab* vocab, const std::string& text, std::vector<llama_token>& out) {
    std::vector<size_t> cuts;
    for (const std::string& special : specialTexts(vocab)) {
        for (size_t at = text.find(special); at != std::string::npos; at = text.find(special, at + 1)) {
            size_t next = at + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
            cuts.push_back(next);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    size_t from = 0;
    for (size_t cut : cuts) {
        if (cut <= from) continue;
        if (!tokenizePiece(vocab, text.substr(from, cut - from), false, out)) return false;
        from = cut;
    }
    return tokenizePiece(vocab, text.substr(from), false, out);
}

// Tokenises a prompt without added tokens: the prompt format's control markers as control tokens,
// everything between them as plain text, so that nothing the user wrote (a typed marker, the text
// of any other special token) can become a control token and change the prompt's structure.
// Returns false when the tokenizer fails.
bool tokenize(const llama_vocab* vocab, const char* prompt, std::vector<llama_token>& out) {
    out.clear();
    const std::string text(prompt);
    std::string plain;
    auto flush = [&] {
        for (size_t at; (at = plain.find(kMarkerBreak)) != std::string::npos;) plain.erase(at, 3);
        const bool ok = tokenizePlain(vocab, plain, out);
        plain.clear();
        return ok;
    };
    for (size_t i = 0; i < text.size();) {
        const char* marker = nullptr;
        if (text.compare(i, 8, "<|plamo:") == 0) {
            for (const char* m : kMarkers) {
                if (text.compare(i, std::strlen(m), m) == 0) marker = m;
            }
        }
        if (marker == nullptr) {
            plain.push_back(text[i++]);
            continue;
        }
        if (!flush() || !tokenizePiece(vocab, marker, true, out)) return false;
        i += std::strlen(marker);
    }
    return flush();
}

// ---- feeding and the prompt cache ----
//
// Every prompt is fed to its own sequence in decodes whose boundaries depend only on its own tokens:
// one ends at the end of the constant opening (before the third <|plamo:tag|>: dataset and
// context), one at the start of the text (after the second-to-last <|plamo:msg|>), one at the end
// of the prompt, and none holds more than n_batch tokens. ggml's matrix paths depend on how many
// rows a decode holds, so a prompt's cells and logits come out the same bit for bit whether its
// head was computed now or was still there from an earlier request, as long as reuse ends at one of
// those boundaries and the earlier prompt was fed with the same boundaries up to it.
//
// The two inner cuts are moved back so that every decode before the last holds a multiple of four
// tokens: the repacked matrix kernels take a decode's rows in fours and compute each row left over
// on its own (one more pass over that decode's share of the weights). Aligned, the decodes of a
// first request leave over exactly the rows that one decode of the whole prompt leaves over.

// What one sequence's cells hold from the prompt it was last fed (its generated tokens follow).
struct Fed {
    std::vector<llama_token> tokens;
    std::vector<int32_t> bounds;  // ends of the decodes that fed `tokens`, ascending
};

// A saved head: the cells of a prompt's first tokens up to one of its bounds, kept in host memory.
struct Head {
    std::vector<llama_token> tokens;
    std::vector<int32_t> bounds;  // the last one is tokens.size()
    std::vector<uint8_t> cells;
};

// Bounds of the head store: entries and cells (a cell is one token of every layer's keys and
// values, tens of KiB on the translation model).
constexpr size_t kMaxHeads = 16;
// Rows the repacked matrix kernels take together (see above); nBatch is a multiple of it.
constexpr int32_t kRowGroup = 4;
constexpr size_t kMaxHeadCells = 1024;

int32_t g_cacheMode = LXC_CACHE_ON;
// Figures of the generation call running now (g_call) and of the last one that ended (g_last).
lxc_stats g_call{};
lxc_stats g_last{};
llama_token g_tagToken = LLAMA_TOKEN_NULL;
llama_token g_msgToken = LLAMA_TOKEN_NULL;
std::vector<Fed> g_fed;
std::list<Head> g_heads;  // most recently used first
size_t g_headCells = 0;

// Cancellation: every generation call gets a ticket; lxc_cancel marks the running one.
uint64_t g_lastTicket = 0;
std::atomic<uint64_t> g_running{0};
std::atomic<uint64_t> g_cancelled{0};

bool cancelled(uint64_t ticket) {
    return g_cancelled.load() == ticket;
}

bool runningCallCancelled() {
    const uint64_t ticket = g_running.load();
    return ticket != 0 && cancelled(ticket);
}

// llama.cpp's abort check, asked between graph nodes: stops a long prompt decode too.
bool abortRunning(void*) {
    return runningCallCancelled();
}

// Marks the call's ticket as running for its lifetime.
class Running {
public:
    Running() : m_ticket(++g_lastTicket) { g_running.store(m_ticket); }
    ~Running() { g_running.store(0); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    bool cancelled() const { return ::cancelled(m_ticket); }

private:
    uint64_t m_ticket;
};

void forgetCache() {
    g_fed.assign(LXC_MAX_PROMPTS, Fed{});
    g_heads.clear();
    g_headCells = 0;
}

// The token of a marker, or LLAMA_TOKEN_NULL when the vocabulary has no single token for it.
llama_token markerToken(const llama_vocab* vocab, const char* marker) {
    std::vector<llama_token> tokens;
    if (!tokenizePiece(vocab, marker, true, tokens) || tokens.size() != 1) return LLAMA_TOKEN_NULL;
    return tokens[0];
}

// Where the decodes feeding `prompt` end (see above), ascending; the last is the prompt's length.
std::vector<int32_t> feedBounds(const std::vector<llama_token>& prompt, int32_t nBatch) {
    const int32_t n = static_cast<int32_t>(prompt.size());
    std::vector<int32_t> cuts;
    int tags = 0;
    std::vector<int32_t> msgs;
    for (int32_t i = 0; i < n; ++i) {
        if (prompt[i] == g_tagToken && ++tags == 3) cuts.push_back(i);
        if (prompt[i] == g_msgToken) msgs.push_back(i);
    }
    if (msgs.size() >= 2) cuts.push_back(msgs[msgs.size() - 2] + 1);
    std::sort(cuts.begin(), cuts.end());
    std::vector<int32_t> bounds;
    int32_t from = 0;
    auto cutAt = [&](int32_t cut) {
        while (cut - from > nBatch) bounds.push_back(from += nBatch);
        bounds.push_back(cut);
        from = cut;
    };
    for (int32_t cut : cuts) {
        const int32_t aligned = from + (cut - from) / kRowGroup * kRowGroup;
        if (aligned > from && aligned < n) cutAt(aligned);
    }
    cutAt(n);
    return bounds;
}

// The longest head of `prompt` that `tokens` (fed with `fedBounds`) can give: a bound of both,
// short of the prompt's end, with the same bounds and tokens before it. 0 when none.
int32_t reusable(const std::vector<llama_token>& tokens, const std::vector<int32_t>& fedBounds,
                 const std::vector<llama_token>& prompt, const std::vector<int32_t>& bounds) {
    int32_t best = 0;
    for (size_t k = 0; k < bounds.size() && k < fedBounds.size(); ++k) {
        const int32_t c = bounds[k];
        if (c != fedBounds[k] || c >= static_cast<int32_t>(prompt.size()) ||
            c > static_cast<int32_t>(tokens.size()))
            break;
        if (!std::equal(prompt.begin() + best, prompt.begin() + c, tokens.begin() + best)) break;
        best = c;
    }
    return best;
}

void clearSequence(llama_seq_id seq) {
    llama_memory_seq_rm(llama_get_memory(g_context), seq, -1, -1);
    g_fed[static_cast<size_t>(seq)] = Fed{};
}

// Saves sequence `seq`, which holds exactly the head fed so far, unless that head is saved already;
// evicts the least recently used heads beyond the bounds.
void saveHead(llama_seq_id seq) {
    const Fed& fed = g_fed[static_cast<size_t>(seq)];
    for (auto it = g_heads.begin(); it != g_heads.end(); ++it) {
        if (it->tokens == fed.tokens && it->bounds == fed.bounds) {
            g_heads.splice(g_heads.begin(), g_heads, it);
            return;
        }
    }
    if (fed.tokens.size() > kMaxHeadCells) return;
    Head head{fed.tokens, fed.bounds, {}};
    head.cells.resize(llama_state_seq_get_size(g_context, seq));
    if (head.cells.empty()) return;
    const size_t got = llama_state_seq_get_data(g_context, head.cells.data(), head.cells.size(), seq);
    if (got == 0) return;
    head.cells.resize(got);
    g_headCells += head.tokens.size();
    g_heads.push_front(std::move(head));
    while (g_heads.size() > kMaxHeads || g_headCells > kMaxHeadCells) {
        g_headCells -= g_heads.back().tokens.size();
        g_heads.pop_back();
    }
}

// Prepares sequence `seq` for `prompt`: keeps or restores the longest reusable head (with the cache
// on) and drops everything after it. Returns the head's length, where feeding goes on.
int32_t reuseHead(llama_seq_id seq, const std::vector<llama_token>& prompt,
                  const std::vector<int32_t>& bounds) {
    llama_memory_t mem = llama_get_memory(g_context);
    Fed& fed = g_fed[static_cast<size_t>(seq)];
    if (g_cacheMode != LXC_CACHE_ON) {
        clearSequence(seq);
        return 0;
    }
    const int32_t own = reusable(fed.tokens, fed.bounds, prompt, bounds);
    auto saved = g_heads.end();
    int32_t fromSaved = 0;
    for (auto it = g_heads.begin(); it != g_heads.end(); ++it) {
        const int32_t c = reusable(it->tokens, it->bounds, prompt, bounds);
        if (c == static_cast<int32_t>(it->tokens.size()) && c > fromSaved) {
            fromSaved = c;
            saved = it;
        }
    }
    if (fromSaved > own) {
        clearSequence(seq);
        if (llama_state_seq_set_data(g_context, saved->cells.data(), saved->cells.size(), seq) == 0) {
            clearSequence(seq);
            return 0;
        }
        fed.tokens = saved->tokens;
        fed.bounds = saved->bounds;
        g_heads.splice(g_heads.begin(), g_heads, saved);
        return fromSaved;
    }
    // The sequence's own head, its later cells dropped; with every cell of the head still there
    // (nothing slid out of a window).
    if (own > 0 && llama_memory_seq_rm(mem, seq, own, -1) && llama_memory_seq_pos_min(mem, seq) == 0 &&
        llama_memory_seq_pos_max(mem, seq) == own - 1) {
        fed.tokens.resize(static_cast<size_t>(own));
        fed.bounds.resize(static_cast<size_t>(std::find(fed.bounds.begin(), fed.bounds.end(), own) -
                                              fed.bounds.begin() + 1));
        return own;
    }
    clearSequence(seq);
    return 0;
}

// Feeds `prompt` to sequence `seq` from position `from`, one decode per bound; the last decode
// gives the logits of the prompt's last token at row `row`. Heads at inner bounds are saved (with
// the cache on). False when a decode fails or is stopped; the sequence then holds nothing.
bool feed(Batch& batch, llama_seq_id seq, const std::vector<llama_token>& prompt,
          const std::vector<int32_t>& bounds, int32_t from, int32_t& row) {
    Fed& fed = g_fed[static_cast<size_t>(seq)];
    const int32_t n = static_cast<int32_t>(prompt.size());
    for (int32_t bound : bounds) {
        if (bound <= from) continue;
        batch.clear();
        for (int32_t k = from; k < bound; ++k) {
            const int32_t r = batch.add(prompt[static_cast<size_t>(k)], k, seq, k + 1 == n);
            if (k + 1 == n) row = r;
        }
        const int32_t status = llama_decode(g_context, batch.get());
        ++g_call.prompt_decodes;
        batch.clear();
        if (status != 0) {
            clearSequence(seq);
            return false;
        }
        fed.tokens.insert(fed.tokens.end(), prompt.begin() + from, prompt.begin() + bound);
        fed.bounds.push_back(bound);
        from = bound;
        if (bound < n && g_cacheMode == LXC_CACHE_ON) saveHead(seq);
    }
    return true;
}

// The decodes of earlier versions, kept as a baseline for comparisons: all memory cleared, then
// all prompts in order in chunks of up to n_batch tokens (a prompt may span two chunks).
bool feedWhole(Batch& batch, std::vector<Sequence>& seqs) {
    llama_memory_clear(llama_get_memory(g_context), true);
    g_fed.assign(LXC_MAX_PROMPTS, Fed{});
    const int32_t count = static_cast<int32_t>(seqs.size());
    for (int32_t i = 0; i < count; ++i) {
        Sequence& s = seqs[static_cast<size_t>(i)];
        for (size_t k = 0; k < s.prompt.size(); ++k) {
            const bool last = k + 1 == s.prompt.size();
            const int32_t row = batch.add(s.prompt[k], static_cast<llama_pos>(k), i, last);
            if (last) s.row = row;
            if (batch.full() || (last && i + 1 == count)) {
                ++g_call.prompt_decodes;
                if (llama_decode(g_context, batch.get()) != 0) return false;
                for (Sequence& t : seqs) {
                    if (t.row < 0) continue;
                    const float* logits = llama_get_logits_ith(g_context, t.row);
                    if (logits == nullptr) return false;
                    t.next = argmax(logits, llama_vocab_n_tokens(llama_model_get_vocab(g_model)));
                    t.row = -1;
                }
                batch.clear();
            }
        }
    }
    return true;
}

// Length of `text` without a trailing incomplete UTF-8 sequence.
size_t completeUtf8(const std::string& text) {
    size_t end = text.size();
    size_t back = 0;
    while (back < 4 && back < end && (static_cast<unsigned char>(text[end - 1 - back]) & 0xC0) == 0x80)
        ++back;
    if (back == end) return end;
    const unsigned char lead = static_cast<unsigned char>(text[end - 1 - back]);
    const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return need > back + 1 ? end - 1 - back : end;
}

enum class Outcome { Done, Stopped, Failed };

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Writes the milliseconds from its creation to its end into `ms`, however the scope is left.
class Timer {
public:
    explicit Timer(double& ms) : m_ms(ms), m_from(Clock::now()) {}
    ~Timer() { m_ms = msSince(m_from); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

private:
    double& m_ms;
    Clock::time_point m_from;
};

// The routine behind every generation function. Fills `results` with one text per prompt.
// `onText`, when given, hears each sequence's text after every step that made it grow. Called with
// g_lock held.
Outcome generate(const char* const* prompts, const int32_t* maxTokens, int32_t count, lxc_text_fn onText,
                 void* user, std::vector<std::string>& results) {
    if (g_model == nullptr || g_context == nullptr) return Outcome::Failed;
    Running running;
    const llama_vocab* vocab = llama_model_get_vocab(g_model);
    const int32_t n_vocab = llama_vocab_n_tokens(vocab);
    const int32_t nBatch = static_cast<int32_t>(llama_n_batch(g_context));

    const Clock::time_point started = Clock::now();
    g_call = lxc_stats{};
    // The figures of a call that fed its prompts, whether it ended or was stopped later.
    struct Publish {
        bool armed = false;
        ~Publish() {
            if (armed) g_last = g_call;
        }
    } publish;

    std::vector<Sequence> seqs(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        Sequence& s = seqs[static_cast<size_t>(i)];
        if (prompts[i] == nullptr || maxTokens[i] <= 0) return Outcome::Failed;
        if (!tokenize(vocab, prompts[i], s.prompt) || s.prompt.empty()) return Outcome::Failed;
        if (static_cast<int64_t>(s.prompt.size()) + maxTokens[i] > LXC_SEQ_BUDGET) return Outcome::Failed;
        s.maxTokens = maxTokens[i];
        s.nextPos = static_cast<llama_pos>(s.prompt.size());
        g_call.prompt_tokens += static_cast<int32_t>(s.prompt.size());
    }

    Batch batch(std::max<int32_t>(nBatch, 8));
    auto failed = [&running] { return running.cancelled() ? Outcome::Stopped : Outcome::Failed; };

    if (g_cacheMode == LXC_FEED_WHOLE) {
        if (!feedWhole(batch, seqs)) {
            forgetCache();
            return failed();
        }
    } else {
        for (int32_t i = 0; i < count; ++i) {
            Sequence& s = seqs[static_cast<size_t>(i)];
            const std::vector<int32_t> bounds = feedBounds(s.prompt, nBatch);
            const int32_t from = reuseHead(i, s.prompt, bounds);
            g_call.reused_tokens += from;
            if (running.cancelled()) return Outcome::Stopped;
            if (!feed(batch, i, s.prompt, bounds, from, s.row)) return failed();
            const float* logits = llama_get_logits_ith(g_context, s.row);
            if (logits == nullptr) return Outcome::Failed;
            s.next = argmax(logits, n_vocab);
            s.row = -1;
        }
    }

    g_call.prompt_ms = msSince(started);
    publish.armed = true;
    const Timer generateTimer(g_call.generate_ms);

    // Generation: every active prompt advances by one token per decode call.
    char piece[kPieceBuffer];
    for (;;) {
        if (running.cancelled()) return Outcome::Stopped;
        bool continues = false;  // some prompt of this step needs the logits of its token
        for (int32_t i = 0; i < count; ++i) {
            Sequence& s = seqs[static_cast<size_t>(i)];
            if (!s.active) continue;
            const llama_token t = s.next;
            if (llama_vocab_is_eog(vocab, t) || llama_vocab_is_control(vocab, t) ||
                s.emitted >= s.maxTokens) {
                s.active = false;
                continue;
            }
            const int32_t n = llama_token_to_piece(vocab, t, piece, kPieceBuffer, 0, false);
            if (n > 0) {
                s.text.append(piece, static_cast<size_t>(n));
                if (onText != nullptr) {
                    const std::string shown = s.text.substr(0, completeUtf8(s.text));
                    if (onText(user, i, shown.c_str()) != 0) return Outcome::Stopped;
                }
            }
            ++s.emitted;
            ++g_call.generated_tokens;
            if (s.emitted < s.maxTokens) continues = true;
            s.row = batch.add(t, s.nextPos++, i, true);
        }
        if (batch.size() == 0) break;
        // When every token of the step is the last its prompt may have, nothing would read the
        // step's logits: the decode is skipped (the generated tokens' cells are never reused).
        if (!continues) break;
        ++g_call.generate_decodes;
        if (llama_decode(g_context, batch.get()) != 0) {
            // The generated tokens of a stopped step may be half in the cells: drop them all, the
            // prompt heads of the sequences before them stay valid.
            for (int32_t i = 0; i < count; ++i) {
                Fed& fed = g_fed[static_cast<size_t>(i)];
                if (fed.tokens.empty() || !llama_memory_seq_rm(llama_get_memory(g_context), i,
                                                               static_cast<llama_pos>(fed.tokens.size()), -1))
                    clearSequence(i);
            }
            return failed();
        }
        for (Sequence& s : seqs) {
            if (s.row < 0) continue;
            const float* logits = llama_get_logits_ith(g_context, s.row);
            if (logits == nullptr) return Outcome::Failed;
            s.next = argmax(logits, n_vocab);
            s.row = -1;
        }
        batch.clear();
    }

    results.clear();
    for (Sequence& s : seqs) results.push_back(std::move(s.text));
    return Outcome::Done;
}

// Feeds the opening of `prompt` (every decode before its last) and saves its heads. Called with
// g_lock held.
bool warm(const char* prompt) {
    if (g_model == nullptr || g_context == nullptr || prompt == nullptr) return false;
    if (g_cacheMode != LXC_CACHE_ON) return true;
    Running running;
    std::vector<llama_token> tokens;
    if (!tokenize(llama_model_get_vocab(g_model), prompt, tokens) || tokens.empty()) return false;
    if (static_cast<int64_t>(tokens.size()) >= LXC_SEQ_BUDGET) return false;
    const int32_t nBatch = static_cast<int32_t>(llama_n_batch(g_context));
    std::vector<int32_t> bounds = feedBounds(tokens, nBatch);
    const llama_seq_id seq = 0;
    const int32_t from = reuseHead(seq, tokens, bounds);
    // Only the inner decodes: each saves the head it ends.
    bounds.pop_back();
    Batch batch(std::max<int32_t>(nBatch, 8));
    int32_t row = -1;
    return feed(batch, seq, tokens, bounds, from, row);
}

// A malloc copy of `text` with a terminating NUL, or null.
char* copyOut(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out == nullptr) return nullptr;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

}  // namespace

extern "C" {

LXC_API int32_t lxc_load(const char* model_path, int32_t n_threads, int32_t n_gpu_layers) {
    std::lock_guard<std::mutex> hold(g_lock);
    try {
        if (g_context != nullptr) return LXC_OK;
        if (model_path == nullptr) return LXC_ERR_MODEL;
        routeEngineLog();

        if (!g_backendsInitialised) {
            g_backendsInitialised = true;
            ggml_set_abort_callback(onGgmlAbort);
            loadBackends();
            writeDeviceReport(n_gpu_layers);
        }
        llama_backend_init();

        // Settings by this llama.cpp's llama_model_params fields:
        //   layers to offload          -> n_gpu_layers
        //   no offload device (0 only) -> devices = { NULL } (an empty, NULL-terminated list);
        //                                 otherwise devices stays NULL, meaning all available devices
        static ggml_backend_dev_t noDevices[1] = {nullptr};
        llama_model_params mp = llama_model_default_params();
        mp.n_gpu_layers = n_gpu_layers;
        if (n_gpu_layers == 0) mp.devices = noDevices;
        // Read the weights instead of mapping the file: most of them are repacked into the CPU
        // kernels' own layout on load, and with a mapping the file's pages of every repacked tensor
        // stayed resident beside the repacked copy (the weights twice in memory).
        mp.load_mode = LLAMA_LOAD_MODE_NONE;

        // llama.cpp asserts (ending the process) on hyper-parameters outside its limits: a file
        // that fails the check is never handed to it.
        if (!lexcore::modelFileProblem(utf8Path(model_path)).empty()) return LXC_ERR_MODEL;
        g_model = llama_model_load_from_file(model_path, mp);
        if (g_model == nullptr) return LXC_ERR_MODEL;

        // Settings by this llama.cpp's llama_context_params fields:
        //   context length 16384               -> n_ctx
        //   logical batch 2048                 -> n_batch
        //   8 sequences                        -> n_seq_max
        //   generation / batch threads         -> n_threads / n_threads_batch
        //   unified KV buffer off              -> kv_unified = false
        //   CPU only: KV/attention offload off -> offload_kqv = false
        //   CPU only: host-op offload off      -> op_offload = false
        llama_context_params cp = llama_context_default_params();
        cp.n_ctx = LXC_N_CTX;
        cp.n_batch = LXC_N_BATCH;
        cp.n_seq_max = LXC_MAX_PROMPTS;
        const int32_t threads = n_threads > 0 ? n_threads : lexcore::automaticThreads();
        cp.n_threads = threads;
        cp.n_threads_batch = threads;
        cp.kv_unified = false;
        if (n_gpu_layers == 0) {
            cp.offload_kqv = false;
            cp.op_offload = false;
        }

        g_context = llama_init_from_model(g_model, cp);
        if (g_context == nullptr) {
            llama_model_free(g_model);
            g_model = nullptr;
            return LXC_ERR_CONTEXT;
        }
        llama_set_abort_callback(g_context, abortRunning, nullptr);
        const llama_vocab* vocab = llama_model_get_vocab(g_model);
        g_tagToken = markerToken(vocab, "<|plamo:tag|>");
        g_msgToken = markerToken(vocab, "<|plamo:msg|>");
        forgetCache();
        return LXC_OK;
    } catch (...) {
        // Only our own bookkeeping can throw (allocation); llama.cpp's C functions do not.
        if (g_context == nullptr && g_model != nullptr) {
            llama_model_free(g_model);
            g_model = nullptr;
            return LXC_ERR_CONTEXT;
        }
        return g_context != nullptr ? LXC_OK : LXC_ERR_MODEL;
    }
}

LXC_API char* lxc_generate(const char* prompt, int32_t max_tokens) {
    std::lock_guard<std::mutex> hold(g_lock);
    try {
        std::vector<std::string> results;
        if (generate(&prompt, &max_tokens, 1, nullptr, nullptr, results) != Outcome::Done) return nullptr;
        return copyOut(results[0]);
    } catch (...) {
        return nullptr;
    }
}

LXC_API char* lxc_generate_stream(const char* const* prompts, const int32_t* max_tokens, int32_t count,
                                  lxc_text_fn on_text, void* user, int32_t* status) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (status != nullptr) *status = LXC_ERR_GENERATE;
    try {
        if (prompts == nullptr || max_tokens == nullptr || count < 1 || count > LXC_MAX_PROMPTS)
            return nullptr;
        std::vector<std::string> results;
        const Outcome outcome = generate(prompts, max_tokens, count, on_text, user, results);
        if (outcome == Outcome::Stopped && status != nullptr) *status = LXC_STOPPED;
        if (outcome != Outcome::Done) return nullptr;
        std::string joined;
        for (size_t i = 0; i < results.size(); ++i) {
            if (i > 0) joined += LXC_SEPARATOR;
            joined += results[i];
        }
        char* out = copyOut(joined);
        if (out != nullptr && status != nullptr) *status = LXC_OK;
        return out;
    } catch (...) {
        return nullptr;
    }
}

LXC_API char* lxc_generate_batch(const char* const* prompts, const int32_t* max_tokens, int32_t count) {
    return lxc_generate_stream(prompts, max_tokens, count, nullptr, nullptr, nullptr);
}

LXC_API void lxc_cancel(void) {
    const uint64_t ticket = g_running.load();
    if (ticket != 0) g_cancelled.store(ticket);
}

LXC_API int32_t lxc_warm(const char* prompt) {
    std::lock_guard<std::mutex> hold(g_lock);
    try {
        return warm(prompt) ? LXC_OK : LXC_ERR_GENERATE;
    } catch (...) {
        return LXC_ERR_GENERATE;
    }
}

LXC_API int32_t lxc_set_cache(int32_t mode) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (mode != LXC_CACHE_ON && mode != LXC_CACHE_OFF && mode != LXC_FEED_WHOLE) return LXC_ERR_ARGUMENT;
    g_cacheMode = mode;
    return LXC_OK;
}

LXC_API int32_t lxc_last_stats(lxc_stats* out) {
    if (out == nullptr) return LXC_ERR_ARGUMENT;
    std::lock_guard<std::mutex> hold(g_lock);
    *out = g_last;
    return LXC_OK;
}

LXC_API int32_t lxc_set_threads(int32_t n_threads) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_context == nullptr) return 0;
    const int32_t threads = n_threads > 0 ? n_threads : lexcore::automaticThreads();
    llama_set_n_threads(g_context, threads, threads);
    return threads;
}

LXC_API int32_t lxc_auto_threads(void) {
    try {
        return lexcore::automaticThreads();
    } catch (...) {
        return 1;
    }
}

LXC_API void lxc_unload(void) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_context != nullptr) llama_free(g_context);
    if (g_model != nullptr) llama_model_free(g_model);
    g_context = nullptr;
    g_model = nullptr;
    g_specialsOf = nullptr;
    forgetCache();
}

LXC_API void lxc_free(char* text) {
    std::free(text);
}

}  // extern "C"
