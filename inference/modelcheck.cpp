/*
 * Decides from its header alone whether a file or memory block is a GGUF model of the plamo3
 * architecture with consistent values, and describes the first problem found; an empty string
 * means none was found. Both entry points wrap their source in a Reader and pass it to check(),
 * where parse() fills a Header and Plamo3 then tests it. Problems travel two ways: as returned
 * text, and as sticky flags in the Reader, which check() turns into text once parse() has
 * returned. Hyper-parameters and vocabulary are checked before tensors, because the expected
 * tensor shapes are computed from them. Tensor contents are not read, only their described extent
 * is compared with the size.
 */
#include "inference/modelcheck.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace lexcore {

namespace {

// Sane ranges of a PLaMo 3 model's hyper-parameters. The product model has 24 layers, width 2560,
// 24 heads (4 for keys and values) of 128, feed-forward 10240 and 107 520 tokens; the bounds leave
// room for any model of this family while keeping every value inside what llama.cpp accepts
// without asserting (at most 512 layers, non-zero head counts that divide, finite epsilons).
constexpr std::uint64_t kMaxLayers = 512;  // llama.cpp's fixed per-layer arrays
// These bounds are inclusive: whole() accepts a value equal to either limit.
constexpr std::uint64_t kMaxWidth = 65536;
constexpr std::uint64_t kMaxHeads = 1024;
constexpr std::uint64_t kMaxHeadWidth = 4096;
constexpr std::uint64_t kMaxFeedForward = 1u << 20;
constexpr std::uint64_t kMaxVocab = 1u << 22;
constexpr std::uint64_t kMaxContext = 1u << 24;
// It must stay at least kMaxLayers: a longer numeric array keeps its count but no elements, and
// perLayer() needs the elements of an array with one entry per layer.
constexpr std::uint64_t kMaxStored = 4096;  // longest string value kept, most array entries kept
// Applies to entries of string arrays, while keys, names and single string values use kMaxStored.
// The repeated-token message in vocabulary() spells this limit out as 64 KiB, so the two have to
// change together.
constexpr std::uint64_t kMaxToken = 65536;  // longest token text
constexpr int kMaxDims = 4;                 // ggml's GGML_MAX_DIMS

// GGUF metadata value types.
enum : std::uint32_t { kU8 = 0, kI8, kU16, kI16, kU32, kI32, kF32, kBool, kString, kArray, kU64, kI64, kF64 };

// Bytes one value of this type takes in the file. The sign carries meaning for callers: 0 is a
// known type of variable length (string or array), and -1 is an unknown type, after which the
// cursor cannot find the next entry.
int fixedSize(std::uint32_t type) {
    switch (type) {
        case kU8:
        case kI8:
        case kBool:
            return 1;
        case kU16:
        case kI16:
            return 2;
        case kU32:
        case kI32:
        case kF32:
            return 4;
        case kU64:
        case kI64:
        case kF64:
            return 8;
        case kString:
        case kArray:
            return 0;
        default:
            return -1;
    }
}

// (elements per block, bytes per block) of ggml's tensor types; {0, 0} for types not listed, whose
// size is then left to the loader.
std::pair<std::uint64_t, std::uint64_t> tensorBlock(std::uint32_t type) {
    // parse() tests the first number for 0 before dividing by it. A tensor of an unlisted type
    // therefore skips the block and extent checks, but it is still stored and its shape is still
    // compared by Plamo3.
    switch (type) {
        case 0:
            return {1, 4};  // F32
        case 1:
            return {1, 2};  // F16
        case 2:
            return {32, 18};  // Q4_0
        case 3:
            return {32, 20};  // Q4_1
        case 6:
            return {32, 22};  // Q5_0
        case 7:
            return {32, 24};  // Q5_1
        case 8:
            return {32, 34};  // Q8_0
        case 9:
            return {32, 36};  // Q8_1
        case 10:
            return {256, 84};  // Q2_K
        case 11:
            return {256, 110};  // Q3_K
        case 12:
            return {256, 144};  // Q4_K
        case 13:
            return {256, 176};  // Q5_K
        case 14:
            return {256, 210};  // Q6_K
        case 15:
            return {256, 292};  // Q8_K
        case 24:
            return {1, 1};  // I8
        case 25:
            return {1, 2};  // I16
        case 26:
            return {1, 4};  // I32
        case 27:
            return {1, 8};  // I64
        case 28:
            return {1, 8};  // F64
        case 30:
            return {1, 2};  // BF16
        default:
            return {0, 0};
    }
}

// Formats a value for a problem text: 2560 gives "2560" and 0.5 gives "0.5".
std::string number(long double v) {
    char text[64];
    // The limit keeps the plain form to 19 digits or so, well within the buffer; larger values,
    // fractions, infinities and NaN take the short %Lg form.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e19L)
        std::snprintf(text, sizeof text, "%.0Lf", v);
    else
        std::snprintf(text, sizeof text, "%Lg", v);
    return text;
}

// Reads the header through a bounded cursor over a file or a memory block: a read past the end
// marks the file truncated instead of failing later inside the loader.
class Reader {
public:
    // Owns neither source, so both must outlive it. A non-null data pointer selects memory and
    // otherwise the stream is used, which must stand at its beginning because positions count from
    // 0. The size has to be that of the source, since it is the only bound applied.
    Reader(std::istream* file, const char* data, std::uint64_t size)
        : m_file(file), m_data(data), m_size(size) {}
    bool truncated() const { return m_truncated; }
    bool failed() const { return m_failed; }
    // Both flags are sticky: after the first failure bytes() refuses further reads, so a caller
    // may make several reads and test once afterwards.
    bool ok() const { return !m_truncated && !m_failed; }
    std::uint64_t pos() const { return m_pos; }
    // Cannot wrap below zero, because bytes() moves the position only after checking that n fits.
    std::uint64_t left() const { return m_size - m_pos; }

