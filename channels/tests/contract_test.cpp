// The channel contract: each channel's decoder over tables of good and bad calls (what a bad
// argument turns into, which calls are refused and how), every message surviving its encoder and
// decoder unchanged, the wire form of the calls the desktop agent sends, and the default shortcuts.
#include <gtest/gtest.h>

#include "channels/desktopchannel.h"
#include "channels/speechchannel.h"
#include "channels/translatechannel.h"

using namespace quillara::channels;

namespace {

// The key in the pair is const so that the braced list can be handed to Map as it is, which lets a
// row write its members inline.
Value args(std::initializer_list<std::pair<const std::string, Value>> members) {
    return Value(Map(members));
}

const Value kNone;
// A non-null argument that is not a map. Decoders with required members must refuse it, and the
// others must treat it like a missing argument.
const Value kList = Value(List{Value("x")});

// A row: a call, and either the message it decodes to or the refusal's kind and error code.
template <typename Message>
struct Row {
    const char* name;
    const char* method;
    Value argument;
    std::optional<Message> message;
    // These two defaults count only when `message` is empty. A row that ends in std::nullopt
    // therefore expects "not implemented" with an empty code, and any other refusal has to be
    // spelled out.
    Reply::Kind refusal = Reply::Kind::NotImplemented;
    const char* code = "";
};

// Runs one table through one decoder. The decoder is a template parameter, so the three channels
// share this loop although their message types differ. The row's name is added to each expectation
// because a failure is reported at the line in here, not at the row that caused it.
template <typename Message, typename Decode>
void check(const std::vector<Row<Message>>& rows, Decode decode) {
    for (const auto& row : rows) {
        const Decoded<Message> got = decode(MethodCall{row.method, row.argument});
        if (row.message) {
            // ASSERT leaves this function, so the first wrongly refused row ends its table. It has
            // to come before the comparison, which dereferences the message.
            ASSERT_TRUE(got.message.has_value()) << row.name << ": refused " << got.refusal.code;
            EXPECT_TRUE(*got.message == *row.message) << row.name;
        } else {
            EXPECT_FALSE(got.message.has_value()) << row.name;
            EXPECT_EQ(got.refusal.kind, row.refusal) << row.name;
            // The decoder's code is a std::string, so this compares characters and not the address
            // of the literal.
            EXPECT_EQ(got.refusal.code, row.code) << row.name;
        }
    }
}

}  // namespace

// Nothing on this channel is refused for its argument. A shortcut id that is 7, 0, -2, the string
// "2" or an int64 becomes 1, and a language that is empty or not a string becomes "ko". A partial
// translation needs both members: with the request given as "5" the good text "x" is dropped too
// and an empty message comes out, while an empty text with request 5 is kept as it is.
TEST(DesktopChannel, BadArgumentsTakeTheDefaultsAndUnknownMethodsAreNotImplemented) {
    using R = Row<DesktopCall>;
    const std::vector<R> rows = {
        {"axTrusted", "axTrusted", kNone, AxTrustedCall{}},
        {"axTrusted ignores an argument", "axTrusted", args({{"x", Value(1)}}), AxTrustedCall{}},
        {"askAx", "askAx", kNone, AskAxCall{}},
        {"hotkeys", "hotkeys", kNone, HotkeysCall{}},
        {"cancelRecord", "cancelRecord", kNone, CancelRecordCall{}},
        {"resetHotkeys", "resetHotkeys", kNone, ResetHotkeysCall{}},
        {"record 2", "recordHotkey", args({{"id", Value(2)}}), RecordHotkeyCall{2}},
        {"record 1", "recordHotkey", args({{"id", Value(1)}}), RecordHotkeyCall{1}},
        {"record 7: no such shortcut", "recordHotkey", args({{"id", Value(7)}}), RecordHotkeyCall{1}},
        {"record 0", "recordHotkey", args({{"id", Value(0)}}), RecordHotkeyCall{1}},
        {"record -2", "recordHotkey", args({{"id", Value(-2)}}), RecordHotkeyCall{1}},
        {"record \"2\"", "recordHotkey", args({{"id", Value("2")}}), RecordHotkeyCall{1}},
        {"record int64 2", "recordHotkey", args({{"id", Value(int64_t{2})}}), RecordHotkeyCall{1}},
        {"record without argument", "recordHotkey", kNone, RecordHotkeyCall{1}},
        {"record with a list", "recordHotkey", kList, RecordHotkeyCall{1}},
        {"setLang en", "setLang", args({{"lang", Value("en")}}), SetLangCall{"en"}},
        {"setLang empty", "setLang", args({{"lang", Value("")}}), SetLangCall{"ko"}},
        {"setLang a number", "setLang", args({{"lang", Value(3)}}), SetLangCall{"ko"}},
        {"setLang without argument", "setLang", kNone, SetLangCall{"ko"}},
        {"partial", "partialTranslation", args({{"request", Value(5)}, {"text", Value("今")}}),
         PartialTranslationCall{5, "今"}},
        {"partial, empty text", "partialTranslation", args({{"request", Value(5)}, {"text", Value("")}}),
         PartialTranslationCall{5, ""}},
        {"partial, request a string", "partialTranslation",
         args({{"request", Value("5")}, {"text", Value("x")}}), PartialTranslationCall{}},
        {"partial without text", "partialTranslation", args({{"request", Value(5)}}),
         PartialTranslationCall{}},
        {"partial without argument", "partialTranslation", kNone, PartialTranslationCall{}},
        {"unknown", "noSuchMethod", kNone, std::nullopt},
        {"case matters", "AxTrusted", kNone, std::nullopt},
        {"empty name", "", kNone, std::nullopt},
        {"a translate method", "translate", args({{"text", Value("x")}}), std::nullopt},
    };
    check(rows, decodeDesktopCall);
}

