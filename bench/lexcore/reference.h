#pragma once
// The reference for lexcore's batch throughput: the same greedy batch driven directly through
// llama.cpp's batch API, with the same context settings and nothing else.

#include <llama.h>

#include <string>
#include <vector>

struct ReferenceRun {
    double seconds = 0;  // wall time of the batch (prompt feeding and generation)
    int generated = 0;   // tokens generated over all sequences
    bool ok = false;
};

class ReferenceDriver {
public:
    ReferenceDriver(const std::string& modelPath, int threads);
    ~ReferenceDriver();
    ReferenceDriver(const ReferenceDriver&) = delete;
    ReferenceDriver& operator=(const ReferenceDriver&) = delete;

    bool ok() const { return m_context != nullptr; }
    const llama_vocab* vocab() const { return llama_model_get_vocab(m_model); }
    std::vector<llama_token> tokenize(const std::string& text) const;

    // Feeds every prompt (sequence i = prompt i) and generates up to nGen tokens each, all
    // sequences advancing together, greedy arg-max over the logits.
    ReferenceRun run(const std::vector<std::vector<llama_token>>& prompts, int nGen);

private:
    llama_model* m_model = nullptr;
    llama_context* m_context = nullptr;
};
