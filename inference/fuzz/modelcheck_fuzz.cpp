// libFuzzer target: the model file check over mutated copies of the synthetic plamo3 models.
// Every input the check passes is loaded by lexcore (llama.cpp for real): a crash or an abort
// there is a finding, since the check exists so that a file it passes either loads or fails with
// a status. The custom mutator rewrites the numbers of the header (metadata values, tensor
// dimensions) with boundary values, which byte-level mutation of a 1 MB file almost never reaches.
#include <llama.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "inference/include/lexcore.h"
#include "inference/modelcheck.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

struct Field {
    size_t offset;
    int bytes;     // 1, 2, 4 or 8
    bool isFloat;  // f32 or f64
};

// Where the header's numbers are: scalar metadata values (and the entries of short numeric
// arrays) and every tensor dimension. Stops quietly where the header no longer parses.
std::vector<Field> fields(const uint8_t* d, size_t n) {
    std::vector<Field> out;
    size_t p = 24;
    auto u64 = [&](size_t at) {
        uint64_t v = 0;
        if (at + 8 <= n) std::memcpy(&v, d + at, 8);
        return v;
    };
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        if (at + 4 <= n) std::memcpy(&v, d + at, 4);
        return v;
    };
    auto size = [](uint32_t t) -> int {
        static const int sizes[] = {1, 1, 2, 2, 4, 4, 4, 1, 0, 0, 8, 8, 8};
        return t < 13 ? sizes[t] : -1;
    };
    auto skipString = [&]() -> bool {
        const uint64_t len = u64(p);
        if (len > n || p + 8 + len > n) return false;
        p += 8 + len;
        return true;
    };
    if (n < 24 || std::memcmp(d, "GGUF", 4) != 0) return out;
    const uint64_t tensors = u64(8), kvs = u64(16);
    for (uint64_t i = 0; i < kvs && p < n; ++i) {
        if (!skipString()) return out;
        const uint32_t type = u32(p);
        p += 4;
        const int s = size(type);
        if (s > 0) {
            out.push_back({p, s, type == 6 || type == 12});
            p += size_t(s);
        } else if (type == 8) {
            if (!skipString()) return out;
        } else if (type == 9) {
            const uint32_t et = u32(p);
            const uint64_t count = u64(p + 4);
            p += 12;
            const int es = size(et);
            if (es > 0) {
                if (count > n / size_t(es)) return out;
                if (count <= 512)
                    for (uint64_t k = 0; k < count; ++k)
                        out.push_back({p + k * size_t(es), es, et == 6 || et == 12});
                p += count * size_t(es);
            } else if (et == 8) {
                for (uint64_t k = 0; k < count && p < n; ++k)
                    if (!skipString()) return out;
            } else {
                return out;
            }
        } else {
            return out;
        }
    }
    for (uint64_t i = 0; i < tensors && p < n; ++i) {
        if (!skipString()) return out;
        const uint32_t dims = u32(p);
        p += 4;
        if (dims > 4) return out;
        for (uint32_t k = 0; k < dims; ++k) out.push_back({p + 8 * k, 8, false});
        p += 8 * size_t(dims) + 4 + 8;  // dimensions, type, offset
    }
    return out;
}

void writeValue(uint8_t* at, const Field& f, unsigned pick) {
    if (f.isFloat) {
        const double values[] = {0.0,          -1.0,     1e-6,      1e30, -1e-30,
                                 std::nan(""), INFINITY, -INFINITY, 1.0,  1e-45};
        const double v = values[pick % (sizeof values / sizeof *values)];
        if (f.bytes == 4) {
            const float x = float(v);
            std::memcpy(at, &x, 4);
        } else {
            std::memcpy(at, &v, 8);
        }
        return;
    }
    const uint64_t values[] = {0,
                               1,
                               2,
                               3,
                               7,
                               8,
                               31,
                               32,
                               511,
                               512,
                               513,
                               1000000,
                               0x7fffffff,
                               0x80000000,
                               0xffffffff,
                               uint64_t(1) << 40,
                               ~uint64_t(0),
                               64,
                               128,
                               256};
    const uint64_t v = values[pick % (sizeof values / sizeof *values)];
    std::memcpy(at, &v, size_t(f.bytes));  // little-endian: the low bytes
}

void quiet(ggml_log_level, const char*, void*) {}

// How many inputs passed the check and how many of those llama.cpp loaded, printed at the end
// (libFuzzer's own figures count every execution).
unsigned long g_passed = 0, g_loaded = 0;
void report() {
    std::fprintf(stderr, "modelcheck_fuzz: %lu inputs passed the check, %lu of them loaded\n", g_passed,
                 g_loaded);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    llama_log_set(quiet, nullptr);
    std::atexit(report);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    const std::vector<Field> f = fields(data, size);
    if (f.empty() || seed % 4 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    // One to three numbers of the header at once (a width with the tensors that follow it).
    const unsigned changes = 1 + (seed >> 2) % 3;
    for (unsigned i = 0; i < changes; ++i) {
        const unsigned r = seed * 2654435761u + i * 40503u;
        const Field& at = f[(r >> 8) % f.size()];
        writeValue(data + at.offset, at, r >> 3);
    }
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!lexcore::modelBytesProblem(reinterpret_cast<const char*>(data), size).empty()) return 0;
    ++g_passed;
    // Passed: llama.cpp must load it or refuse it with a status, never end the process.
    static const std::string file = "/tmp/quillara-modelcheck-fuzz-" + std::to_string(::getpid()) + ".gguf";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (lxc_load(file.c_str(), 1, 0) == LXC_OK) {
        ++g_loaded;
        char* out = lxc_generate("<|plamo:bos|>x", 4);
        lxc_free(out);
        lxc_unload();
    }
    return 0;
}
