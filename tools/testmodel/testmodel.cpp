// quillara-testmodel: writes a synthetic GGUF of architecture `plamo3` with deterministic weights.
//
//   quillara-testmodel [--shape tiny|small|2b] [--seed N] -o <file.gguf>
//
// tiny (the default) is the model of the test suite: two layers, 64 wide, a vocabulary of the
// PLaMo 3 tokenizer type with the prompt format's control tokens, all 256 byte tokens and ordinary
// pieces (ASCII, Hangul, kana, kanji), weights in F32. 2b has the real model's shape (24 layers,
// hidden 2560, vocabulary 107 520) in F16, to be quantised for benchmarks. small is tiny at 256
// wide, the narrowest model whose matrices take K-quant blocks (256 values), to be quantised like
// the real model for tests of the quantised kernels.
//
// The weights are random, with two planted features that make generation well-behaved:
//  - hidden dimension 0 carries a positive constant through every layer (the post-norms of both
//    sublayers are zero there), and the output rows of control, byte and padding tokens weigh it
//    strongly negative, so greedy decoding only ever picks ordinary text pieces;
//  - hidden dimension 1 is non-zero only at the pieces that end a text ("∎" and the sentence ends
//    . ! ? 。 ！ ？), and the end-of-sequence row weighs it strongly positive, so the token after
//    one of them is always end-of-generation. A prompt ending in "∎" therefore generates nothing;
//    otherwise generation stops where the model picks "." or "。" (their output rows get a small
//    bonus in the tiny model), typically after a few dozen bytes.

#include <ggml.h>
#include <gguf.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Shape {
    const char* name;  // general.name of the file
    uint32_t n_layer, n_embd, n_head, n_head_kv, head_dim, n_ff, n_vocab, n_ctx_train;
    uint32_t sliding_window, swa_pattern;
    ggml_type matrix_type;
    float stop_bonus;  // weight of dimension 0 in the output rows of "。" and "."
};

// clang-format off
//                    name                      layers  embd heads kv  head   ff  vocab    ctx  swa pattern matrices   stop bonus
constexpr Shape kTiny{"plamo3 synthetic tiny",   2,    64,   4,  2,  16,   128,     0, 16384, 2048, 8, GGML_TYPE_F32, 1.8f};
constexpr Shape kSmall{"plamo3 synthetic small", 2,   256,   4,  2,  64,   512,     0, 16384, 2048, 8, GGML_TYPE_F32, 1.8f};
constexpr Shape kWide{"plamo3 synthetic wide",   2,  2560,   8,  2, 128,  2048,     0, 16384, 2048, 8, GGML_TYPE_F32, 1.8f};
constexpr Shape k2b{"plamo3 synthetic 2b",      24,  2560,  24,  4, 128, 10240, 107520, 16384, 2048, 8, GGML_TYPE_F16, 0.0f};
// clang-format on

// Token types as llama.cpp reads them (llama_token_type / gguf TokenType).
enum TokenType : int32_t { kNormal = 1, kUnknown = 2, kControl = 3, kUnused = 5, kByte = 6 };

// Weight scales, tuned on the tiny model so that outputs differ from prompt to prompt and most
// stop on their own after a few dozen bytes: a strong own-token signal (embedding), moderate
// context (post-norms), sharp attention (q/k norms).
constexpr float kEmbeddingScale = 1.5f;
constexpr float kPostNormScale = 0.5f;
constexpr float kQkNorm = 3.0f;
constexpr float kOutputScale = 0.5f;

constexpr const char* kStopPiece = "\xE2\x88\x8E";  // ∎

struct Vocab {
    std::vector<std::string> text;
    std::vector<float> score;
    std::vector<int32_t> type;
    std::set<std::string> seen;
    std::set<int32_t> endsText;  // pieces after which end-of-sequence always follows
    std::set<int32_t> enders;    // the sentence ends among them, which the model likes to pick