    // Reads n bytes, or skips them when out is null. The position advances only on success.
    bool bytes(void* out, std::uint64_t n) {
        if (!ok()) return false;
        // Comparing with what is left, rather than testing m_pos + n against the size, avoids a
        // sum that could wrap for a huge length taken from the file. It must also precede the seek
        // below, as seeking past the end of a file need not fail.
        if (n > left()) {
            m_truncated = true;
            return false;
        }
        if (m_data) {
            if (out) std::memcpy(out, m_data + m_pos, std::size_t(n));
        } else if (out) {
            if (!m_file->read(static_cast<char*>(out), std::streamsize(n))) m_failed = true;
        } else if (!m_file->seekg(std::streamoff(m_pos + n))) {
            m_failed = true;
        }
        if (m_failed) return false;
        m_pos += n;
        return true;
    }
    // Takes a size of 1 to 8 bytes, the capacity of the buffer. Failure gives 0, which is also a
    // valid value, so callers test ok() before relying on the result.
    std::uint64_t unsignedNumber(int size) {
        unsigned char raw[8] = {};
        if (!bytes(raw, std::uint64_t(size))) return 0;
        std::uint64_t v = 0;
        // Building the value by shifts gives the same result on any host byte order: the bytes 01
        // 02 become 1 + 2 * 256 = 513.
        for (int i = 0; i < size; ++i) v |= std::uint64_t(raw[i]) << (8 * i);  // little-endian
        return v;
    }
    // A string; its text only when it is at most `keep` bytes long (longer ones are skipped).
    std::string string(std::uint64_t keep = kMaxStored) {
        const std::uint64_t n = unsignedNumber(8);
        if (!ok()) return {};
        // The length comes from the file, so it is tested against the remaining bytes before
        // anything is allocated for it.
        if (n > left()) {
            m_truncated = true;
            return {};
        }
        // The skipped text comes back as an empty string with ok() still true. Callers that must
        // tell it from a really empty one compare pos() before and after, as readValue() does for
        // string arrays.
        if (n > keep) {
            bytes(nullptr, n);
            return {};
        }
        std::string s(std::size_t(n), '\0');
        bytes(s.data(), n);
        return s;
    }

private:
    std::istream* m_file;
    const char* m_data;
    std::uint64_t m_size;
    std::uint64_t m_pos = 0;
    bool m_truncated = false;
    bool m_failed = false;
};

// One metadata value. The type decides which of the other fields are meaningful; the rest keep
// their defaults.
struct Value {
    std::uint32_t type = 0;
    long double number = 0;  // numeric and bool scalars
    std::string text;        // short strings
    std::uint32_t elementType = 0;
    // The count is kept even when the elements are not, as for string arrays and long numeric
    // ones. Code that indexes elements must therefore compare elements.size() as well as count.
    std::uint64_t count = 0;            // arrays
    std::vector<long double> elements;  // numeric arrays of at most kMaxStored entries
    bool repeats = false;               // a string array holds one text twice
    // Bools count as numbers here, with the value of their byte.
    bool isNumber() const { return type != kString && type != kArray; }
};

// Needs a type whose fixedSize() is above 0. When the read fails it returns the value of zero
// bits, so the caller has to check the reader.
long double scalar(Reader& in, std::uint32_t type) {
    const int size = fixedSize(type);
    const std::uint64_t raw = in.unsignedNumber(size);
    switch (type) {
        case kI8:
            // The narrowing cast restores the sign lost in the unsigned read: the byte 255 becomes
            // -1. The wider signed types below work the same way.
            return std::int8_t(raw);
        case kI16:
            return std::int16_t(raw);
        case kI32:
            return std::int32_t(raw);
        case kI64:
            return std::int64_t(raw);
        case kF32: {
            float f;
            const auto bits = std::uint32_t(raw);
            // Copies the bit pattern, since a plain conversion would turn the integer's value into
            // a float instead.
            std::memcpy(&f, &bits, 4);
            return f;
        }
        case kF64: {
            double d;
            std::memcpy(&d, &raw, 8);
            return d;
        }
        default:
            return (long double)raw;
    }
}

// Reads one metadata value; false when it is of an unknown type (the reader says whether the
// header ran out).
bool readValue(Reader& in, std::uint32_t type, Value& v) {
    v.type = type;
    const int size = fixedSize(type);
    if (size < 0) return false;
    if (size > 0) {
        v.number = scalar(in, type);
        return in.ok();
    }
    if (type == kString) {
        v.text = in.string();
        return in.ok();
    }
    v.elementType = std::uint32_t(in.unsignedNumber(4));
    v.count = in.unsignedNumber(8);
    if (!in.ok()) return false;
    const int elementSize = fixedSize(v.elementType);
    if (elementSize < 0 || v.elementType == kArray) return false;  // GGUF has no nested arrays
    if (elementSize == 0) {
        // Strings: each takes at least its 8-byte length.
        if (v.count > in.left() / 8) return in.bytes(nullptr, in.left() + 1);
        // Texts are compared (llama.cpp asserts that a vocabulary has no token twice); one too long
        // to keep counts as a repeat, so a file cannot hide two equal tokens behind the cap.
        std::unordered_set<std::string> seen;
        for (std::uint64_t i = 0; i < v.count && in.ok(); ++i) {
            const std::uint64_t at = in.pos();
            std::string text = in.string(kMaxToken);
            // The distance moved, less the 8 bytes of the length field, is the text's length. This
            // is the way to notice a skipped text, which string() returns as empty.
            const bool kept = in.pos() - at - 8 <= kMaxToken;
            // Once a repeat is found, nothing more is put in the set, but the loop goes on because
            // the cursor must still pass the remaining strings.
            if (!v.repeats && (!kept || !seen.insert(std::move(text)).second)) v.repeats = true;
        }
        return in.ok();
    }
    // As for strings, the division comes first; it also guarantees that the multiplication on the
    // next line cannot overflow.
    if (v.count > in.left() / std::uint64_t(elementSize)) return in.bytes(nullptr, in.left() + 1);
    if (v.count > kMaxStored) return in.bytes(nullptr, v.count * std::uint64_t(elementSize));
    for (std::uint64_t i = 0; i < v.count && in.ok(); ++i) v.elements.push_back(scalar(in, v.elementType));
    return in.ok();
}

// The dimensions are in file order, where the first is the row width that block sizes apply to.
struct Tensor {
    std::vector<std::uint64_t> ne;
    std::uint32_t type = 0;
};

// Joins the dimensions for a message, as in "2560 x 107520".
std::string shapeText(const std::vector<std::uint64_t>& ne) {
    std::string s;
    for (std::size_t i = 0; i < ne.size(); ++i) s += (i ? " x " : "") + std::to_string(ne[i]);
    return s;
}

// What parse() collected, for Plamo3 to read. Pointers from find() point into the map, so they
// last only as long as the Header and the entry.
class Header {
public:
    std::map<std::string, Value> kv;
    std::map<std::string, Tensor> tensors;

