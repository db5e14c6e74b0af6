// The channel codec: generated values survive a round trip unchanged, every strict prefix of an
// encoding is rejected, and a table of malformed inputs is rejected with a reason, never a crash.
#include "channels/channels.h"

#include <gtest/gtest.h>

#include <random>

using namespace quillara::channels;

namespace {

// Encodes one code point in one to four bytes, the lead byte carrying the top bits and each
// following byte six more. U+D55C takes the three-byte branch and gives ED 95 9C. Nothing is
// checked here, so a surrogate would come out as invalid UTF-8; callers have to keep those away.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xc0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xe0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        s += static_cast<char>(0xf0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (c & 0x3f));
    }
    return s;
}

// Random source for test data. All draws come from one seeded engine, so the same seed and
// standard library repeat the same sequence, and the case number in a failure message is enough to
// find the value again. Adding or reordering draws changes everything generated after them.
class Generator {
public:
    explicit Generator(uint32_t seed) : m_rng(seed) {}

    // maxLength counts code points, not bytes: text(40) can be up to 160 bytes long. Each
    // character comes with equal chance from printable ASCII, the edge table, the Hangul syllables
    // or the whole code point range.
    std::string text(int maxLength) {
        // The borders between UTF-8 lengths and both neighbours of the surrogate range. U+0000 is
        // among them, so generated strings can contain zero bytes and must not be handled as C
        // strings.
        static const char32_t edges[] = {0,      0x7f,   0x80,    0x7ff,    0x800, 0xd7ff, 0xe000,
                                         0xfeff, 0xffff, 0x10000, 0x10ffff, U'한', U'あ',  U'😀'};
        std::string s;
        int n = pick(0, maxLength);
        for (int i = 0; i < n; ++i) {
            switch (pick(0, 3)) {
                case 0:
                    s += utf8(static_cast<char32_t>(pick(0x20, 0x7e)));
                    break;
                case 1:
                    s += utf8(edges[pick(0, std::size(edges) - 1)]);
                    break;
                case 2:
                    s += utf8(static_cast<char32_t>(pick(0xac00, 0xd7a3)));
                    break;
                default: {
                    char32_t c = static_cast<char32_t>(pick(0, 0x10ffff));
                    // Surrogates have no valid UTF-8 form and the decoder refuses them, so a round
                    // trip would fail for a reason that is not a codec error.
                    if (c >= 0xd800 && c <= 0xdfff) c = 0xfffd;
                    s += utf8(c);
                }
            }
        }
        return s;
    }

    // depth is the number of container levels still allowed. At 0 or below only kinds 0 to 4 can
    // be drawn, which are the scalars and strings, and that ends the recursion.
    Value value(int depth) {
        int kind = pick(0, depth <= 0 ? 4 : 6);
        switch (kind) {
            case 0:
                return Value();
            case 1:
                return Value(pick(0, 1) == 1);
            case 2: {
                // Half of the draws come from this table, since a uniform 32-bit draw would hardly
                // ever hit the limits or small numbers.
                static const int32_t edges[] = {0, 1, -1, INT32_MIN, INT32_MAX, 127, 128, -129};
                return pick(0, 1) ? Value(edges[pick(0, std::size(edges) - 1)])
                                  : Value(static_cast<int32_t>(m_rng()));
            }
            case 3: {
                static const int64_t edges[] = {0, -1, INT64_MIN, INT64_MAX, int64_t(1) << 32};
                // One engine draw has 32 bits, so two are combined into the high and low halves.
                return pick(0, 1) ? Value(edges[pick(0, std::size(edges) - 1)])
                                  : Value(static_cast<int64_t>((uint64_t(m_rng()) << 32) | m_rng()));
            }
            case 4:
                return Value(text(40));
            case 5: {
                List l;
                for (int i = pick(0, 5); i > 0; --i) l.push_back(value(depth - 1));
                return Value(std::move(l));
            }
            default: {
                Map m;
                // A key drawn twice overwrites the earlier member, so the map may end up with
                // fewer members than were drawn.
                for (int i = pick(0, 5); i > 0; --i) m[text(8)] = value(depth - 1);
                return Value(std::move(m));
            }
        }
    }

    // Both ends are included and lo must not exceed hi, which is why table lookups pass the size
    // minus 1.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

private:
    std::mt19937 m_rng;
};

// Wraps an integer in the given number of containers, lists and maps in turn, so that both kinds
// count toward the depth. nested(3) is a list holding a map {"k": list of 1}.
Value nested(int levels) {
    Value v = Value(int32_t(1));
    for (int i = 0; i < levels; ++i) v = (i % 2) ? Value(Map{{"k", v}}) : Value(List{v});
    return v;
}

}  // namespace

