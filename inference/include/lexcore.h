#ifndef LEXCORE_H
#define LEXCORE_H

// lexcore: greedy text generation with one llama.cpp model per process.
//
// The library holds at most one loaded model and one inference context for the whole process.
// Every function below except lxc_free, lxc_cancel and lxc_auto_threads takes one process-wide
// lock for its whole duration, so calls from several threads never overlap: a second caller waits
// until the first returns.
//
// Prompt cache: every prompt is fed to its own sequence in decodes that end at points given by its
// own tokens only (before its third <|plamo:tag|> marker, the end of the prompt format's constant
// opening; after its second-to-last <|plamo:msg|> marker, the start of the text; each of these two
// moved back so that every decode before the last holds a multiple of four tokens; at its end; and
// never more than LXC_N_BATCH tokens in one). The library keeps the heads of recent prompts (what
// a prompt's first decodes computed, up to 16 heads and 1024 tokens, least recently used dropped
// first) and each sequence keeps the cells of its last prompt; a new prompt starts from the
// longest head that ends at one of its own points and was fed with the same points. The result of
// a prompt is therefore the same whatever was cached before it, and the same with the cache off.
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

// Status codes of the other functions.
#define LXC_STOPPED 1          // the caller stopped the generation (callback or lxc_cancel)
#define LXC_ERR_GENERATE (-3)  // not loaded, a bad argument, or a decode or allocation failure
#define LXC_ERR_ARGUMENT (-4)  // an argument outside its documented values

// Modes of lxc_set_cache.
#define LXC_CACHE_OFF 0  // the same decodes as with the cache, every head computed again
#define LXC_CACHE_ON 1   // the default: heads reused as described above
#define LXC_FEED_WHOLE \
    2  // earlier versions' feeding: all memory cleared, the prompts in one stream
       // of decodes of up to LXC_N_BATCH tokens; results differ from the modes
       // above at near-tied tokens; kept to measure against

// Loads the GGUF model at `model_path` (UTF-8) and creates the inference context, using
// `n_threads` CPU threads (0 or less: lxc_auto_threads()) and offloading `n_gpu_layers` layers (0 = CPU only,
// no GPU device used). Returns LXC_OK, LXC_ERR_MODEL or LXC_ERR_CONTEXT. When a model is loaded already,
// returns LXC_OK at once without looking at the arguments (call lxc_unload first to switch models). A failed
// load leaves the library unloaded.
// The first call with a path in a process also registers llama.cpp's backends and writes the
// device report "engine.log" (one line per backend device, then "n_gpu_layers N") under
// %LOCALAPPDATA%\Quillara; on Linux, when LOCALAPPDATA is unset or empty, under
// $XDG_STATE_HOME/Quillara (default ~/.local/state/Quillara). Later loads never rewrite it.
// Takes the lock.
LXC_API int32_t lxc_load(const char* model_path, int32_t n_threads, int32_t n_gpu_layers);

// The automatic thread count: the physical performance cores among the CPUs this process may run
// on (its affinity), leaving out efficiency cores on machines that have both, never more than
// those CPUs, and one fewer from six on (a core for the rest of the program); at least 1. The
// environment variable QUILLARA_THREADS, when it holds a number from 1 to 256, replaces that rule
// (for machines shared with other work). Takes no lock.
LXC_API int32_t lxc_auto_threads(void);

// Figures of a generation call (lxc_generate, lxc_generate_batch, lxc_generate_stream), for
// benchmarks and diagnostics.
typedef struct lxc_stats {
    int32_t prompt_tokens;     // tokens of the call's prompts
    int32_t reused_tokens;     // of them, taken from the prompt cache instead of computed
    int32_t prompt_decodes;    // decode calls that computed the rest
    int32_t generated_tokens;  // tokens generated, all prompts together
    int32_t generate_decodes;  // decode calls of the generation steps
    double prompt_ms;          // from the start of the call until every prompt had its first token
    double generate_ms;        // from there until the call ended
} lxc_stats;

// Copies into `out` the figures of the last generation call that got as far as its first tokens
// (one that was stopped afterwards counts; all zero before the first). Returns LXC_OK, or
// LXC_ERR_ARGUMENT when `out` is NULL. Takes the lock.
LXC_API int32_t lxc_last_stats(lxc_stats* out);