    const Value* find(const std::string& key) const {
        const auto it = kv.find(key);
        return it == kv.end() ? nullptr : &it->second;
    }
};

// Parses the header; a problem text when it is not a readable GGUF header.
std::string parse(Reader& in, Header& h) {
    char magic[4] = {};
    // Input shorter than 4 bytes also gets this message, because the text returned here takes
    // precedence over the reader's truncated flag in check().
    if (!in.bytes(magic, 4) || std::memcmp(magic, "GGUF", 4) != 0)
        return "it is not a GGUF model file (it does not start with \"GGUF\")";
    const std::uint64_t version = in.unsignedNumber(4);
    const std::uint64_t tensorCount = in.unsignedNumber(8);
    const std::uint64_t kvCount = in.unsignedNumber(8);
    // An empty result here does not mean success. The reader's flags hold the reason, and check()
    // looks at them next; the other early empty returns below work the same way.
    if (!in.ok()) return {};
    // This also stops files written in the other byte order: version 3 would be read as 3 * 2^24 =
    // 50331648.
    if (version < 2 || version > 3)
        return "it is a GGUF file of version " + std::to_string(version) + ", which is not supported";
    std::uint64_t alignment = 32;
    // The count is not used to reserve memory. An inflated one simply runs the reader out of
    // bytes, which ends the loop.
    for (std::uint64_t i = 0; i < kvCount && in.ok(); ++i) {
        std::string key = in.string();
        const auto type = std::uint32_t(in.unsignedNumber(4));
        if (!in.ok()) return {};
        Value v;
        if (!readValue(in, type, v)) {
            // readValue() returns false for a short file too, so the reader has to be asked before
            // the type is blamed.
            if (!in.ok()) return {};
            return "its metadata value \"" + key + "\" has an unknown type (" + std::to_string(type) + ")";
        }
        if (key == "general.alignment") {
            // A power of two shares no bit with the number below it: 32 & 31 is 0, while 48 & 47
            // is 32. Zero would pass that test and later be a divisor, so it is ruled out
            // separately.
            if (type != kU32 || v.number == 0 ||
                (std::uint64_t(v.number) & (std::uint64_t(v.number) - 1)) != 0)
                return "its general.alignment is not a power of two";
            alignment = std::uint64_t(v.number);
        }
        // A key longer than kMaxStored arrives empty and is dropped. For a key that occurs twice,
        // emplace keeps the first value.
        if (!key.empty()) h.kv.emplace(std::move(key), std::move(v));
    }
    // The extent of one tensor; the offset counts from the start of the data section, not of the
    // file.
    struct Placed {
        std::string name;
        std::uint64_t offset, bytes;
    };
    std::vector<Placed> placed;
    for (std::uint64_t i = 0; i < tensorCount && in.ok(); ++i) {
        std::string name = in.string();
        const auto dims = std::uint32_t(in.unsignedNumber(4));
        if (!in.ok()) return {};
        if (dims < 1 || dims > kMaxDims)
            return "its tensor \"" + name + "\" has " + std::to_string(dims) + " dimensions";
        Tensor t;
        for (std::uint32_t d = 0; d < dims; ++d) t.ne.push_back(in.unsignedNumber(8));
        t.type = std::uint32_t(in.unsignedNumber(4));
        const std::uint64_t offset = in.unsignedNumber(8);
        if (!in.ok()) return {};
        // Floating point, because four dimensions of up to 2^40 can multiply to 2^160, far beyond
        // 64 bits.
        long double elements = 1;
        for (std::uint64_t n : t.ne) {
            if (n == 0 || n > (std::uint64_t(1) << 40))
                return "its tensor \"" + name + "\" has the impossible shape " + shapeText(t.ne);
            elements *= (long double)n;
        }
        const auto [perBlock, blockBytes] = tensorBlock(t.type);
        if (perBlock > 0) {
            if (t.ne[0] % perBlock != 0)
                return "its tensor \"" + name + "\" is " + std::to_string(t.ne[0]) +
                       " wide, not a whole number of blocks of its type";
            // For example, a row 2560 wide in Q4_K has 2560 / 256 = 10 blocks of 144 bytes, so
            // 1440 bytes. The limit that follows keeps the conversion to a 64-bit integer in
            // range.
            const long double bytes = elements / (long double)perBlock * (long double)blockBytes;
            if (bytes > (long double)(std::uint64_t(1) << 62))
                return "its tensor \"" + name + "\" has the impossible shape " + shapeText(t.ne);
            placed.push_back({name, offset, std::uint64_t(bytes)});
        }
        if (offset % alignment != 0) return "its tensor \"" + name + "\" is not aligned";
        // The name is moved only here, after the messages above and the copy in placed have used
        // it.
        if (!h.tensors.emplace(std::move(name), std::move(t)).second) return "it names a tensor twice";
    }
    if (!in.ok()) return {};
    // Rounds the end of the header up to the alignment, where the data section begins: position
    // 100 with alignment 32 gives 131 / 32 = 4, times 32 = 128.
    const std::uint64_t dataStart = (in.pos() + alignment - 1) / alignment * alignment;
    std::uint64_t dataEnd = dataStart;
    for (const Placed& p : placed) {
        // Keeps the sum below from wrapping round to a small number that would look as if it
        // fitted. An extent this large sets the end to the maximum, so it is reported as
        // truncation.
        if (p.offset > std::numeric_limits<std::uint64_t>::max() / 4 ||
            p.bytes > std::numeric_limits<std::uint64_t>::max() / 4) {
            dataEnd = std::numeric_limits<std::uint64_t>::max();
            break;
        }
        dataEnd = std::max(dataEnd, dataStart + p.offset + p.bytes);
    }
    // Position plus remaining bytes is the total size. Bytes after the last tensor are accepted.
    if (dataEnd > in.pos() + in.left())
        return "it is truncated (" + std::to_string(in.pos() + in.left()) + " bytes; its header describes " +
               std::to_string(dataEnd) + ")";
    return {};
}

// Checks of the hyper-parameters and tensor shapes of a PLaMo 3 model.
class Plamo3 {
public:
    // Keeps a reference, so the Header must outlive this object.
    explicit Plamo3(const Header& h) : m_h(h) {}

