// The text set by UI language and the texts with arguments.
#include <gtest/gtest.h>

#include "app/uitexts.h"

using quillara::T;

// The text set and the language's own name resolve separately. The codes "zh-hans" and "fr" fall
// back to the English set, yet mine() still names Chinese (Simplified) and French, so a language
// without its own set keeps its name.
TEST(UiTexts, SetIsChosenByExactCode) {
    struct Row {
        const char* code;
        T::Set set;
        const char* translate;
        const char* mine;
    };
    const Row rows[] = {
        {"ko", T::Set::ko, "번역", "한국어"},
        {"ja", T::Set::ja, "翻訳", "日本語"},
        {"en", T::Set::en, "Translate", "English"},
        {"zh-hans", T::Set::en, "Translate", "Chinese (Simplified)"},
        {"fr", T::Set::en, "Translate", "French"},
        {"KO", T::Set::en, "Translate", "Korean"},  // not exactly "ko"; an unknown code names as Korean
        {"", T::Set::en, "Translate", "Korean"},
    };
    // The code streamed into each check identifies the failing row, and EXPECT lets the remaining
    // rows run after a failure.
    for (const Row& r : rows) {
        T t(QString::fromUtf8(r.code));
        EXPECT_EQ(t.set(), r.set) << r.code;
        EXPECT_EQ(t.translate(), QString::fromUtf8(r.translate)) << r.code;
        EXPECT_EQ(t.mine(), QString::fromUtf8(r.mine)) << r.code;
    }
}

// The constructor's code picks both the wording and the language typed in; the argument names only
// the target language.
TEST(UiTexts, TypeHintNamesBothLanguagesInTheUiLanguage) {
    EXPECT_EQ(T("ja").typeHint("ko"), QString::fromUtf8("日本語で書くと韓国語に翻訳します"));
    EXPECT_EQ(T("ko").typeHint("ja"), QString::fromUtf8("한국어로 쓰면 일본어로 번역해요"));
    EXPECT_EQ(T("en").typeHint("ja"), QString::fromUtf8("Type in English to get Japanese"));
}

TEST(UiTexts, TextsWithArguments) {
    EXPECT_EQ(T("en").getModel("1.8GB"), QString::fromUtf8("Download the model (1.8GB)"));
    EXPECT_EQ(T("ja").getModel("1.8GB"), QString::fromUtf8("翻訳モデルをダウンロード（1.8GB）"));
    EXPECT_EQ(T("ko").downloading(99), QString::fromUtf8("번역 모델 받는 중 99%"));
    EXPECT_EQ(
        T("en").kBody("Ctrl+K"),
        QString::fromUtf8("Hover over text to get a Translate button, or select text and press Ctrl+K."));
    EXPECT_EQ(
        T("ko").doneMac("Ctrl+J", "Alt+K"),
        QString::fromUtf8(
            "쓴 글은 Ctrl+J 로 바로 바꾸고, 받은 글은 마우스를 올리거나 골라서 Alt+K 를 누르면 번역돼요."));
    // Only the opening is compared, so the rest of the body can change without breaking this
    // check.
    EXPECT_TRUE(T("ja").jBody("ko").startsWith(
        QString::fromUtf8("日本語で書くと韓国語に、ほかの言語は日本語に変わります。")));
    // French has no set of its own: the English sentence is used, with French filled in at both
    // places.
    EXPECT_TRUE(T("fr").jBody("ja").startsWith(
        QString::fromUtf8("Text in French becomes Japanese; anything else becomes French.")));
}