// Only the required members can cause a refusal: "text" for one translation, "texts" and "target"
// for many. An optional member of the wrong type counts as absent, so stream "6" leaves the stream
// unset, origin 3 gives "shortcut2" and private 1 gives false. The method name is judged before
// the argument, which is why an unknown method with no argument is "not implemented" and not a bad
// argument.
TEST(TranslateChannel, CallsDecodeWithTheirOptionsAndBadArgumentsAreRefused) {
    using R = Row<TranslateChannelCall>;
    // Filled in by name because these set members from the middle of the struct. The rows that
    // write TranslateCall{"x"} leave the optional members unset and the tag at its defaults.
    TranslateCall full;
    full.text = "오늘";
    full.source = "ko";
    full.target = "ja";
    full.stream = 6;
    full.tag = {"hover", true};
    TranslateManyCall many;
    many.texts = {"a", "b"};
    many.target = "ja";
    TranslateCall sourceOnly;
    sourceOnly.text = "x";
    sourceOnly.source = "ja";
    // Builds a row that expects an error reply with kErrorBadArgs. Rows written without it and
    // ending in std::nullopt expect "not implemented", so the two kinds of refusal stay distinct
    // in the table.
    const auto bad = [](const char* name, const char* method, Value argument) {
        return R{name, method, std::move(argument), std::nullopt, Reply::Kind::Error, kErrorBadArgs};
    };
    const std::vector<R> rows = {
        {"text alone", "translate", args({{"text", Value("x")}}), TranslateCall{"x"}},
        {"every member", "translate",
         args({{"text", Value("오늘")},
               {"source", Value("ko")},
               {"target", Value("ja")},
               {"stream", Value(6)},
               {"origin", Value("hover")},
               {"private", Value(true)}}),
         full},
        {"members of the wrong type are not there", "translate",
         args({{"text", Value("x")},
               {"source", Value(1)},
               {"target", kNone},
               {"stream", Value("6")},
               {"origin", Value(3)},
               {"private", Value(1)}}),
         TranslateCall{"x"}},
        {"source without target is the handler's to judge", "translate",
         args({{"text", Value("x")}, {"source", Value("ja")}}), sourceOnly},
        {"many", "translateMany",
         args({{"texts", Value(List{Value("a"), Value("b")})}, {"target", Value("ja")}}), many},
        {"cancel", "cancel", kNone, CancelTranslationCall{}},
        {"warmUp", "warmUp", kNone, WarmUpCall{}},
        {"stopped ignores a bad argument", "stopped", kList, StoppedCall{}},
        bad("no argument", "translate", kNone),
        bad("argument a list", "translate", kList),
        bad("text missing", "translate", args({{"target", Value("ja")}})),
        bad("text not a string", "translate", args({{"text", Value(3)}})),
        bad("many without argument", "translateMany", kNone),
        bad("texts missing", "translateMany", args({{"target", Value("ja")}})),
        bad("texts not a list", "translateMany", args({{"texts", Value("a")}, {"target", Value("ja")}})),
        bad("target missing", "translateMany", args({{"texts", Value(List{Value("a")})}})),
        bad("a text not a string", "translateMany",
            args({{"texts", Value(List{kNone})}, {"target", Value("ja")}})),
        {"unknown, whatever its argument", "translateAll", kNone, std::nullopt},
        {"unknown with a map", "nope", args({{"text", Value("x")}}), std::nullopt},
        {"a desktop method", "setLang", args({{"lang", Value("ko")}}), std::nullopt},
    };
    check(rows, decodeTranslateCall);
}