    std::string problem() {
        const Value* arch = m_h.find("general.architecture");
        if (!arch || arch->type != kString) return "it names no model architecture (general.architecture)";
        if (arch->text != "plamo3")
            return "it is a \"" + arch->text + "\" model, not a PLaMo 3 (plamo3) translation model";

        std::uint64_t layers = 0, width = 0, context = 0;
        // The pattern used throughout: a helper returns a problem text, empty when the value
        // passes, and fills its output argument. The layer count comes first because the per-layer
        // lists are measured against it.
        if (auto p = one("block_count", 1, kMaxLayers, layers); !p.empty()) return p;
        if (auto p = one("embedding_length", 1, kMaxWidth, width); !p.empty()) return p;
        if (auto p = one("context_length", 1, kMaxContext, context); !p.empty()) return p;
        std::vector<std::uint64_t> heads, kvHeads, ff;
        if (auto p = perLayer("attention.head_count", true, layers, 1, kMaxHeads, heads); !p.empty())
            return p;
        // The key is optional and perLayer() leaves its output alone when it is missing, so the
        // copy acts as the default: as many key and value heads as query heads.
        kvHeads = heads;
        if (auto p = perLayer("attention.head_count_kv", false, layers, 1, kMaxHeads, kvHeads); !p.empty())
            return p;
        if (auto p = perLayer("feed_forward_length", true, layers, 1, kMaxFeedForward, ff); !p.empty())
            return p;
        for (std::uint64_t i = 0; i < layers; ++i) {
            // The lower bound of 1 passed above rules out a division by zero. With 24 heads and 4
            // for keys and values the remainder is 0.
            if (heads[i] % kvHeads[i] != 0)
                return "its attention head counts do not divide (" + std::to_string(heads[i]) + " heads, " +
                       std::to_string(kvHeads[i]) + " for keys and values, in layer " + std::to_string(i) +
                       ")";
        }
        // Defaults for models without explicit lengths, by integer division: 2560 over 24 heads
        // would give 106, so a model with heads of 128 has to state it.
        std::uint64_t keyWidth = width / heads[0], valueWidth = width / heads[0];
        if (auto p = one("attention.key_length", 1, kMaxHeadWidth, keyWidth, false); !p.empty()) return p;
        if (auto p = one("attention.value_length", 1, kMaxHeadWidth, valueWidth, false); !p.empty()) return p;
        // Explicit lengths are at least 1, so a zero can only come from the default, when there
        // are more heads than the width: 8 / 16 is 0.
        if (keyWidth == 0 || valueWidth == 0)
            return "its attention heads have no width (" + std::to_string(heads[0]) + " heads over " +
                   std::to_string(width) + ")";
        if (auto p = positive("attention.layer_norm_rms_epsilon", true, 1.0L); !p.empty()) return p;
        if (auto p = positive("rope.freq_base", false, 1e12L); !p.empty()) return p;
        if (auto p = positive("rope.freq_base_swa", false, 1e12L); !p.empty()) return p;
        std::uint64_t window = 0;
        if (auto p = one("attention.sliding_window", 0, kMaxContext, window, false); !p.empty()) return p;
        // With a sliding window, the pattern says which layers use it (every layer whose index
        // modulo the pattern is below pattern - 1; a pattern of 0 means all; default 8): llama.cpp
        // asserts that at least one does.
        const Value* pattern = key("attention.sliding_window_pattern");
        bool anySliding = false;
        if (pattern && pattern->type == kArray) {
            // The size comparison turns away lists whose elements were not kept, such as lists of
            // strings.
            if (pattern->count > layers || pattern->elements.size() != pattern->count)
                return "its " + name("attention.sliding_window_pattern") +
                       " is not a list of one flag per layer";
            for (long double flag : pattern->elements) anySliding = anySliding || flag != 0;
        } else {
            std::uint64_t n = 8;
            if (auto p = one("attention.sliding_window_pattern", 0, kMaxLayers, n, false); !p.empty())
                return p;
            // With a pattern of 8, layers 0 to 6 slide and layer 7 does not. With 1, il % 1 is 0
            // and never below 0, so no layer slides. Testing for 0 first also avoids a modulo by
            // zero.
            for (std::uint64_t il = 0; il < layers && !anySliding; ++il)
                anySliding = n == 0 || il % n < n - 1;
        }
        if (window > 0 && !anySliding)
            return "its " + name("attention.sliding_window") + " is " + std::to_string(window) +
                   ", but its sliding_window_pattern gives no layer a sliding window";

        std::uint64_t vocab = 0;
        if (auto p = vocabulary(vocab); !p.empty()) return p;

        // The tensors llama.cpp creates for this architecture, with the shapes it expects.
        if (auto p = tensor("token_embd.weight", {width, vocab}); !p.empty()) return p;
        if (auto p = tensor("output_norm.weight", {width}); !p.empty()) return p;
        if (auto p = tensor("output.weight", {width, vocab}, false); !p.empty()) return p;
        for (std::uint64_t i = 0; i < layers; ++i) {
            const std::string b = "blk." + std::to_string(i) + ".";
            // With 24 heads, 4 for keys and values, and widths of 128, q is 3072 and k and v are
            // 512 each, so the combined attn_qkv tensor must be 2560 x 4096.
            const std::uint64_t q = heads[i] * keyWidth, k = kvHeads[i] * keyWidth,
                                v = kvHeads[i] * valueWidth;
            // Names are matched exactly, and two of them carry no ".weight" ending. The up
            // projection has twice the feed-forward length that the down projection takes in:
            // 20480 against 10240.
            const std::pair<std::string, std::vector<std::uint64_t>> layer[] = {
                {"attn_norm.weight", {width}},
                {"attn_qkv.weight", {width, q + k + v}},
                {"attn_q_norm.weight", {keyWidth}},
                {"attn_k_norm.weight", {keyWidth}},
                {"attn_output.weight", {heads[i] * valueWidth, width}},
                {"post_attention_norm", {width}},
                {"ffn_norm.weight", {width}},
                {"post_ffw_norm", {width}},
                {"ffn_up.weight", {width, 2 * ff[i]}},
                {"ffn_down.weight", {ff[i], width}},
            };
            for (const auto& [suffix, shape] : layer)
                if (auto p = tensor(b + suffix, shape); !p.empty()) return p;
        }
        return {};
    }

private:
    static std::string name(const std::string& k) { return "plamo3." + k; }
    const Value* key(const std::string& k) const { return m_h.find(name(k)); }

