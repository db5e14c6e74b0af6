// The history behind the bridge, over the engine and the stand-in library on a real SQLite file:
// what reaches the file, and which changes make a stored translation no longer answer a request.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "app/bridge.h"
#include "app/history.h"
#include "app/prefs.h"
#include "app/tests/testengine.h"
#include "engine/plamo/tests/service/standincontrol.h"

using namespace quillara;
using namespace quillara::testing;

namespace {

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        model = dir.filePath(QStringLiteral("model.gguf"));
        prefs = std::make_unique<Prefs>(dir.filePath(QStringLiteral("settings.ini")));
        engine = std::make_unique<PlamoEngine>(standInEngine(model));
        bridge = std::make_unique<TranslationBridge>(*engine);
        bridge->setPair(u"ko", u"ja");
        restart();
    }
    void TearDown() override { bridge->setHistory(nullptr); }

    // A new History on the same file, as after a restart of the program; the bridge's memory cache
    // is emptied with it (setTranslateNames), so only the file can answer.
    void restart() {
        bridge->setHistory(nullptr);
        history.reset();
        History::Options o;
        o.file = dir.filePath(QStringLiteral("history.db"));
        o.modelFile = [this] { return model; };
        o.programVersion = version;
        history = std::make_unique<History>(*prefs, o);
        ASSERT_TRUE(history->available()) << history->problem().toStdString();
        bridge->setHistory(history.get());
        bridge->setTranslateNames(names);
    }

    // Translates and says whether the engine was asked. The stand-in echoes its input, which the
    // history takes for a quick answer and skips, so it is given a translation to answer with.
    bool askedEngine(std::u16string text, TranslateTag tag = {}) {
        standin.call("standin_clear_records");
        if (!scripted) standin.script("訳文です");
        scripted = true;
        std::optional<PlamoReply<std::u16string>> reply;
        bridge->translateAuto(
            std::move(text), std::nullopt, [&](auto r) { reply = std::move(r); }, {}, tag);
        EXPECT_TRUE(waitFor([&] { return reply.has_value(); }));
        EXPECT_TRUE(reply && reply->ok());
        const bool asked = !standin.prompts().empty();
        if (asked) scripted = false;
        return asked;
    }
    bool scripted = false;

    StandIn standin;
    QTemporaryDir dir;
    QString model;
    PlamoNames names;
    QString version = QStringLiteral("1.0.0");
    std::unique_ptr<Prefs> prefs;
    std::unique_ptr<PlamoEngine> engine;
    std::unique_ptr<TranslationBridge> bridge;
    std::unique_ptr<History> history;
};

TEST_F(HistoryTest, ARepeatedTextIsAnsweredFromTheFileAfterARestart) {
    EXPECT_TRUE(askedEngine(u"오늘 뭐 해"));
    restart();
    EXPECT_FALSE(askedEngine(u"오늘 뭐 해"));
    // Recalled answers are not stored again.
    EXPECT_EQ(history->store().count(), 1);
    const auto e = history->store().list(0).front();
    EXPECT_EQ(e.sourceText, u"오늘 뭐 해");
    EXPECT_EQ(e.sourceLang, u"ko");
    EXPECT_EQ(e.targetLang, u"ja");
    EXPECT_EQ(e.origin, HistoryOrigin::window);
}

// Everything a translation was made with is in its key: after any of these changes the stored
// translation does not answer, and the engine is asked again.
TEST_F(HistoryTest, AChangeOfNamesModelOrVersionIsNeverServedAStaleTranslation) {
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"names",
         [&] {
             names = {{u"さくら", u"사쿠라"}};
         }},
        {"other names",
         [&] {
             names = {{u"さくら", u"사꾸라"}};
         }},
        {"model file replaced",
         [&] {
             QFile f(model);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("xy");
         }},
        {"program version", [&] { version = QStringLiteral("1.0.1"); }},
    };
    EXPECT_TRUE(askedEngine(u"사쿠라 씨 안녕"));
    for (const auto& c : cases) {
        c.change();
        restart();
        EXPECT_TRUE(askedEngine(u"사쿠라 씨 안녕")) << c.name;
        restart();
        EXPECT_FALSE(askedEngine(u"사쿠라 씨 안녕")) << c.name << ": the new translation is kept";
    }
    // Going back to no names finds the first translation again.
    names = {};
    restart();
    EXPECT_TRUE(askedEngine(u"사쿠라 씨 안녕")) << "model and version still differ";
}

TEST_F(HistoryTest, WhatIsNeverStored) {
    const struct {
        const char* name;
        std::function<void()> before;
        std::u16string text;
        TranslateTag tag;
    } cases[] = {
        {"a private capture", [] {}, u"비밀번호는 이거야", {"shortcut2", false}},
        {"with keep history off", [&] { history->setKeep(false); }, u"기록하지 마", {"window", true}},
    };
    for (const auto& c : cases) {
        c.before();
        EXPECT_TRUE(askedEngine(c.text, c.tag)) << c.name;
        EXPECT_EQ(history->store().count(), 0) << c.name;
        history->setKeep(true);
    }
    // A text that needs no translation (no letters) never reaches the history either.
    EXPECT_FALSE(askedEngine(u"123 🙂"));
    EXPECT_EQ(history->store().count(), 0);
    // The switch is stored.
    history->setKeep(false);
    prefs->sync();
    restart();
    EXPECT_FALSE(history->keep());
}

TEST_F(HistoryTest, FailedTranslationsAreNotStored) {
    QFile::remove(model);  // the engine answers "no_model"
    std::optional<PlamoReply<std::u16string>> reply;
    bridge->translateAuto(u"모델이 없어", std::nullopt, [&](auto r) { reply = std::move(r); });
    ASSERT_TRUE(waitFor([&] { return reply.has_value(); }));
    EXPECT_FALSE(reply->ok());
    EXPECT_EQ(history->store().count(), 0);
}

TEST_F(HistoryTest, TheOriginOfADesktopRequestIsKept) {
    askedEngine(u"받은 메시지", {"shortcut2", true});
    askedEngine(u"선택한 글", {"selection", true});
    const auto rows = history->store().list(0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].origin, HistoryOrigin::selection);
    EXPECT_EQ(rows[1].origin, HistoryOrigin::shortcut2);
}

TEST_F(HistoryTest, PruningRunsInTheBackgroundAndKeepsStarredEntries) {
    bridge->setHistory(nullptr);
    history.reset();
    History::Options o;
    o.file = dir.filePath(QStringLiteral("small.db"));
    o.modelFile = [this] { return model; };
    o.limit = 5;
    History small(*prefs, o);
    for (int i = 0; i < 8; ++i) {
        small.remember(u"글 " + std::u16string(1, char16_t(u'가' + i)), u"文", u"ko", u"ja", {});
        if (i == 0) small.setStarred(small.store().list(1).front().id, true);
    }
    small.waitForPrune();
    QCoreApplication::processEvents();
    const auto rows = small.store().list(0);
    ASSERT_EQ(rows.size(), 6u);  // the newest five and the starred first one
    EXPECT_TRUE(rows.back().starred);
    EXPECT_EQ(rows.front().sourceText, u"글 " + std::u16string(1, char16_t(u'가' + 7)));
}

}  // namespace
