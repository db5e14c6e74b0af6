#ifndef LEXCORE_H
#define LEXCORE_H

// lexcore: greedy text generation with one llama.cpp model per process.
//
// The library holds at most one loaded model and one inference context for the whole process.
// Every function below except lxc_free takes one process-wide lock for its whole duration, so
// calls from several threads never overlap: a second caller waits until the first returns.
// Failures are reported by status codes and null results only; no function throws or prints an
// error text. All strings are NUL-terminated UTF-8.

#include <stdint.h>

#if defined(_WIN32)
#ifdef LXC_BUILD
#define LXC_API __declspec(dllexport)
#else
#define LXC_API __declspec(dllimport)
#endif
#else
#define LXC_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Limits shared by the functions below.
#define LXC_N_CTX 16384       // context length, shared by all sequences
#define LXC_N_BATCH 2048      // most prompt tokens submitted to one decode call
#define LXC_MAX_PROMPTS 8     // most prompts in one lxc_generate_batch call
#define LXC_SEQ_BUDGET 2048   // prompt tokens + max_tokens must not exceed this, per prompt
#define LXC_SEPARATOR '\x1e'  // between the results of lxc_generate_batch

// Status codes of lxc_load.
#define LXC_OK 0              // loaded (also when a model was loaded already)
#define LXC_ERR_MODEL (-1)    // no path given, or the file is missing or not a usable model
#define LXC_ERR_CONTEXT (-2)  // the model loaded but no context could be created; model freed

// Loads the GGUF model at `model_path` (UTF-8) and creates the inference context, using
// `n_threads` CPU threads and offloading `n_gpu_layers` layers (0 = CPU only, no GPU device used).
// Returns LXC_OK, LXC_ERR_MODEL or LXC_ERR_CONTEXT. When a model is loaded already, returns LXC_OK
// at once without looking at the arguments (call lxc_unload first to switch models). A failed
// load leaves the library unloaded.
// The first call with a path in a process also registers llama.cpp's backends and writes the
// device report "engine.log" (one line per backend device, then "n_gpu_layers N") under
// %LOCALAPPDATA%\Quillara; on Linux, when LOCALAPPDATA is unset or empty, under
// $XDG_STATE_HOME/Quillara (default ~/.local/state/Quillara). Later loads never rewrite it.
// Takes the lock.
LXC_API int32_t lxc_load(const char* model_path, int32_t n_threads, int32_t n_gpu_layers);

// Generates greedily from `prompt` (UTF-8, already in the model's format: control markers such as
// <|plamo:bos|> are recognised as tokens) until an end-of-generation or control token or
// `max_tokens` tokens. Returns a new string with the generated text, possibly empty; it may end in
// an incomplete UTF-8 sequence when the token limit cut a character. Returns NULL when not loaded,
// when `prompt` is NULL, when `max_tokens` <= 0, when the prompt tokenises to nothing or its token
// count + `max_tokens` exceeds LXC_SEQ_BUDGET, or on any decode or allocation failure.
// The caller owns the result and releases it with lxc_free. `prompt` is only read during the call.
// Takes the lock.
LXC_API char* lxc_generate(const char* prompt, int32_t max_tokens);

// Generates for `count` (1..LXC_MAX_PROMPTS) prompts at once, prompt i with limit max_tokens[i],
// each exactly as lxc_generate would (the prompts advance together, one token each per step).
// Returns a new string holding the `count` results in prompt order joined by single
// LXC_SEPARATOR bytes (none before the first or after the last; an empty result still keeps its
// separators), or NULL when not loaded, when `prompts` or `max_tokens` is NULL, when `count` is
// outside 1..LXC_MAX_PROMPTS, when any prompt fails the checks of lxc_generate, or on any decode or
// allocation failure (partial results are discarded).
// The caller owns the result and releases it with lxc_free. The arrays stay owned by the caller
// and are only read during the call. Takes the lock.
LXC_API char* lxc_generate_batch(const char* const* prompts, const int32_t* max_tokens, int32_t count);

// Frees the context and the model; does nothing when not loaded. A generation holding the lock
// finishes first. Backend registration and the device report are kept. Takes the lock.
LXC_API void lxc_unload(void);

// Releases a string returned by lxc_generate or lxc_generate_batch with the library's own heap.
// NULL is allowed. Takes no lock; may be called at any time from any thread.
LXC_API void lxc_free(char* text);

#ifdef __cplusplus
}
#endif

#endif  // LEXCORE_H