    static std::string outside(const std::string& what, long double v, std::uint64_t lo, std::uint64_t hi) {
        return "its " + what + " is " + number(v) + ", outside " + std::to_string(lo) + " to " +
               std::to_string(hi);
    }

    static bool whole(long double v, std::uint64_t lo, std::uint64_t hi) {
        // The finite test rejects NaN and infinities. A value that passes lies within unsigned
        // 64-bit bounds, which is what makes the callers' casts well defined.
        return std::isfinite(v) && v == std::floor(v) && v >= (long double)lo && v <= (long double)hi;
    }

    // One whole number in [lo, hi]; `out` keeps its value when an optional key is missing.
    std::string one(const std::string& k, std::uint64_t lo, std::uint64_t hi, std::uint64_t& out,
                    bool required = true) const {
        const Value* v = key(k);
        if (!v) return required ? "it has no " + name(k) : std::string();
        if (!v->isNumber()) return "its " + name(k) + " is not a number";
        if (!whole(v->number, lo, hi)) return outside(name(k), v->number, lo, hi);
        out = std::uint64_t(v->number);
        return {};
    }

    // A whole number per layer: one value for every layer, or an array of one per layer.
    std::string perLayer(const std::string& k, bool required, std::uint64_t layers, std::uint64_t lo,
                         std::uint64_t hi, std::vector<std::uint64_t>& out) const {
        const Value* v = key(k);
        if (!v) return required ? "it has no " + name(k) : std::string();
        if (v->type == kArray) {
            // Lists of floats are refused even if their values are whole, and strings fall to the
            // fixedSize() test. Comparing the number of kept elements makes the indexing below
            // valid.
            if (v->count != layers || v->elements.size() != layers || fixedSize(v->elementType) <= 0 ||
                v->elementType == kF32 || v->elementType == kF64)
                return "its " + name(k) + " is not a list of one whole number per layer (" +
                       std::to_string(layers) + ")";
            out.assign(layers, 0);
            for (std::uint64_t i = 0; i < layers; ++i) {
                if (!whole(v->elements[i], lo, hi))
                    return outside(name(k) + " of layer " + std::to_string(i), v->elements[i], lo, hi);
                out[i] = std::uint64_t(v->elements[i]);
            }
            return {};
        }
        // The key is known to exist here, so one() either overwrites this 0 or returns a problem.
        std::uint64_t n = 0;
        if (auto p = one(k, lo, hi, n); !p.empty()) return p;
        out.assign(layers, n);
        return {};
    }

