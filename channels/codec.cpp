// The binary codec of channel values, calls and replies.
//
// A value is one tag byte followed by its payload:
//   0 null, 1 false, 2 true,
//   3 int32 (4 bytes, little-endian), 4 int64 (8 bytes, little-endian),
//   5 string (varint byte length, UTF-8 bytes),
//   6 list (varint count, that many values),
//   7 map (varint count, that many (varint key length, UTF-8 key bytes, value) in ascending key order).
// Varints are unsigned LEB128, at most 5 bytes, minimal (no trailing zero groups), below 2^32.
// A call is a string (the method, without tag) and a value; a reply is one kind byte (0 success +
// value, 1 error + code string + message string, 2 not implemented). Every decoder wants the input
// consumed exactly: trailing bytes are malformed.
#include "channels/channels.h"

#include <cstring>

namespace quillara::channels {

namespace {

// The numbers are the wire format itself: putValue writes them and Reader::value switches on them,
// so a changed number makes existing bytes decode as something else. A bool has no payload, its
// tag is the whole value.
enum Tag : uint8_t {
    kNull = 0,
    kFalse = 1,
    kTrue = 2,
    kInt32 = 3,
    kInt64 = 4,
    kString = 5,
    kList = 6,
    kMap = 7,
};

// Kept apart from Reply::Kind and mapped by explicit switches both ways, so reordering that enum
// does not change the bytes.
enum ReplyKind : uint8_t { kSuccess = 0, kError = 1, kNotImplemented = 2 };

// Seven bits per byte, lowest group first, high bit set while more follow: 300 becomes ac 02. Zero
// still writes one byte, and the last group of a longer number is never zero, which is the minimal
// form Reader::varint insists on.
void putVarint(std::string& out, uint64_t n) {
    while (n >= 0x80) {
        out.push_back(static_cast<char>((n & 0x7f) | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<char>(n));
}

// Shifts instead of copying memory, so the bytes are little-endian on any host.
void putFixed(std::string& out, uint64_t n, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
}

// The length counts bytes, not characters. UTF-8 is not checked here; the decoding side refuses a
// bad string.
void putBytes(std::string& out, std::string_view s) {
    putVarint(out, s.size());
    out.append(s);
}

// Appends one value, recursing into lists and maps. There is no depth limit on this side: a value
// nested deeper than kMaxDepth is written and then refused by the decoder.
void putValue(std::string& out, const Value& v) {
    struct Visitor {
        std::string& out;
        void operator()(std::monostate) const { out.push_back(static_cast<char>(kNull)); }
        void operator()(bool b) const { out.push_back(static_cast<char>(b ? kTrue : kFalse)); }
        void operator()(int32_t i) const {
            out.push_back(static_cast<char>(kInt32));
            // Negative numbers travel as two's complement: -2 goes out as fe ff ff ff.
            putFixed(out, static_cast<uint32_t>(i), 4);
        }
        void operator()(int64_t i) const {
            out.push_back(static_cast<char>(kInt64));
            putFixed(out, static_cast<uint64_t>(i), 8);
        }
        void operator()(const std::string& s) const {
            out.push_back(static_cast<char>(kString));
            putBytes(out, s);
        }
        void operator()(const List& l) const {
            out.push_back(static_cast<char>(kList));
            putVarint(out, l.size());
            for (const Value& item : l) putValue(out, item);
        }
        void operator()(const Map& m) const {
            out.push_back(static_cast<char>(kMap));
            putVarint(out, m.size());
            // std::map iterates in ascending key order, the very order the decoder demands, and
            // equal maps therefore give equal bytes.
            for (const auto& [key, item] : m) {
                putBytes(out, key);
                putValue(out, item);
            }
        }
    };
    std::visit(Visitor{out}, v.storage());
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(std::string_view s) {
    // Unsigned, because with a signed char the bytes from 0x80 up would be negative and the range
    // tests below would go wrong.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
        // Lead bytes c0 and c1 could only start overlong forms of ASCII; they and stray
        // continuation bytes fall through to the refusal.
        if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            if (c == 0xe0)
                lo = 0xa0;  // overlong
            else if (c == 0xed)
                hi = 0x9f;  // surrogates
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            if (c == 0xf0)
                lo = 0x90;  // overlong
            else if (c == 0xf4)
                hi = 0x8f;  // above U+10FFFF
        } else {
            return false;
        }
        // The distance to the end includes the lead byte, so extra + 1 bytes are needed: with
        // extra 2 and two bytes left, 2 <= 2 refuses. It must come before p[1] is read.
        if (end - p <= extra) return false;
        if (p[1] < lo || p[1] > hi) return false;
        // The second byte has already passed its narrower range, so the plain continuation test
        // starts at the third. For e4 bb 8a, extra is 2, bb and 8a pass, and p moves on by 3.
        for (int k = 2; k <= extra; ++k)
            if ((p[k] & 0xc0) != 0x80) return false;
        p += extra + 1;
    }
    return true;
}

// A cursor over bytes it does not own; they must outlive it. Each read returns false on failure
// and leaves the reason in m_error; the cursor is not put back, so the caller has to stop reading
// there.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_p(bytes.data()), m_end(bytes.data() + bytes.size()) {}

    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }
    bool atEnd() const { return m_p == m_end; }
    size_t remaining() const { return static_cast<size_t>(m_end - m_p); }