    int32_t add(const std::string& t, TokenType ty, float s) {
        if (!seen.insert(t).second) return -1;
        text.push_back(t);
        score.push_back(s);
        type.push_back(ty);
        return static_cast<int32_t>(text.size() - 1);
    }
};

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Ids 0..9 follow the real vocabulary's layout (unk, bos, eos, pad first); the byte tokens come
// next, then ordinary pieces. Longer pieces score higher, so the tokenizer prefers them.
Vocab buildVocab(uint32_t n_vocab) {
    Vocab v;
    v.add("<|plamo:unk|>", kUnknown, 0.0f);
    for (const char* t : {"<|plamo:bos|>", "<|plamo:eos|>", "<|plamo:pad|>", "<|plamo:tag|>", "<|plamo:msg|>",
                          "<|plamo:key|>", "<|plamo:val|>", "<|plamo:index|>", "<|plamo:item|>"}) {
        v.add(t, kControl, 0.0f);
    }
    for (int b = 0; b < 256; ++b) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "<0x%02X>", b);
        v.add(hex, kByte, 0.0f);
    }
    auto piece = [&](const std::string& t) {
        std::size_t cps = 0;
        for (unsigned char c : t) cps += (c & 0xC0) != 0x80;
        v.add(t, kNormal, -10.0f + static_cast<float>(cps));
    };
    for (const char* t :
         {kStopPiece, ".", "!", "?", "\xE3\x80\x82", "\xEF\xBC\x81", "\xEF\xBC\x9F"}) {  // ∎ . ! ? 。！？
        v.endsText.insert(static_cast<int32_t>(v.text.size()));
        if (t[0] == '.' || std::string_view(t) == "\xE3\x80\x82")
            v.enders.insert(static_cast<int32_t>(v.text.size()));
        piece(t);
    }
    for (uint32_t c = 0x20; c < 0x7F; ++c) piece(std::string(1, static_cast<char>(c)));
    piece("\n");
    for (const char* w :
         {"the",    "and",     "you",         "that",    "was",     "for",     "are",    "with",  "his",
          "they",   "this",    "have",        "from",    "one",     "had",     "word",   "but",   "not",
          "what",   "all",     "were",        "when",    "your",    "can",     "said",   "there", "use",
          "each",   "which",   "she",         "how",     "their",   "will",    "other",  "about", "out",
          "many",   "then",    "them",        "these",   "some",    "would",   "make",   "like",  "time",
          "look",   "more",    "hello",       "thank",   "good",    "morning", "friend", "lang",  "input",
          "output", "dataset", "translation", "context", "glossary"}) {
        piece(w);
        piece(std::string(" ") + w);
    }
    // Hangul: the 19 initials with a few common vowels and finals, plus common words.
    for (uint32_t ini = 0; ini < 19; ++ini) {
        for (uint32_t med : {0u, 4u, 8u, 13u, 18u, 20u}) {
            for (uint32_t fin : {0u, 4u, 8u}) {
                std::string s;
                appendUtf8(s, 0xAC00 + (ini * 21 + med) * 28 + fin);
                piece(s);
            }
        }
    }
    for (const char* w :
         {"안녕",   "하세요", "감사", "합니다", "입니다", "있습니다", "없습니다", "그리고", "하지만",
          "사람",   "오늘",   "내일", "친구",   "한국어", "일본어",   "번역",     "고마워", "좋아요",
          "습니다", "세요",   "에서", "으로",   "에게",   "는데",     "지만"}) {
        piece(w);
    }
    // Kana: every hiragana and katakana letter, plus common words.
    for (uint32_t c = 0x3041; c <= 0x3096; ++c) {
        std::string s;
        appendUtf8(s, c);
        piece(s);
    }
    for (uint32_t c = 0x30A1; c <= 0x30FA; ++c) {
        std::string s;
        appendUtf8(s, c);
        piece(s);
    }
    for (const char* w :
         {"こんにちは", "ありがとう", "ございます", "です", "ます", "でした", "ません", "します",   "して",
          "から",       "まで",       "ください",   "これ", "それ", "あれ",   "わたし", "チョルス", "テスト",
          "ー",         "。",         "、",         "！",   "？",   "「",     "」",     "・",       "　"}) {
        piece(w);
    }
    // A few common kanji and compounds.
    for (const char* w :
         {"日",     "本",   "人",   "語",   "国",   "年",   "月",   "時",   "分",   "今",     "明",
          "大",     "小",   "中",   "上",   "下",   "山",   "川",   "田",   "木",   "水",     "火",
          "金",     "土",   "学",   "生",   "先",   "私",   "会",   "社",   "電",   "車",     "気",
          "天",     "友",   "達",   "言",   "話",   "読",   "書",   "見",   "行",   "来",     "食",
          "飲",     "買",   "売",   "新",   "古",   "長",   "高",   "安",   "日本", "日本語", "韓国",
          "韓国語", "翻訳", "今日", "明日", "先生", "学生", "友達", "会社", "電車", "天気"}) {
        piece(w);
    }
    // Pad to the requested size the way converted files do: unused tokens that never tokenise.
    for (uint32_t i = 1; v.text.size() < n_vocab; ++i) {
        v.add("[PAD" + std::to_string(i) + "]", kUnused, -1000.0f);
    }
    return v;
}