    // A finite number above 0 and at most `hi`.
    std::string positive(const std::string& k, bool required, long double hi) const {
        const Value* v = key(k);
        if (!v) return required ? "it has no " + name(k) : std::string();
        // NaN compares false with both limits, so only the finite test catches it.
        if (!v->isNumber() || !std::isfinite(v->number) || v->number <= 0 || v->number > hi)
            return "its " + name(k) + " is " +
                   (v->isNumber() ? number(v->number) : std::string("not a number")) +
                   "; it must be a finite number above 0 and at most " + number(hi);
        return {};
    }

    // Sets vocab to the number of tokens, which problem() then uses as the second dimension of the
    // token tensors.
    std::string vocabulary(std::uint64_t& vocab) const {
        const Value* model = m_h.find("tokenizer.ggml.model");
        if (!model || model->type != kString) return "it has no tokenizer (tokenizer.ggml.model)";
        const Value* tokens = m_h.find("tokenizer.ggml.tokens");
        if (!tokens || tokens->type != kArray || tokens->elementType != kString)
            return "it has no vocabulary (tokenizer.ggml.tokens)";
        // The lower bound matters further down too, where vocab - 1 would wrap for an empty list.
        if (tokens->count < 1 || tokens->count > kMaxVocab)
            return outside("vocabulary size", (long double)tokens->count, 1, kMaxVocab);
        vocab = tokens->count;
        if (tokens->repeats) return "its vocabulary lists a token twice (or one longer than 64 KiB)";
        for (const char* list : {"tokenizer.ggml.scores", "tokenizer.ggml.token_type"}) {
            const Value* v = m_h.find(list);
            // Both lists are optional. Only their count can be compared, because long lists are
            // stored without elements.
            if (v && (v->type != kArray || v->count != vocab))
                return std::string("its ") + list + " does not have one entry per token (" +
                       std::to_string(vocab) + ")";
        }
        if (const Value* size = key("vocab_size");
            size && (!size->isNumber() || size->number != (long double)vocab))
            return "its " + name("vocab_size") + " does not match its " + std::to_string(vocab) + " tokens";
        for (const auto& [k, v] : m_h.kv) {
            // Selects keys such as tokenizer.ggml.bos_token_id by prefix and suffix. The size test
            // keeps the subtraction in the suffix comparison from wrapping.
            const bool id = k.rfind("tokenizer.ggml.", 0) == 0 && k.size() > 9 &&
                            k.compare(k.size() - 9, 9, "_token_id") == 0;
            // Besides ids inside the vocabulary, -1 is let through. An unsigned 4294967295 is not
            // equal to -1 here, as values were widened with their own sign, so it is reported.
            if (id && v.isNumber() && v.type != kBool && !whole(v.number, 0, vocab - 1) && v.number != -1)
                return outside(k, v.number, 0, vocab - 1);
        }
        return {};
    }

