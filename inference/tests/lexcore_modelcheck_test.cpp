// The model file check against crafted copies of the synthetic test model: each hyper-parameter
// that once made llama.cpp assert (ending the process) is refused with a message naming it, and the
// library answers -1 instead of crashing. The unchanged models pass and load.
#include <ggml.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "inference/include/lexcore.h"
#include "inference/modelcheck.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string and raises nothing, so callers have to
// judge the content they get.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Offset just past the GGUF string `name` (its 8-byte length followed by its bytes).
std::size_t after(const std::string& g, const std::string& name) {
    // GGUF stores a string's length low byte first, so "plamo3.block_count" (18 characters) is
    // searched as byte 0x12, seven zero bytes, then the name. The length keeps
    // "plamo3.attention.head_count" from matching inside "plamo3.attention.head_count_kv".
    std::string needle(8, '\0');
    for (int i = 0; i < 8; ++i) needle[i] = char((name.size() >> (8 * i)) & 0xFF);
    needle += name;
    const std::size_t at = g.find(needle);
    // ADD_FAILURE marks the test failed without leaving the helper; setValue and setDim then patch
    // bytes near the start of the copy.
    if (at == std::string::npos) ADD_FAILURE() << "no " << name << " in the model file";
    return at == std::string::npos ? 0 : at + needle.size();
}

// Overwrites bytes in place, so the copy keeps its size and its later offsets. There is no bounds
// check, and T decides how many bytes are written, so it has to match the width of the stored
// field.
template <typename T>
void put(std::string& g, std::size_t at, T value) {
    std::memcpy(g.data() + at, &value, sizeof value);
}

// The value of metadata key `key` (after its 4-byte type).
template <typename T>
void setValue(std::string& g, const std::string& key, T value) {
    put(g, after(g, key) + 4, value);
}

// Dimension `d` of tensor `name` (after its 4-byte dimension count).
void setDim(std::string& g, const std::string& name, int d, std::uint64_t value) {
    // Dimensions are 64-bit values in a row: for d = 1 the write starts 4 + 8 = 12 bytes after the
    // name.
    put(g, after(g, name) + 4 + 8 * std::size_t(d), value);
}