    // Keeps the first reason, the one nearest the cause, and returns false so that a read can fail
    // in one statement. The reason must not be empty, since failed() tests for just that.
    bool fail(const char* reason) {
        if (m_error.empty()) m_error = reason;
        return false;
    }

    bool byte(uint8_t& b) {
        if (m_p == m_end) return fail("truncated");
        b = static_cast<uint8_t>(*m_p++);
        return true;
    }

    // Inverse of putVarint: ac 02 gives 44 + (2 << 7) = 300. n is set only on success.
    bool varint(uint32_t& n) {
        uint64_t value = 0;
        for (int i = 0; i < 5; ++i) {
            uint8_t b;
            if (!byte(b)) return false;
            value |= static_cast<uint64_t>(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) {
                // A final zero group adds nothing, so 80 00 would be a second spelling of 0; a
                // lone 00 is fine.
                if (b == 0 && i > 0) return fail("non-minimal length");
                // Five groups hold 35 bits, hence the 64-bit accumulator: ff ff ff ff 0f is the
                // largest length accepted, ff ff ff ff 10 is one too many.
                if (value > 0xffffffffu) return fail("length out of range");
                n = static_cast<uint32_t>(value);
                return true;
            }
        }
        // The fifth byte still announced another one.
        return fail("length out of range");
    }

    bool fixed(uint64_t& n, int bytes) {
        if (remaining() < static_cast<size_t>(bytes)) return fail("truncated");
        n = 0;
        for (int i = 0; i < bytes; ++i) n |= static_cast<uint64_t>(static_cast<uint8_t>(m_p[i])) << (8 * i);
        m_p += bytes;
        return true;
    }

    bool string(std::string& s) {
        uint32_t length;
        if (!varint(length)) return false;
        // Compared with what is left before the view is made, so a false length never reaches past
        // the input.
        if (length > remaining()) return fail("length beyond the end");
        std::string_view bytes(m_p, length);
        if (!validUtf8(bytes)) return fail("invalid UTF-8");
        s.assign(bytes);
        m_p += length;
        return true;
    }

    // Reads one value of any type, recursing for elements. depth is the number of lists and maps
    // around it; out is assigned only once the value is complete, and a failure inside unwinds
    // through every level.
    bool value(Value& out, int depth) {
        uint8_t tag;
        if (!byte(tag)) return false;
        switch (tag) {
            case kNull:
                out = Value();
                return true;
            case kFalse:
            case kTrue:
                out = Value(tag == kTrue);
                return true;
            case kInt32: {
                uint64_t n;
                if (!fixed(n, 4)) return false;
                // Back through uint32_t to recover the sign: fffffffe becomes -2.
                out = Value(static_cast<int32_t>(static_cast<uint32_t>(n)));
                return true;
            }
            case kInt64: {
                uint64_t n;
                if (!fixed(n, 8)) return false;
                out = Value(static_cast<int64_t>(n));
                return true;
            }
            case kString: {
                std::string s;
                if (!string(s)) return false;
                out = Value(std::move(s));
                return true;
            }
            case kList: {
                // The outermost list has depth 0, so 64 levels pass and the 65th is refused before
                // it recurses, which bounds the stack. Scalars inside the 64th level are still
                // read.
                if (depth >= kMaxDepth) return fail("nested too deep");
                uint32_t count;
                if (!varint(count)) return false;
                // Every element takes at least one byte: a larger count cannot be honest, and checking it
                // first keeps a forged count from reserving memory.
                if (count > remaining()) return fail("count beyond the end");
                List list;
                list.reserve(count);
                for (uint32_t i = 0; i < count; ++i) {
                    Value item;
                    if (!value(item, depth + 1)) return false;
                    list.push_back(std::move(item));
                }
                out = Value(std::move(list));
                return true;
            }
            case kMap: {
                if (depth >= kMaxDepth) return fail("nested too deep");
                uint32_t count;
                if (!varint(count)) return false;
                // With 5 bytes left at most 2 entries can follow.
                if (count > remaining() / 2)  // a key length byte and a tag byte at least
                    return fail("count beyond the end");
                Map map;
                for (uint32_t i = 0; i < count; ++i) {
                    std::string key;
                    if (!string(key)) return false;
                    Value item;
                    if (!value(item, depth + 1)) return false;
                    // Keys come in ascending order; a repeated or unordered key would lose data on decoding.
                    if (!map.empty() && !(map.rbegin()->first < key))
                        return fail("map keys out of order or repeated");
                    // The check above proves the key is the largest so far, so the end is the
                    // right hint and no search is needed.
                    map.emplace_hint(map.end(), std::move(key), std::move(item));
                }
                out = Value(std::move(map));
                return true;
            }
            default:
                return fail("unknown tag");
        }
    }