    std::string tensor(const std::string& n, const std::vector<std::uint64_t>& shape,
                       bool required = true) const {
        const auto it = m_h.tensors.find(n);
        if (it == m_h.tensors.end()) return required ? "it has no tensor \"" + n + "\"" : std::string();
        // A copy, so that trailing dimensions of 1 can be dropped for the comparison, making 2560
        // x 1 equal to 2560, while the message still shows the shape as the file has it.
        std::vector<std::uint64_t> ne = it->second.ne;
        while (ne.size() > shape.size() && ne.back() == 1) ne.pop_back();
        if (ne != shape)
            return "its tensor \"" + n + "\" is " + shapeText(it->second.ne) +
                   ", where its hyper-parameters give " + shapeText(shape);
        return {};
    }

    const Header& m_h;
};

// Order matters: a text from parse() is the most specific, then the reader's flags explain an
// empty one, and Plamo3 runs only on a header that was read to its end.
std::string check(Reader& in) {
    Header h;
    std::string p = parse(in, h);
    if (p.empty() && in.truncated())
        p = "it is truncated (" + std::to_string(in.pos() + in.left()) +
            " bytes; its header runs past the end)";
    if (p.empty() && in.failed()) p = "it cannot be read";
    if (p.empty()) p = Plamo3(h).problem();
    return p;
}

}  // namespace