// The process id in the folder name keeps test programs running at the same time from writing over
// each other's files.
fs::path scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("lexcore-modelcheck-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

TEST(ModelCheck, CraftedHyperParametersAreRefusedWithTheirName) {
    const std::string tiny = readAll(QUILLARA_TEST_MODEL);
    // An unreadable model gives an empty string here, and the crafts below write at offsets
    // without checking the size, so the test has to stop before them.
    ASSERT_GT(tiny.size(), 1000u);
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::function<void(std::string&)> craft;
        const char* expected;
    };
    // None of the changes alters the file's length. A block count of 3 makes the check look for
    // layer index 2, since layers count from 0. 4000000000 and 1u << 31 do not fit a signed 32-bit
    // integer, so their messages also show that the field is read as unsigned. The duplicate token
    // is written 13 bytes before the end of "<|plamo:eos|>", which is its first character, as both
    // markers have 13. The architecture's text starts 12 bytes after its key: 4 for the type and 8
    // for the string's length.
    const Case cases[] = {
        {"a million layers",
         [](std::string& g) { setValue<std::uint32_t>(g, "plamo3.block_count", 1000000); },
         "plamo3.block_count is 1000000, outside 1 to 512"},
        {"no layers", [](std::string& g) { setValue<std::uint32_t>(g, "plamo3.block_count", 0); },
         "plamo3.block_count is 0"},
        {"one layer more than the tensors",
         [](std::string& g) { setValue<std::uint32_t>(g, "plamo3.block_count", 3); },
         "no tensor \"blk.2.attn_norm.weight\""},
        {"NaN epsilon",
         [nan](std::string& g) { setValue<float>(g, "plamo3.attention.layer_norm_rms_epsilon", nan); },
         "layer_norm_rms_epsilon is nan"},
        {"negative epsilon",
         [](std::string& g) { setValue<float>(g, "plamo3.attention.layer_norm_rms_epsilon", -1e-6f); },
         "must be a finite number above 0"},
        {"infinite epsilon",
         [](std::string& g) { setValue<float>(g, "plamo3.attention.layer_norm_rms_epsilon", INFINITY); },
         "layer_norm_rms_epsilon is inf"},
        {"NaN rope base", [nan](std::string& g) { setValue<float>(g, "plamo3.rope.freq_base", nan); },
         "rope.freq_base is nan"},
        {"no heads", [](std::string& g) { setValue<std::uint32_t>(g, "plamo3.attention.head_count", 0); },
         "head_count is 0"},
        {"no key/value heads",
         [](std::string& g) { setValue<std::uint32_t>(g, "plamo3.attention.head_count_kv", 0); },
         "head_count_kv is 0"},
        {"key/value heads that do not divide the heads",
         [](std::string& g) { setValue<std::uint32_t>(g, "plamo3.attention.head_count_kv", 3); },
         "do not divide"},
        {"zero-width heads",
         [](std::string& g) { setValue<std::uint32_t>(g, "plamo3.attention.key_length", 0); },
         "key_length is 0"},
        {"a width the tensors do not have",
         [](std::string& g) { setValue<std::uint32_t>(g, "plamo3.embedding_length", 96); },
         "token_embd.weight\" is 64 x"},
        {"an absurd width",
         [](std::string& g) { setValue<std::uint32_t>(g, "plamo3.embedding_length", 1u << 30); },
         "embedding_length is 1073741824"},
        {"an absurd feed-forward width",
         [](std::string& g) { setValue<std::uint32_t>(g, "plamo3.feed_forward_length", 4000000000u); },
         "feed_forward_length is 4000000000"},
        {"no context", [](std::string& g) { setValue<std::uint32_t>(g, "plamo3.context_length", 0); },
         "context_length is 0"},
        {"a vocabulary size that does not match the tokens",
         [](std::string& g) { setValue<std::uint32_t>(g, "plamo3.vocab_size", 7); },
         "vocab_size does not match"},
        {"a special token past the vocabulary",
         [](std::string& g) { setValue<std::uint32_t>(g, "tokenizer.ggml.eos_token_id", 1u << 31); },
         "tokenizer.ggml.eos_token_id is 2147483648"},
        {"a tensor shorter than the hyper-parameters say",
         [](std::string& g) { setDim(g, "blk.1.attn_qkv.weight", 1, 32); },
         "\"blk.1.attn_qkv.weight\" is 64 x 32, where its hyper-parameters give 64 x 128"},
        {"a tensor of another width", [](std::string& g) { setDim(g, "blk.0.ffn_down.weight", 0, 64); },
         "\"blk.0.ffn_down.weight\" is 64 x 64, where its hyper-parameters give 128 x 64"},
        {"a tensor with a zero dimension", [](std::string& g) { setDim(g, "output_norm.weight", 0, 0); },
         "impossible shape"},
        {"a tensor larger than the file", [](std::string& g) { setDim(g, "token_embd.weight", 1, 1u << 30); },
         "truncated"},
        {"a token twice in the vocabulary",
         [](std::string& g) { std::memcpy(g.data() + after(g, "<|plamo:eos|>") - 13, "<|plamo:bos|>", 13); },
         "lists a token twice"},
        {"a sliding window no layer uses",
         [](std::string& g) { setValue<std::uint32_t>(g, "plamo3.attention.sliding_window_pattern", 1); },
         "gives no layer a sliding window"},
        {"another architecture",
         [](std::string& g) { std::memcpy(g.data() + after(g, "general.architecture") + 12, "plamo2", 6); },
         "not a PLaMo 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an unchanged copy, so its message can come only from its own
        // change.
        std::string g = tiny;
        c.craft(g);
        const fs::path file = scratch("crafted.gguf");
        writeAll(file, g);
        EXPECT_NE(lexcore::modelBytesProblem(g.data(), g.size()).find(c.expected), std::string::npos)
            << lexcore::modelBytesProblem(g.data(), g.size());
        // Both entry points must give the same words, whether the model comes from memory or from
        // disk.
        EXPECT_EQ(lexcore::modelFileProblem(file), lexcore::modelBytesProblem(g.data(), g.size()));
        // The load runs in this process, so an assert inside llama.cpp would end the whole program
        // rather than fail one case. It relies on no model being loaded: with one loaded, lxc_load
        // returns LXC_OK without looking at the path.
        EXPECT_EQ(lxc_load(file.string().c_str(), 1, 0), LXC_ERR_MODEL);
    }
}

TEST(ModelCheck, TheSyntheticModelsPassAndLoad) {
    for (const char* model : {QUILLARA_TEST_MODEL, QUILLARA_TEST_KQUANT_MODEL}) {
        SCOPED_TRACE(model);
        EXPECT_EQ(lexcore::modelFileProblem(model), "");
        ASSERT_EQ(lxc_load(model, 1, 0), LXC_OK);
        // Without this the second model would never be read, because loading while a model is
        // loaded succeeds and keeps the first one.
        lxc_unload();
    }
}

TEST(ModelCheck, FilesThatAreNotModels) {
    const fs::path dir = scratch("kinds");
    fs::create_directories(dir);
    const fs::path loop = dir / "loop.gguf";
    // create_symlink throws when the name is already taken, so a leftover link goes first. The new
    // link is its own target, so following it never reaches a file.
    fs::remove(loop);
    fs::create_symlink(loop, loop);
    EXPECT_NE(lexcore::modelFileProblem(loop).find("symbolic link that loops"), std::string::npos);
    EXPECT_NE(lexcore::modelFileProblem(dir).find("directory"), std::string::npos);
    EXPECT_EQ(lexcore::modelFileProblem(dir / "none.gguf"), "") << "a missing file is the callers' to report";
    const fs::path text = dir / "notes.gguf";
    writeAll(text, "hello");
    EXPECT_NE(lexcore::modelFileProblem(text).find("not a GGUF"), std::string::npos);
    EXPECT_EQ(lxc_load(text.string().c_str(), 1, 0), LXC_ERR_MODEL);
    if (::geteuid() != 0) {  // root searches every folder
        const fs::path closed = dir / "closed";
        fs::create_directories(closed);
        // A valid model is used, and written while the folder is still open, so that the folder's
        // permissions are the only thing left to complain about.
        writeAll(closed / "m.gguf", readAll(QUILLARA_TEST_MODEL));
        fs::permissions(closed, fs::perms::none);
        EXPECT_NE(lexcore::modelFileProblem(closed / "m.gguf").find("cannot be searched"), std::string::npos);
        // The expectation above does not end the test when it fails, so the permissions are
        // restored either way and the folder can be cleaned up or reused.
        fs::permissions(closed, fs::perms::owner_all);
    }
}

// When llama.cpp gives up on the process, its message goes to standard error and nothing to
// standard output (ggml's own handler had a debugger print a backtrace there).
TEST(ModelCheck, AbortsWriteNothingToStandardOutput) {
    // The test plays two parts: the parent starts this same program again with the variable set,
    // and the child takes this branch and dies in it. The variable also stops the child from
    // starting children of its own.
    if (std::getenv("LEXCORE_ABORT_CHILD")) {
        ASSERT_EQ(lxc_load(QUILLARA_TEST_MODEL, 1, 0), LXC_OK);
        GGML_ABORT("planted abort");
    }
    const fs::path err = scratch("abort.err");
    // The link is resolved here because popen runs the command through a shell, where
    // /proc/self/exe would name the shell.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string command = "LEXCORE_ABORT_CHILD=1 '" + self +
                                "' --gtest_filter=ModelCheck.AbortsWriteNothingToStandardOutput 2>'" +
                                err.string() + "'";
    std::FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string out;
    char buffer[4096];
    // The pipe is read to its end before pclose, so a child with much to print neither blocks on a
    // full pipe nor loses its reader.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, child)) > 0;) out.append(buffer, n);
    const int status = ::pclose(child);
    EXPECT_NE(status, 0);
    // A non-zero status alone could also come from a failed load in the child; the planted text
    // proves that the abort was reached.
    EXPECT_NE(readAll(err).find("planted abort"), std::string::npos) << readAll(err);
    // The child's standard output cannot be expected to be empty, since GoogleTest reports its
    // progress there. The search is for the abort message and the marks of a backtrace instead.
    for (const char* leak : {"planted abort", "#0 ", "#1 ", "gdb", "ggml_abort"})
        EXPECT_EQ(out.find(leak), std::string::npos) << leak << " on standard output:\n" << out;
}

}  // namespace