// Sets the threads of the loaded context (0 or less: lxc_auto_threads()). Returns the count now in
// use, or 0 when nothing is loaded. Takes the lock.
LXC_API int32_t lxc_set_threads(int32_t n_threads);

// Sets how prompts are fed (LXC_CACHE_ON, LXC_CACHE_OFF or LXC_FEED_WHOLE) for later calls.
// Returns LXC_OK or LXC_ERR_ARGUMENT. Saved heads are kept while the cache is off. Takes the lock.
LXC_API int32_t lxc_set_cache(int32_t mode);

// Computes the opening of `prompt` (every decode but its last) and saves its heads, so that the
// next prompt of that form starts warm; generates nothing. Does nothing with the cache off or in
// LXC_FEED_WHOLE mode. Returns LXC_OK, or LXC_ERR_GENERATE when not loaded, `prompt` is NULL or
// tokenises to nothing or to LXC_SEQ_BUDGET tokens or more, or a decode fails. Takes the lock.
LXC_API int32_t lxc_warm(const char* prompt);

// Generates greedily from `prompt` (UTF-8, already in the model's format: control markers such as
// <|plamo:bos|> are recognised as tokens) until an end-of-generation or control token or
// `max_tokens` tokens. Returns a new string with the generated text, possibly empty; it may end in
// an incomplete UTF-8 sequence when the token limit cut a character. Returns NULL when not loaded,
// when `prompt` is NULL, when `max_tokens` <= 0, when the prompt tokenises to nothing or its token
// count + `max_tokens` exceeds LXC_SEQ_BUDGET, when lxc_cancel stopped it, or on any decode or
// allocation failure.
// The caller owns the result and releases it with lxc_free. `prompt` is only read during the call.
// Takes the lock.
LXC_API char* lxc_generate(const char* prompt, int32_t max_tokens);

// Generates for `count` (1..LXC_MAX_PROMPTS) prompts at once, prompt i with limit max_tokens[i];
// the prompts advance together, one token each per step. A batch of one is lxc_generate. With
// more prompts, the results are deterministic for a given list of prompts and limits, in any
// cache mode and whatever ran before; but they are not always what each prompt gives alone:
// once several sequences share a step, ggml's matrix kernels may take a path for several rows
// whose rounding differs, so a text's result can change with its batch peers and when they stop.
// Returns a new string holding the `count` results in prompt order joined by single
// LXC_SEPARATOR bytes (none before the first or after the last; an empty result still keeps its
// separators), or NULL when not loaded, when `prompts` or `max_tokens` is NULL, when `count` is
// outside 1..LXC_MAX_PROMPTS, when any prompt fails the checks of lxc_generate, when lxc_cancel
// stopped it, or on any decode or allocation failure (partial results are discarded).
// The caller owns the result and releases it with lxc_free. The arrays stay owned by the caller
// and are only read during the call. Takes the lock.
LXC_API char* lxc_generate_batch(const char* const* prompts, const int32_t* max_tokens, int32_t count);

// Hears the text generated so far for prompt `index` (0-based) of a streaming call: called on the
// generating thread after each step that made that text grow, with the whole text so far (without a
// trailing incomplete UTF-8 sequence; valid only during the call). Returning nonzero stops the call.
// It runs with the lock held: it must not call lexcore functions other than lxc_cancel and lxc_free.
typedef int32_t (*lxc_text_fn)(void* user, int32_t index, const char* text);

// lxc_generate_batch with a listener: `on_text` (may be NULL) hears each prompt's text as it grows,
// `user` is passed to it. The finished results are those lxc_generate_batch gives for the same
// prompts. When `status` is not NULL it receives LXC_OK, LXC_STOPPED (stopped by the listener or by
// lxc_cancel; the result is NULL) or LXC_ERR_GENERATE (the result is NULL). Takes the lock.
LXC_API char* lxc_generate_stream(const char* const* prompts, const int32_t* max_tokens, int32_t count,
                                  lxc_text_fn on_text, void* user, int32_t* status);

// Stops the generation running now, if any, from any thread: it ends within one decode step (a
// prompt decode is interrupted too) and returns NULL (status LXC_STOPPED for lxc_generate_stream).
// A call that starts later is not affected. Takes no lock.
LXC_API void lxc_cancel(void);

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