// Sends each generated value through all three encodings: alone, as a call argument and as a
// successful reply.
TEST(ChannelCodec, GeneratedValuesCallsAndRepliesRoundTrip) {
    Generator gen(20261231);
    for (int i = 0; i < 3000; ++i) {
        Value v = gen.value(gen.pick(0, 6));
        std::string bytes = encodeValue(v);
        std::string error;
        auto back = decodeValue(bytes, &error);
        // Has to be an ASSERT: the next line dereferences the result.
        ASSERT_TRUE(back) << "case " << i << ": " << error;
        ASSERT_EQ(*back, v) << "case " << i;
        // Canonical: encoding the decoded value gives the same bytes.
        ASSERT_EQ(encodeValue(*back), bytes);

        MethodCall call{gen.text(12), v};
        auto callBack = decodeCall(encodeCall(call));
        ASSERT_TRUE(callBack);
        EXPECT_EQ(callBack->method, call.method);
        EXPECT_EQ(callBack->argument, call.argument);

        Reply replies[] = {Reply::success(v), Reply::error(gen.text(6), gen.text(30)),
                           Reply::notImplemented()};
        // All four fields are compared for every kind, so a field that a kind does not use must
        // also come back as it was.
        for (const Reply& r : replies) {
            auto rb = decodeReply(encodeReply(r));
            ASSERT_TRUE(rb);
            EXPECT_EQ(rb->kind, r.kind);
            EXPECT_EQ(rb->value, r.value);
            EXPECT_EQ(rb->code, r.code);
            EXPECT_EQ(rb->message, r.message);
        }
    }
}

// Cuts each encoded call at every length from 0 to one byte short of complete, so the cut falls
// inside the method name as well as inside the argument. Each cut must also leave a reason.
TEST(ChannelCodec, EveryStrictPrefixIsRejected) {
    Generator gen(7);
    for (int i = 0; i < 200; ++i) {
        std::string bytes = encodeCall({gen.text(10), gen.value(4)});
        for (size_t n = 0; n < bytes.size(); ++n) {
            std::string error;
            ASSERT_FALSE(decodeCall(std::string_view(bytes).substr(0, n), &error)) << "prefix " << n;
            EXPECT_FALSE(error.empty());
        }
    }
}

// Only containers count toward the limit: nested(kMaxDepth) holds one more value, the integer in
// the middle, and still decodes. The encoder does not enforce the limit, so the bytes that are too
// deep reach the decoder and the refusal is its own.
TEST(ChannelCodec, DepthLimitIsSixtyFourLevels) {
    EXPECT_TRUE(decodeValue(encodeValue(nested(kMaxDepth))));
    std::string error;
    EXPECT_FALSE(decodeValue(encodeValue(nested(kMaxDepth + 1)), &error));
    EXPECT_EQ(error, "nested too deep");
    // A call argument and a reply value count their depth the same way.
    EXPECT_TRUE(decodeCall(encodeCall({"m", nested(kMaxDepth)})));
    EXPECT_FALSE(decodeCall(encodeCall({"m", nested(kMaxDepth + 1)})));
    EXPECT_FALSE(decodeReply(encodeReply(Reply::success(nested(kMaxDepth + 1)))));
}