// This decoder refuses only unknown methods. A missing or mistyped text or language becomes an
// empty string, and a gender that is missing or empty becomes "female", so even "speak" without an
// argument decodes.
TEST(SpeechChannel, MissingMembersAreEmptyAndTheGenderDefaultsToFemale) {
    using R = Row<SpeechCall>;
    const std::vector<R> rows = {
        {"speak", "speak", args({{"text", Value("안녕")}, {"lang", Value("ko")}, {"gender", Value("male")}}),
         SpeakCall{"안녕", "ko", "male"}},
        {"no gender", "speak", args({{"text", Value("a")}, {"lang", Value("en")}}),
         SpeakCall{"a", "en", "female"}},
        {"empty gender", "speak", args({{"text", Value("a")}, {"gender", Value("")}}),
         SpeakCall{"a", "", "female"}},
        {"members not strings", "speak", args({{"text", Value(1)}, {"lang", kList}}),
         SpeakCall{"", "", "female"}},
        {"no argument", "speak", kNone, SpeakCall{"", "", "female"}},
        {"stop", "stop", kNone, StopSpeakingCall{}},
        {"speaking", "speaking", kNone, SpeakingCall{}},
        {"unknown", "say", kNone, std::nullopt},
        {"a translate method", "stopped", kNone, std::nullopt},
    };
    check(rows, decodeSpeechCall);
}

// What one end encodes, the other decodes to the same message, through the real codec.
TEST(ChannelContract, EveryMessageSurvivesEncodingAndDecoding) {
    // Goes through the byte form as well as the message form, so a value type that the codec
    // cannot carry fails here too. value() throws when the bytes cannot be read back, which gtest
    // reports as a failure of the test.
    const auto wire = [](const MethodCall& call) { return decodeCall(encodeCall(call)).value(); };
    // One message for each alternative; a new call has to be added here by hand. The values differ
    // from the decoder's fallbacks on purpose: shortcut 2 and not 1, "ja" and not "ko". A member
    // lost on the way would otherwise be replaced by its default and the comparison would still
    // hold.
    const DesktopCall desktop[] = {
        AxTrustedCall{},    AskAxCall{},        HotkeysCall{},     RecordHotkeyCall{2},
        CancelRecordCall{}, ResetHotkeysCall{}, SetLangCall{"ja"}, PartialTranslationCall{3, "今日"}};
    for (const DesktopCall& m : desktop) {
        const auto got = decodeDesktopCall(wire(encodeDesktopCall(m))).message;
        // The number printed is the alternative's index in the variant. In the translate loop
        // below, 1 means TranslateManyCall.
        ASSERT_TRUE(got.has_value()) << m.index();
        EXPECT_TRUE(*got == m) << m.index();
    }
    // The source stays unset here and must come back unset, not as an empty string. The tag
    // differs from its defaults in both members.
    TranslateCall text;
    text.text = "안녕";
    text.target = "ja";
    text.stream = 9;
    text.tag = {"selection", true};
    TranslateManyCall many;
    // The empty string in the middle must keep its place, since the answer to this call has one
    // translation for each text.
    many.texts = {"a", "", "한"};
    many.target = "ko";
    many.source = "ja";
    const TranslateChannelCall translate[] = {text, many, CancelTranslationCall{}, WarmUpCall{},
                                              StoppedCall{}};
    for (const TranslateChannelCall& m : translate) {
        const auto got = decodeTranslateCall(wire(encodeTranslateCall(m))).message;
        ASSERT_TRUE(got.has_value()) << m.index();
        EXPECT_TRUE(*got == m) << m.index();
    }
    // "male" is used because "female" is what the decoder fills in when the gender is missing.
    const SpeechCall speech[] = {SpeakCall{"こんにちは", "ja", "male"}, StopSpeakingCall{}, SpeakingCall{}};
    for (const SpeechCall& m : speech) {
        const auto got = decodeSpeechCall(wire(encodeSpeechCall(m))).message;
        ASSERT_TRUE(got.has_value()) << m.index();
        EXPECT_TRUE(*got == m) << m.index();
    }
}