// splitmix64: a fixed, portable generator, so every machine writes the same weights.
struct Random {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [-1, 1).
    float uniform() { return static_cast<float>(static_cast<double>(next() >> 11) * 0x1.0p-52 - 1.0); }
};

uint64_t hashName(std::string_view s, uint64_t seed) {
    uint64_t h = 1469598103934665603ull ^ seed;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// How one tensor's values are made, row by row (a row is ne[0] values).
enum class Fill { Matrix, Ones, QkNorm, PostNorm, Embedding, Output };

struct TensorPlan {
    std::string name;
    int64_t ne0, ne1;  // ne1 == 1 for vectors
    Fill fill;
    ggml_tensor* tensor = nullptr;
};

class Writer {
public:
    Writer(const Shape& shape, const Vocab& vocab, uint64_t seed)
        : m_shape(shape), m_vocab(vocab), m_seed(seed) {}

    bool write(const char* path) {
        gguf_context* g = gguf_init_empty();
        setMetadata(g);
        planTensors();
        ggml_init_params ip{ggml_tensor_overhead() * (m_plan.size() + 1), nullptr, true};
        ggml_context* ctx = ggml_init(ip);
        for (auto& t : m_plan) {
            const ggml_type type = t.ne1 == 1 ? GGML_TYPE_F32 : m_shape.matrix_type;
            t.tensor = t.ne1 == 1 ? ggml_new_tensor_1d(ctx, type, t.ne0)
                                  : ggml_new_tensor_2d(ctx, type, t.ne0, t.ne1);
            ggml_set_name(t.tensor, t.name.c_str());
            gguf_add_tensor(g, t.tensor);
        }

        FILE* f = std::fopen(path, "wb");
        bool ok = f != nullptr;
        if (ok) {
            std::vector<uint8_t> meta(gguf_get_meta_size(g));
            gguf_get_meta_data(g, meta.data());
            ok = std::fwrite(meta.data(), 1, meta.size(), f) == meta.size();
            for (std::size_t i = 0; ok && i < m_plan.size(); ++i) {
                const long at =
                    static_cast<long>(meta.size() + gguf_get_tensor_offset(g, static_cast<int64_t>(i)));
                ok = padTo(f, at) && writeTensor(f, m_plan[i]);
            }
            ok = std::fclose(f) == 0 && ok;
        }
        ggml_free(ctx);
        gguf_free(g);
        return ok;
    }

private:
    void setMetadata(gguf_context* g) const {
        const Shape& s = m_shape;
        gguf_set_val_str(g, "general.architecture", "plamo3");
        gguf_set_val_str(g, "general.name", s.name);
        gguf_set_val_u32(g, "general.file_type", s.matrix_type == GGML_TYPE_F16 ? 1 : 0);
        gguf_set_val_u32(g, "plamo3.vocab_size", static_cast<uint32_t>(m_vocab.text.size()));
        gguf_set_val_u32(g, "plamo3.context_length", s.n_ctx_train);
        gguf_set_val_u32(g, "plamo3.embedding_length", s.n_embd);
        gguf_set_val_u32(g, "plamo3.block_count", s.n_layer);
        gguf_set_val_u32(g, "plamo3.feed_forward_length", s.n_ff);
        gguf_set_val_u32(g, "plamo3.attention.head_count", s.n_head);
        gguf_set_val_u32(g, "plamo3.attention.head_count_kv", s.n_head_kv);
        gguf_set_val_u32(g, "plamo3.attention.key_length", s.head_dim);
        gguf_set_val_u32(g, "plamo3.attention.value_length", s.head_dim);
        gguf_set_val_f32(g, "plamo3.attention.layer_norm_rms_epsilon", 1e-6f);
        gguf_set_val_f32(g, "plamo3.rope.freq_base", 1000000.0f);
        gguf_set_val_u32(g, "plamo3.attention.sliding_window", s.sliding_window);
        gguf_set_val_u32(g, "plamo3.attention.sliding_window_pattern", s.swa_pattern);
        gguf_set_val_f32(g, "plamo3.rope.freq_base_swa", 10000.0f);

        std::vector<const char*> texts;
        for (const auto& t : m_vocab.text) texts.push_back(t.c_str());
        gguf_set_val_str(g, "tokenizer.ggml.model", "plamo3");
        gguf_set_val_str(g, "tokenizer.ggml.pre", "default");
        gguf_set_arr_str(g, "tokenizer.ggml.tokens", texts.data(), texts.size());
        gguf_set_arr_data(g, "tokenizer.ggml.scores", GGUF_TYPE_FLOAT32, m_vocab.score.data(),
                          m_vocab.score.size());
        gguf_set_arr_data(g, "tokenizer.ggml.token_type", GGUF_TYPE_INT32, m_vocab.type.data(),
                          m_vocab.type.size());
        gguf_set_val_u32(g, "tokenizer.ggml.unknown_token_id", 0);
        gguf_set_val_u32(g, "tokenizer.ggml.bos_token_id", 1);
        gguf_set_val_u32(g, "tokenizer.ggml.eos_token_id", 2);
        gguf_set_val_u32(g, "tokenizer.ggml.padding_token_id", 3);
        gguf_set_val_u32(g, "tokenizer.ggml.eot_token_id", 4);  // <|plamo:tag|>, as in converted files
        gguf_set_val_bool(g, "tokenizer.ggml.add_bos_token", false);
        gguf_set_val_bool(g, "tokenizer.ggml.add_space_prefix", false);
    }

    void planTensors() {
        const Shape& s = m_shape;
        const int64_t n_vocab = static_cast<int64_t>(m_vocab.text.size());
        const int64_t q = int64_t{s.n_head} * s.head_dim, kv = int64_t{s.n_head_kv} * s.head_dim;
        m_plan.push_back({"token_embd.weight", s.n_embd, n_vocab, Fill::Embedding});
        m_plan.push_back({"output_norm.weight", s.n_embd, 1, Fill::Ones});
        m_plan.push_back({"output.weight", s.n_embd, n_vocab, Fill::Output});
        for (uint32_t i = 0; i < s.n_layer; ++i) {
            const std::string b = "blk." + std::to_string(i) + ".";
            m_plan.push_back({b + "attn_norm.weight", s.n_embd, 1, Fill::Ones});
            m_plan.push_back({b + "attn_qkv.weight", s.n_embd, q + 2 * kv, Fill::Matrix});
            m_plan.push_back({b + "attn_q_norm.weight", s.head_dim, 1, Fill::QkNorm});
            m_plan.push_back({b + "attn_k_norm.weight", s.head_dim, 1, Fill::QkNorm});
            m_plan.push_back({b + "attn_output.weight", q, s.n_embd, Fill::Matrix});
            // llama.cpp names the two post-norms without a ".weight" suffix for this architecture.
            m_plan.push_back({b + "post_attention_norm", s.n_embd, 1, Fill::PostNorm});
            m_plan.push_back({b + "ffn_norm.weight", s.n_embd, 1, Fill::Ones});
            m_plan.push_back({b + "ffn_up.weight", s.n_embd, 2 * int64_t{s.n_ff}, Fill::Matrix});
            m_plan.push_back({b + "ffn_down.weight", s.n_ff, s.n_embd, Fill::Matrix});
            m_plan.push_back({b + "post_ffw_norm", s.n_embd, 1, Fill::PostNorm});
        }
    }

    // Fills one row of `t` (row index r) with its values.
    void fillRow(const TensorPlan& t, int64_t r, Random& rnd, float* row) const {
        const int64_t n = t.ne0;
        switch (t.fill) {
            case Fill::Ones:
                for (int64_t i = 0; i < n; ++i) row[i] = 1.0f;
                break;
            case Fill::QkNorm:
                for (int64_t i = 0; i < n; ++i) row[i] = kQkNorm;
                break;
            case Fill::PostNorm:
                for (int64_t i = 0; i < n; ++i)
                    row[i] = i < 2 ? 0.0f : kPostNormScale * (1.0f + 0.3f * rnd.uniform());
                break;
            case Fill::Matrix: {
                const float scale = 1.7f / std::sqrt(static_cast<float>(n));
                for (int64_t i = 0; i < n; ++i) row[i] = scale * rnd.uniform();
                break;
            }
            case Fill::Embedding:
                for (int64_t i = 0; i < n; ++i) row[i] = kEmbeddingScale * rnd.uniform();
                row[0] = 3.0f;
                row[1] = m_vocab.endsText.count(static_cast<int32_t>(r)) ? 3.0f : 0.0f;
                break;
            case Fill::Output: {
                for (int64_t i = 0; i < n; ++i) row[i] = kOutputScale * rnd.uniform();
                const int32_t type = m_vocab.type[static_cast<std::size_t>(r)];
                row[0] = type == kNormal ? 0.0f : -8.0f;
                row[1] = r == 2 ? 20.0f : 0.0f;  // end-of-sequence follows the pieces that end a text
                if (m_vocab.enders.count(static_cast<int32_t>(r))) row[0] = m_shape.stop_bonus;
                break;
            }
        }
    }

    bool writeTensor(FILE* f, const TensorPlan& t) const {
        Random rnd{hashName(t.name, m_seed)};
        std::vector<float> row(static_cast<std::size_t>(t.ne0));
        std::vector<ggml_fp16_t> half(row.size());
        const bool f16 = t.tensor->type == GGML_TYPE_F16;
        for (int64_t r = 0; r < t.ne1; ++r) {
            fillRow(t, r, rnd, row.data());
            if (f16) {
                ggml_fp32_to_fp16_row(row.data(), half.data(), t.ne0);
                if (std::fwrite(half.data(), sizeof(ggml_fp16_t), half.size(), f) != half.size())
                    return false;
            } else if (std::fwrite(row.data(), sizeof(float), row.size(), f) != row.size()) {
                return false;
            }
        }
        return true;
    }

    static bool padTo(FILE* f, long at) {
        long pos = std::ftell(f);
        while (pos < at) {
            if (std::fputc(0, f) == EOF) return false;
            ++pos;
        }
        return pos == at;
    }

    const Shape& m_shape;
    const Vocab& m_vocab;
    uint64_t m_seed;
    std::vector<TensorPlan> m_plan;
};

int usage() {
    std::fprintf(stderr, "usage: quillara-testmodel [--shape tiny|small|2b] [--seed N] -o <file.gguf>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const Shape* shape = &kTiny;
    uint64_t seed = 20240601;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--shape" && i + 1 < argc) {
            const std::string_view s = argv[++i];
            if (s == "tiny") {
                shape = &kTiny;
            } else if (s == "small") {
                shape = &kSmall;
            } else if (s == "wide") {
                shape = &kWide;
            } else if (s == "2b") {
                shape = &k2b;
            } else {
                return usage();
            }
        } else if (a == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "-o" && i + 1 < argc) {
            out = argv[++i];
        } else {
            return usage();
        }
    }
    if (out == nullptr) return usage();

    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(out).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);

    const Vocab vocab = buildVocab(shape->n_vocab);
    Writer writer(*shape, vocab, seed);
    if (!writer.write(out)) {
        std::fprintf(stderr, "quillara-testmodel: cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %zu tokens\n", out, vocab.text.size());
    return 0;
}
