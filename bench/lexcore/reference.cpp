/*
 * Greedy generation for several prompts at once, straight on llama.cpp. The constructor loads the
 * model and its context, tokenize makes the ids that run takes, and both need a driver whose ok()
 * is true. Within run, the logits of one decode choose each sequence's next token, and the
 * following batch feeds it back, until no sequence is active.
 */
#include "bench/lexcore/reference.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// llama_batch_init / llama_decode are marked deprecated in this llama.cpp; lexcore uses them too,
// so the reference measures the same path.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// The strict comparison keeps the lowest id on a tie.
llama_token argmax(const float* logits, int n) {
    llama_token best = 0;
    float value = -INFINITY;
    for (int i = 0; i < n; ++i) {
        if (logits[i] > value) {
            value = logits[i];
            best = i;
        }
    }
    return best;
}

// Does no bounds check: the caller must decode before n_tokens passes the capacity given to
// llama_batch_init.
void add(llama_batch& b, llama_token t, llama_pos pos, llama_seq_id seq, bool logits) {
    const int i = b.n_tokens++;
    b.token[i] = t;
    b.pos[i] = pos;
    b.n_seq_id[i] = 1;
    b.seq_id[i][0] = seq;
    b.logits[i] = logits;
}

}  // namespace

ReferenceDriver::ReferenceDriver(const std::string& modelPath, int threads) {
    // A device list holding just its null terminator, so the model is offered no GPU.
    static ggml_backend_dev_t noDevices[1] = {nullptr};
    llama_backend_init();
    llama_model_params mp = llama_model_default_params();
    mp.n_gpu_layers = 0;
    mp.devices = noDevices;
    m_model = llama_model_load_from_file(modelPath.c_str(), mp);
    if (m_model == nullptr) return;
    llama_context_params cp = llama_context_default_params();
    // With kv_unified off, the 8 sequences split this evenly: 16384 / 8 = 2048 positions each for
    // prompt and new tokens.
    cp.n_ctx = 16384;
    cp.n_batch = 2048;
    cp.n_seq_max = 8;
    cp.n_threads = threads;
    cp.n_threads_batch = threads;
    cp.kv_unified = false;
    cp.offload_kqv = false;
    cp.op_offload = false;
    m_context = llama_init_from_model(m_model, cp);
}

ReferenceDriver::~ReferenceDriver() {
    if (m_context) llama_free(m_context);
    if (m_model) llama_model_free(m_model);
}

std::vector<llama_token> ReferenceDriver::tokenize(const std::string& text) const {
    std::vector<llama_token> out(text.size() + 8);
    // No BOS is added, and special tokens written in the text are parsed as such. A negative
    // result becomes an empty vector.
    int n = llama_tokenize(vocab(), text.c_str(), static_cast<int>(text.size()), out.data(),
                           static_cast<int>(out.size()), false, true);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

ReferenceRun ReferenceDriver::run(const std::vector<std::vector<llama_token>>& prompts, int nGen) {
    ReferenceRun result;
    const int nVocab = llama_vocab_n_tokens(vocab());
    const int n = static_cast<int>(prompts.size());
    const auto start = std::chrono::steady_clock::now();

    llama_memory_clear(llama_get_memory(m_context), true);
    const int capacity = std::max<int>(static_cast<int>(llama_n_batch(m_context)), 8);
    llama_batch batch = llama_batch_init(capacity, 0, 1);
    std::vector<llama_pos> pos(n, 0);
    // row[i] is the batch index whose logits choose sequence i's next token, or -1 if this batch
    // has none.
    std::vector<int> row(n, -1), emitted(n, 0);
    std::vector<llama_token> next(n, 0);
    std::vector<bool> active(n, true);

    auto decode = [&]() {
        if (llama_decode(m_context, batch) != 0) return false;
        for (int i = 0; i < n; ++i) {
            if (row[i] >= 0) next[i] = argmax(llama_get_logits_ith(m_context, row[i]), nVocab);
            row[i] = -1;
        }
        batch.n_tokens = 0;
        return true;
    };

    bool ok = true;
    for (int i = 0; ok && i < n; ++i) {
        for (size_t k = 0; ok && k < prompts[i].size(); ++k) {
            const bool last = k + 1 == prompts[i].size();
            // Taken before add, which advances n_tokens.
            if (last) row[i] = batch.n_tokens;
            add(batch, prompts[i][k], pos[i]++, i, last);
            if (batch.n_tokens == capacity || (last && i + 1 == n)) ok = decode();
        }
    }
    while (ok) {
        for (int i = 0; i < n; ++i) {
            if (!active[i]) continue;
            // With nGen 40, the 40th token is still decoded; the choice that follows it is dropped
            // here, uncounted.
            if (llama_vocab_is_eog(vocab(), next[i]) || llama_vocab_is_control(vocab(), next[i]) ||
                emitted[i] >= nGen) {
                active[i] = false;
                continue;
            }
            ++emitted[i];
            row[i] = batch.n_tokens;
            add(batch, next[i], pos[i]++, i, true);
        }
        if (batch.n_tokens == 0) break;
        ok = decode();
    }
    llama_batch_free(batch);

    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int e : emitted) result.generated += e;
    result.ok = ok;
    return result;
}