    // Called once reading is over. An earlier failure keeps its own reason, although it usually
    // leaves bytes unread as well.
    bool finish() {
        if (!failed() && !atEnd()) return fail("trailing bytes");
        return !failed();
    }

private:
    const char* m_p;
    const char* m_end;
    std::string m_error;
};

// Runs before any parsing. Exactly kMaxEncodedSize bytes still pass, and error is written only on
// refusal.
bool checkSize(std::string_view bytes, std::string* error) {
    if (bytes.size() <= kMaxEncodedSize) return true;
    if (error) *error = "message too long";
    return false;
}

// The common end of the decoders: hands the value out only if the reader finished without failure,
// otherwise drops whatever was half filled. Callers pass an rvalue, so T is deduced as a plain
// type and not a reference.
template <typename T>
std::optional<T> result(Reader& r, T&& value, std::string* error) {
    if (r.finish()) return std::move(value);
    if (error) *error = r.error();
    return std::nullopt;
}

}  // namespace

// The pointer leads into this value's own map, so it lasts only while the value lives unchanged. A
// key that holds null gives a pointer to a null Value, not nullptr.
const Value* Value::find(const std::string& key) const {
    const Map* m = std::get_if<Map>(&m_v);
    if (!m) return nullptr;
    auto it = m->find(key);
    return it == m->end() ? nullptr : &it->second;
}

std::string encodeValue(const Value& v) {
    std::string out;
    putValue(out, v);
    return out;
}

std::optional<Value> decodeValue(std::string_view bytes, std::string* error) {
    if (!checkSize(bytes, error)) return std::nullopt;
    Reader r(bytes);
    Value v;
    // The returned bool can be ignored: the reader remembers the failure and result() looks at it.
    r.value(v, 0);
    return result(r, std::move(v), error);
}

// The method needs no tag because it is always a string: "ping" with a null argument is 04 70 69
// 6e 67 00.
std::string encodeCall(const MethodCall& call) {
    std::string out;
    putBytes(out, call.method);
    putValue(out, call.argument);
    return out;
}

std::optional<MethodCall> decodeCall(std::string_view bytes, std::string* error) {
    if (!checkSize(bytes, error)) return std::nullopt;
    Reader r(bytes);
    MethodCall call;
    // The argument is read only after a good method name; otherwise the cursor would not stand at
    // its tag.
    if (r.string(call.method)) r.value(call.argument, 0);
    return result(r, std::move(call), error);
}

// Writes only the fields that belong to the kind; a value left in an error reply does not cross.
std::string encodeReply(const Reply& reply) {
    std::string out;
    switch (reply.kind) {
        case Reply::Kind::Success:
            out.push_back(static_cast<char>(kSuccess));
            putValue(out, reply.value);
            break;
        case Reply::Kind::Error:
            out.push_back(static_cast<char>(kError));
            putBytes(out, reply.code);
            putBytes(out, reply.message);
            break;
        case Reply::Kind::NotImplemented:
            out.push_back(static_cast<char>(kNotImplemented));
            break;
    }
    return out;
}

std::optional<Reply> decodeReply(std::string_view bytes, std::string* error) {
    if (!checkSize(bytes, error)) return std::nullopt;
    Reader r(bytes);
    Reply reply;
    uint8_t kind = 0;
    // Empty input fails here as "truncated"; without the test the initial 0 would pass for
    // kSuccess.
    if (r.byte(kind)) {
        switch (kind) {
            case kSuccess:
                reply.kind = Reply::Kind::Success;
                r.value(reply.value, 0);
                break;
            case kError:
                reply.kind = Reply::Kind::Error;
                if (r.string(reply.code)) r.string(reply.message);
                break;
            case kNotImplemented:
                reply.kind = Reply::Kind::NotImplemented;
                break;
            default:
                r.fail("unknown reply kind");
        }
    }
    return result(r, std::move(reply), error);
}

}  // namespace quillara::channels