// The data pointer must not be null when size is above 0, since the Reader would then turn to its
// stream, which is null here.
std::string modelBytesProblem(const char* data, std::size_t size) {
    try {
        if (size == 0) return "it is empty (0 bytes)";
        Reader in(nullptr, data, size);
        return check(in);
    } catch (const std::exception&) {
        return "its header cannot be read (out of memory)";
    }
}

// A missing file is no problem to this function and gives an empty string, so a caller that needs
// the file must test for its existence itself.
std::string modelFileProblem(const std::filesystem::path& path) {
    try {
        namespace fs = std::filesystem;
        std::error_code ec;
        // The type is looked up before opening because opening a FIFO for reading can block until
        // something writes to it.
        const fs::file_status status = fs::status(path, ec);  // follows links; opens nothing
        if (ec) {
            // A missing file may show up as an error code here or as not_found in the switch
            // below; both give the same empty answer.
            if (ec == std::errc::no_such_file_or_directory) return {};
            if (ec == std::errc::too_many_symbolic_link_levels)
                return "it is a symbolic link that loops (too many levels of symbolic links)";
            if (ec == std::errc::permission_denied)
                return "a folder on its path cannot be searched (permission denied)";
            return "it cannot be looked at: " + ec.message();
        }
        switch (status.type()) {
            case fs::file_type::not_found:
                return {};
            case fs::file_type::regular:
                break;
            case fs::file_type::directory:
                return "it is a directory, not a regular file";
            case fs::file_type::fifo:
                return "it is a FIFO (named pipe), not a regular file";
            default:
                return "it is not a regular file (a device or socket)";
        }
        const std::uint64_t size = fs::file_size(path, ec);
        if (ec) return "its size cannot be read: " + ec.message();
        if (size == 0) return "it is empty (0 bytes)";
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            // errno is read straight after the failed open, before another library call can change
            // it.
            return errno == EACCES ? "it is unreadable (permission denied)"
                                   : "it is unreadable (" + std::string(std::strerror(errno)) + ")";
        }
        Reader in(&file, nullptr, size);
        return check(in);
    } catch (const std::exception&) {
        return "its header cannot be read (out of memory)";
    }
}

}  // namespace lexcore