TEST(ChannelCodec, MalformedInputsAreRejectedWithAReason) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    std::string deep65;  // 65 "list of one" headers around a null
    for (int i = 0; i < 65; ++i) deep65 += "\x06\x01"s;
    // Appended as a char on purpose of the zero byte: a plain "\x00" literal would count as an
    // empty C string and add nothing.
    deep65 += '\x00';
    // The s suffix keeps zero bytes inside the inputs, which a conversion from const char* would
    // cut off. Some literals are split because a hex escape takes in every hex digit that follows:
    // "\x05" directly followed by "abcd" would be read as one escape. Keep both habits when adding
    // rows.
    const Case cases[] = {
        {"empty", ""s, "truncated"},
        {"unknown tag", "\x08"s, "unknown tag"},
        {"tag 0xff", "\xff"s, "unknown tag"},
        {"int32 short", "\x03\x01\x02\x03"s, "truncated"},
        {"int64 short", "\x04\x01\x02\x03\x04\x05\x06\x07"s, "truncated"},
        {"string length beyond the end",
         "\x05\x05"
         "abcd"s,
         "length beyond the end"},
        {"string length 2^32-1",
         "\x05\xff\xff\xff\xff\x0f"
         "ab"s,
         "length beyond the end"},
        {"varint of six bytes", "\x05\x80\x80\x80\x80\x80\x01"s, "length out of range"},
        {"varint above 2^32", "\x05\xff\xff\xff\xff\x1f"s, "length out of range"},
        {"non-minimal varint",
         "\x05\x81\x00"
         "a"s,
         "non-minimal length"},
        {"list count beyond the end", "\x06\xff\xff\xff\xff\x0f\x00"s, "count beyond the end"},
        {"map count beyond the end",
         "\x07\x10\x01"
         "a\x00"s,
         "count beyond the end"},
        {"list item missing", "\x06\x02\x05\x00"s, "truncated"},
        {"trailing bytes", "\x00\x00"s, "trailing bytes"},
        {"lone continuation byte", "\x05\x01\x80"s, "invalid UTF-8"},
        {"overlong slash", "\x05\x02\xc0\xaf"s, "invalid UTF-8"},
        {"overlong three-byte", "\x05\x03\xe0\x80\xaf"s, "invalid UTF-8"},
        {"surrogate", "\x05\x03\xed\xa0\x80"s, "invalid UTF-8"},
        {"above U+10FFFF", "\x05\x04\xf4\x90\x80\x80"s, "invalid UTF-8"},
        {"cut sequence", "\x05\x02\xe3\x81"s, "invalid UTF-8"},
        {"bad UTF-8 map key", "\x07\x01\x01\xff\x00"s, "invalid UTF-8"},
        {"map keys unordered",
         "\x07\x02\x01"
         "b\x00\x01"
         "a\x00"s,
         "map keys out of order or repeated"},
        {"map key repeated",
         "\x07\x02\x01"
         "a\x00\x01"
         "a\x01"s,
         "map keys out of order or repeated"},
        {"65 nested lists", deep65, "nested too deep"},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so a reason left by the row before cannot satisfy the comparison.
        std::string error;
        EXPECT_FALSE(decodeValue(c.bytes, &error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
    }

    // The same check for the two outer formats; `call` selects decodeCall or decodeReply.
    struct Other {
        const char* name;
        bool call;
        std::string bytes;
        const char* reason;
    };
    const Other others[] = {
        {"call without argument", true, "\x01m"s, "truncated"},
        {"call method bad UTF-8", true, "\x01\xfe\x00"s, "invalid UTF-8"},
        {"call trailing", true, "\x01m\x00\x00"s, "trailing bytes"},
        {"reply unknown kind", false, "\x03"s, "unknown reply kind"},
        {"reply error without message", false,
         "\x01\x01"
         "c"s,
         "truncated"},
        {"reply not implemented trailing", false, "\x02\x00"s, "trailing bytes"},
        {"reply success bad tag", false, "\x00\x09"s, "unknown tag"},
    };
    for (const Other& o : others) {
        std::string error;
        // The decoders return different optional types, so each result is turned into a bool to
        // give the conditional one common type.
        bool ok = o.call ? bool(decodeCall(o.bytes, &error)) : bool(decodeReply(o.bytes, &error));
        EXPECT_FALSE(ok) << o.name;
        EXPECT_EQ(error, o.reason) << o.name;
    }
}

TEST(ChannelCodec, OverLongMessageIsRejectedBeforeReading) {
    // The text of the reason proves that the size is tested first: a zero byte is a complete null
    // value, so reading these bytes would end in "trailing bytes" instead.
    std::string big(kMaxEncodedSize + 1, '\0');
    std::string error;
    EXPECT_FALSE(decodeValue(big, &error));
    EXPECT_EQ(error, "message too long");
    // Just at the limit a single string still decodes.
    std::string s(kMaxEncodedSize - 6, 'a');
    // The 6 bytes held back make room for the tag byte and a length of up to five bytes.
    auto v = decodeValue(encodeValue(Value(s)));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->asString().size(), s.size());
}

// Looking up a member in a list or in null gives a null pointer instead of failing. The channel
// decoders depend on this, since they call find() on the argument without first checking that it
// is a map.
TEST(ChannelCodec, FindLooksUpMapMembersOnly) {
    Value m(Map{{"id", Value(int32_t(2))}});
    ASSERT_NE(m.find("id"), nullptr);
    EXPECT_EQ(m.find("id")->asInt32(), 2);
    EXPECT_EQ(m.find("lang"), nullptr);
    EXPECT_EQ(Value(List{}).find("id"), nullptr);
    EXPECT_EQ(Value().find("id"), nullptr);
}