// The desktop agent's "translate" carries exactly these members: "private" and "stream" only when
// set, so the application logic's defaults hold otherwise.
TEST(TranslateChannel, TheAgentsCallCarriesOnlyTheMembersThatAreSet) {
    // The origin is sent even when it is the default "shortcut2", while a false "private" and an
    // unset source, target or stream leave no key behind.
    TranslateCall plain;
    plain.text = "x";
    EXPECT_EQ(encodeTranslateCall(plain).argument,
              args({{"text", Value("x")}, {"origin", Value("shortcut2")}}));
    TranslateCall streamed = plain;
    streamed.stream = 4;
    streamed.tag = {"typing", true};
    EXPECT_EQ(encodeTranslateCall(streamed).argument, args({{"text", Value("x")},
                                                            {"origin", Value("typing")},
                                                            {"private", Value(true)},
                                                            {"stream", Value(4)}}));
    // A call without members carries null and not an empty map.
    EXPECT_EQ(encodeTranslateCall(CancelTranslationCall{}).method, "cancel");
    EXPECT_TRUE(encodeTranslateCall(CancelTranslationCall{}).argument.isNull());
}

// The answer to a shortcut request is an outer list with one inner list of key names for each
// shortcut. Null is accepted and means no shortcuts; anything else of the wrong shape gives no
// list and fills in the error text.
TEST(DesktopChannel, ShortcutListAnswersAreListsOfListsOfStrings) {
    EXPECT_EQ(decodeShortcutList(kNone), ShortcutList{});
    const ShortcutList two = {{"Ctrl", "J"}, {"Ctrl", "Alt", "K"}};
    EXPECT_EQ(decodeShortcutList(encodeShortcutList(two)), two);
    // Each value is wrong at another depth: no list at all, an outer list that holds a string, an
    // inner list that holds a number, and a bool.
    const Value bad[] = {Value("Ctrl+J"), Value(List{Value("Ctrl")}),
                         Value(List{Value(List{Value("Ctrl"), Value(3)})}), Value(true)};
    for (size_t i = 0; i < std::size(bad); ++i) {
        // Declared inside the loop so that the text left by one value cannot satisfy the check for
        // the next.
        std::string error;
        EXPECT_FALSE(decodeShortcutList(bad[i], &error).has_value()) << i;
        EXPECT_FALSE(error.empty()) << i;
    }
    // Null counts as not trusted, while a number gives no answer at all. The comparisons tell the
    // two apart, because an empty optional is not equal to false.
    EXPECT_EQ(decodeTrusted(kNone), false);
    EXPECT_EQ(decodeTrusted(Value(true)), true);
    EXPECT_EQ(decodeTrusted(Value(false)), false);
    EXPECT_EQ(decodeTrusted(Value(1)), std::nullopt);
}

TEST(Shortcuts, TheDefaultsAreCtrlJCtrlKAndCtrlShiftK) {
    // The order matters as well as the content: position 0 is the shortcut with id 1, and the
    // agent stores and registers shortcuts by that position.
    EXPECT_EQ(defaultShortcutList(), (ShortcutList{{"Ctrl", "J"}, {"Ctrl", "K"}, {"Ctrl", "Shift", "K"}}));
    EXPECT_EQ(kHotkeyCount, kDefaultHotkeys.size());
    EXPECT_EQ(hotkeyText(kDefaultHotkeys[0]), "Ctrl+J");
}
