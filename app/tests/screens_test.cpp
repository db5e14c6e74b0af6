// The main window's screens on the offscreen platform, driven as a user drives them: keys typed
// into the fields, clicks on buttons and menu items. Translations go through the real bridge and
// engine over the stand-in inference library (scripted outputs, no model needed).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/appstate.h"
#include "app/desktophotkey.h"
#include "app/header.h"
#include "app/home.h"
#include "app/licencepage.h"
#include "app/names.h"
#include "app/namescard.h"
#include "app/qtext.h"
#include "app/readydialog.h"
#include "app/speechclient.h"
#include "app/systemlang.h"
#include "app/tests/testengine.h"
#include "app/theme.h"
#include "app/uitexts.h"
#include "channels/qtexecutor.h"
#include "channels/speechchannel.h"
#include "engine/plamo/tests/service/standincontrol.h"

#include <sys/stat.h>

using namespace quillara;
using namespace quillara::testing;

QT_BEGIN_NAMESPACE
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Types `text` key by key. QTest's own key clicks know Latin-1 only; other characters arrive as
// key events that carry their text, as an input method delivers them. "\n" presses Return.
void type(QWidget* w, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            QTest::keyClick(w, Qt::Key_Return);
        } else if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            QTest::keyClick(w, c.toLatin1());
        } else {
            QString piece(c);
            if (c.isHighSurrogate() && i + 1 < text.size()) piece += text[++i];
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, piece, Qt::NoModifier);
        }
    }
}

class Screens : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override {
        home.reset();
        hotkey.reset();
        speechClient.reset();
        messenger.setHandler(channels::kDesktopChannel, {}, &executor);
        messenger.setHandler(channels::kSpeechChannel, {}, &executor);
        state.reset();
    }

    QString settingsFile() const {
        return QDir(settingsFolder.isEmpty() ? dir.path() : settingsFolder)
            .filePath(QStringLiteral("Quillara.conf"));
    }
    QString modelFile() const { return dir.filePath(QStringLiteral("model.gguf")); }

    // Writes a one-byte model file, so the model counts as ready and the stand-in "loads" it.
    void withModel() { writeStandInModel(modelFile()); }

    void start(QString systemLang = QStringLiteral("ko")) {
        AppStateOptions o;
        o.settingsFile = settingsFile();
        o.systemLang = systemLang;
        o.model.modelFile = modelFile();
        o.model.bytes = 1;
        o.model.userFile = true;
        o.engine.library = QStringLiteral("quillara_standin");
        o.engine.readAsset = emptyTables;
        state = std::make_unique<AppState>(o);
        // The desktop end: answers the permission question, notes the language, knows no shortcuts.
        messenger.setHandler(
            channels::kDesktopChannel,
            [this](const channels::MethodCall& call, channels::Responder respond) {
                if (call.method == "axTrusted") return respond(channels::Reply::success(trusted));
                if (call.method == "setLang") {
                    sentLangs << QString::fromStdString(call.argument.find("lang")->asString());
                    return respond(channels::Reply::success(nullptr));
                }
                respond(channels::Reply::notImplemented());
            },
            &executor);
        hotkey = std::make_unique<DesktopHotkey>(messenger, &executor);
        // The speech service: notes what it is asked to read, answers as `speech` says.
        messenger.setHandler(
            channels::kSpeechChannel,
            [this](const channels::MethodCall& call, channels::Responder respond) {
                const auto decoded = channels::decodeSpeechCall(call);
                if (!decoded.message) return respond(decoded.refusal);
                if (const auto* speak = std::get_if<channels::SpeakCall>(&*decoded.message)) {
                    spoken << QString::fromStdString(speak->text + '|' + speak->lang + '|' + speak->gender);
                    stillSpeaking = speech == SpeechClient::Outcome::spoken;
                    if (speech == SpeechClient::Outcome::failed)
                        return respond(channels::Reply::error("test", "failed"));
                    return respond(channels::Reply::success(speech == SpeechClient::Outcome::spoken));
                }
                if (std::holds_alternative<channels::StopSpeakingCall>(*decoded.message)) {
                    ++stops;
                    stillSpeaking = false;
                    return respond(channels::Reply::success(nullptr));
                }
                respond(channels::Reply::success(stillSpeaking));
            },
            &executor);
        speechClient = std::make_unique<SpeechClient>(messenger, &executor);
        HomeLinks links;
        links.hotkey = hotkey.get();
        links.speech = speechClient.get();
        home = std::make_unique<Home>(*state, links);
        home->resize(560, 760);
        home->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(home.get()));
        // Stored values, the model check and the permission answer arrive from the event loop.
        ASSERT_TRUE(waitFor([&] {
            return state->model().state().status != PlamoStatus::checking && home->trusted() == trusted;
        }));
        QTest::qWait(20);
    }

    template <typename W = QWidget>
    W* find(const char* name) const {
        W* w = home->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPlainTextEdit* input() const { return find<QPlainTextEdit>("input"); }
    QPushButton* translateButton() const { return find<QPushButton>("translate"); }
    bool shown(const char* name) const { return find<QWidget>(name)->isVisibleTo(home.get()); }

    // Types `text` into the input field (Enter makes a new line) and presses Translate.
    void typeAndTranslate(const QString& text) {
        input()->clear();
        input()->setFocus();
        type(input(), text);
        QTest::mouseClick(translateButton(), Qt::LeftButton);
    }
    bool waitIdle() {
        return waitFor([&] { return !home->busy(); });
    }

    // Opens the menu of `pick` with a click and returns it once it shows.
    LangMenu* openMenu(LangPick* pick) {
        QTest::mouseClick(pick, Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return pick->openMenu() && pick->openMenu()->isVisible(); }));
        return pick->openMenu();
    }

    // Clicks the item for `code` in the menu a picker opens.
    void pickFromMenu(LangPick* pick, const QString& code) {
        LangMenu* menu = openMenu(pick);
        ASSERT_NE(menu, nullptr);
        QListWidget* list = menu->list();
        QListWidgetItem* item = nullptr;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == code) item = list->item(i);
        ASSERT_NE(item, nullptr) << code.toStdString();
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        EXPECT_TRUE(waitFor([&] { return pick->openMenu() == nullptr; })) << code.toStdString();
        QTest::qWait(10);
    }

    StandIn standin;
    QTemporaryDir dir;
    QString settingsFolder;  // empty: `dir`
    bool trusted = true;
    SpeechClient::Outcome speech = SpeechClient::Outcome::spoken;
    QStringList sentLangs, spoken;
    bool stillSpeaking = false;  // what the speech service says while it is asked
    int stops = 0;
    QObject context;
    channels::QtExecutor executor{&context};
    channels::Messenger messenger;
    std::unique_ptr<DesktopHotkey> hotkey;
    std::unique_ptr<SpeechClient> speechClient;
    std::unique_ptr<AppState> state;
    std::unique_ptr<Home> home;
};

TEST_F(Screens, StartUpDefaultsFollowTheSystemLanguage) {
    struct Row {
        const char* locale;
        const char* my;
        const char* partner;
        const char* title;
    };
    const Row rows[] = {
        {"ko-KR", "ko", "ja", "직접 입력"},         {"ja-JP", "ja", "ko", "直接入力"},
        {"en-US", "en", "ja", "Type to translate"}, {"zh-TW", "zh-hant", "ja", "Type to translate"},
        {"iw-IL", "he", "ja", "Type to translate"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.locale);
        TearDown();
        QFile::remove(settingsFile());
        start(QString::fromStdU16String(systemLang({r.locale})));
        EXPECT_EQ(state->myLang().code(), u(r.my));
        EXPECT_EQ(state->partnerLang().code(), u(r.partner));
        EXPECT_EQ(state->bridge().myLang(), QString(u(r.my)).toStdU16String());
        EXPECT_EQ(find<QLabel>("status")->text(), T(u(r.my)).modelMissing());
        EXPECT_EQ(input()->placeholderText(), T(u(r.my)).typeHint(u(r.partner)));
        ASSERT_TRUE(waitFor([&] { return !sentLangs.isEmpty(); }));
        EXPECT_EQ(sentLangs.last(), u(r.my));
        // Defaults are not written until the user picks a language.
        QTest::qWait(10);
        EXPECT_FALSE(QSettings(settingsFile(), QSettings::IniFormat).contains("myLang"));
    }
}

TEST_F(Screens, StoredCodesCountOnlyWhenTheyAreInTheTable) {
    {
        QSettings s(settingsFile(), QSettings::IniFormat);
        s.setValue("myLang", "xx");
        s.setValue("partnerLang", "fr");
    }
    start(QStringLiteral("ja"));
    EXPECT_EQ(state->myLang().code(), "ja");  // "xx" ignored, the system's language stays
    EXPECT_EQ(state->partnerLang().code(), "fr");
    EXPECT_EQ(find<QLabel>("status")->text(), T("ja").modelMissing());
}

TEST_F(Screens, SideMarginsFollowTheWindowWidth) {
    start();
    for (auto [width, margin] : {std::pair{728, 24}, {729, 24}, {1000, 160}, {520, 24}}) {
        home->resize(width, 700);
        QTest::qWait(10);
        EXPECT_EQ(home->sideMargin(), margin) << width;
    }
}

TEST_F(Screens, WithoutTheModelThePanelIsDimmedAndTheCardShows) {
    start();
    EXPECT_TRUE(static_cast<Dim*>(find<QWidget>("panel"))->dimmed());
    EXPECT_TRUE(static_cast<Dim*>(find<QWidget>("desktop"))->dimmed());
    EXPECT_FALSE(translateButton()->isEnabled());
    EXPECT_TRUE(shown("modelCard"));
}

// The colour a user sees in the input field: the darkest pixel of what the field draws.
TEST_F(Screens, TheInputShowsItsHintInTheSecondaryColourAndTypedTextInTheMainOne) {
    // The program's look for this test only; the other tests of this program run without it.
    struct Look {
        QPalette palette = QApplication::palette();
        QFont font = QApplication::font();
        QString sheet = qApp->styleSheet();
        ~Look() {
            qApp->setStyleSheet(sheet);
            QApplication::setPalette(palette);
            QApplication::setFont(font);
        }
    } restore;
    theme::apply(*qApp);
    withModel();
    start();
    auto darkest = [&] {
        const QImage image = input()->grab().toImage();
        QColor best = Qt::white;
        for (int y = 4; y < image.height() - 4; ++y)
            for (int x = 4; x < image.width() / 2; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() + c.green() + c.blue() < best.red() + best.green() + best.blue()) best = c;
            }
        return best;
    };
    // Within a few steps of `want` in every channel: small glyphs may have no fully covered pixel.
    auto near = [](const QColor& got, const QColor& want) {
        return std::abs(got.red() - want.red()) <= 8 && std::abs(got.green() - want.green()) <= 8 &&
               std::abs(got.blue() - want.blue()) <= 8;
    };
    struct Row {
        const char* typed;
        QColor colour;
    };
    const Row rows[] = {{"", theme::secondary()}, {"hello", theme::text()}};
    input()->setCursorWidth(0);  // the text cursor is drawn in black
    for (const Row& r : rows) {
        input()->clear();
        type(input(), u(r.typed));
        input()->clearFocus();  // the focused border is drawn in the primary colour
        QTest::qWait(10);
        const QColor got = darkest();
        EXPECT_TRUE(near(got, r.colour)) << r.typed << ": " << got.name().toStdString();
    }
}

TEST_F(Screens, WithoutPermissionTheAxPanelShowsUntilItIsGranted) {
    withModel();
    trusted = false;
    start();
    EXPECT_TRUE(shown("axPanel"));
    EXPECT_TRUE(static_cast<Dim*>(find<QWidget>("panel"))->dimmed());
    EXPECT_EQ(find<QLabel>("status")->text(), T("ko").axMissing());
    // Granted in the system settings; coming back to the program asks again.
    trusted = true;
    home->refresh();
    ASSERT_TRUE(waitFor([&] { return home->trusted(); }));
    EXPECT_FALSE(shown("axPanel"));
    EXPECT_FALSE(static_cast<Dim*>(find<QWidget>("panel"))->dimmed());
    EXPECT_EQ(find<QLabel>("status")->text(), T("ko").modelReady());
}

TEST_F(Screens, WithoutAnX11SessionOnlyTheDesktopSectionIsOff) {
    withModel();
    trusted = false;
    start();
    home->setNoX11Session(true);
    EXPECT_TRUE(shown("axPanel"));
    EXPECT_FALSE(find<QPushButton>("axAllow")->isVisible());  // nothing to allow
    EXPECT_FALSE(static_cast<Dim*>(find<QWidget>("panel"))->dimmed());
    EXPECT_TRUE(static_cast<Dim*>(find<QWidget>("desktop"))->dimmed());
    EXPECT_EQ(find<QLabel>("status")->text(), T("ko").modelReady());
    QTest::keyClicks(find<QPlainTextEdit>("input"), QStringLiteral("hello"));
    EXPECT_TRUE(translateButton()->isEnabled());
}

TEST_F(Screens, AVerifiedDownloadShowsTheReadyDialog) {
    start();
    bool celebrated = false;
    QObject::connect(home.get(), &Home::celebrated, [&] { celebrated = true; });
    state->model().force({PlamoStatus::verifying, 1});
    QTest::qWait(10);
    EXPECT_FALSE(celebrated);
    state->model().force({PlamoStatus::ready, 0});
    ASSERT_TRUE(waitFor([&] { return celebrated; }));
    ReadyDialog* dialog = nullptr;  // not a Q_OBJECT class: found by its C++ type
    for (QWidget* w : home->window()->findChildren<QWidget*>())
        if (auto* d = dynamic_cast<ReadyDialog*>(w)) dialog = d;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->body(), T("ko").doneMac("Ctrl+J", "Ctrl+K"));
    EXPECT_FALSE(shown("modelCard"));
}

// The input field grows with its text from 3 to 8 lines and scrolls beyond, whether the text is
// typed or pasted in several paragraphs at once, and follows a change of the window's width.
TEST_F(Screens, TheInputShowsThreeToEightLinesOfWhatIsInIt) {
    withModel();
    start();
    auto paste = [&](const QString& text) {
        input()->clear();
        input()->setFocus();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(input(), Qt::Key_V, Qt::ControlModifier);
        QTest::qWait(10);
    };
    const int line = QFontMetrics(input()->font()).lineSpacing();
    const int frame = input()->height() - 3 * line;  // the empty field shows three lines
    auto shownLines = [&] { return (input()->height() - frame) / line; };
    // Everything is in view, or the field has reached its eight lines and scrolls.
    auto allInViewOrFull = [&] { return input()->verticalScrollBar()->maximum() == 0 || shownLines() == 8; };
    const QString paragraph = QString(u("word ")).repeated(20).trimmed();  // wraps over two lines or more

    struct Row {
        QString text;
        int least, most;
        bool scrolls;
    };
    const Row rows[] = {
        {u("one line"), 3, 3, false},
        {u("1\n2\n3\n4\n5"), 5, 5, false},
        {paragraph + u("\n") + paragraph, 4, 8, false},
        {u("가나다라마바사아자차카타파하").repeated(12), 4, 8, false},  // taller lines of a fallback font
        {u("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"), 8, 8, true},
    };
    for (const Row& r : rows) {
        paste(r.text);
        EXPECT_GE(shownLines(), r.least) << r.text.toStdString();
        EXPECT_LE(shownLines(), r.most) << r.text.toStdString();
        EXPECT_TRUE(allInViewOrFull()) << r.text.toStdString();
        EXPECT_EQ(input()->verticalScrollBar()->maximum() > 0, r.scrolls) << r.text.toStdString();
    }
    // A narrower window wraps the paragraphs into more lines; the field grows with them.
    paste(paragraph + u("\n") + paragraph);
    const int wide = shownLines();
    home->resize(380, 760);
    QTest::qWait(20);
    EXPECT_GT(shownLines(), wide);
    EXPECT_TRUE(allInViewOrFull());
}

TEST_F(Screens, BlankInputDoesNothing) {
    withModel();
    start();
    ASSERT_TRUE(translateButton()->isEnabled());
    typeAndTranslate(u("   \n  \n "));
    EXPECT_EQ(input()->toPlainText(), u("   \n  \n "));
    EXPECT_FALSE(home->busy());
    EXPECT_TRUE(translateButton()->isEnabled());
    EXPECT_EQ(translateButton()->text(), u("번역"));
    EXPECT_FALSE(home->output().has_value());
    QTest::qWait(20);
    EXPECT_EQ(standin.calls().find("generate"), std::string::npos);
    EXPECT_EQ(standin.calls().find("stream"), std::string::npos);
}

TEST_F(Screens, ASecondPressWhileTranslatingIsIgnored) {
    withModel();
    start();
    standin.script("こんにちは");
    typeAndTranslate(u("오늘 날씨 어때요"));
    EXPECT_TRUE(home->busy());
    EXPECT_FALSE(translateButton()->isEnabled());
    EXPECT_TRUE(translateButton()->text().isEmpty());  // the spinner shows instead
    QTest::mouseClick(translateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(home->output(), u("こんにちは"));
    const std::string calls = standin.calls();
    size_t generates = 0;
    for (const char* call : {"generate", "stream"})
        for (size_t at = calls.find(call); at != std::string::npos; at = calls.find(call, at + 1))
            ++generates;
    EXPECT_EQ(generates, 1u);
    EXPECT_TRUE(translateButton()->isEnabled());
}

// The translation shows as it arrives (copy and listen only once it is finished); typing on stops
// it, and the next translation starts at once.
TEST_F(Screens, TheOutputGrowsAsItArrivesAndTypingOnStopsIt) {
    withModel();
    start();
    standin.call("standin_hold", 1);  // the library gives one character, then waits to be stopped
    standin.script("今日何する？");
    typeAndTranslate(u("오늘 뭐 해?"));
    ASSERT_TRUE(waitFor([&] { return home->output() == u("今"); })) << "the first character shows";
    EXPECT_TRUE(home->busy());
    EXPECT_TRUE(shown("outputBox"));
    EXPECT_FALSE(shown("listen")) << "nothing to copy before the end";
    ASSERT_TRUE(standin.value("standin_holding"));

    type(input(), u(" 내일은?"));  // a new text: the running translation is not wanted any more
    ASSERT_TRUE(waitFor([&] { return !standin.value("standin_holding"); })) << "the library was stopped";
    EXPECT_FALSE(home->busy());
    EXPECT_FALSE(home->output().has_value());
    EXPECT_TRUE(translateButton()->isEnabled());

    standin.call("standin_hold", 0);
    standin.script("明日は？");
    QTest::mouseClick(translateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(home->output(), u("明日は？"));
    EXPECT_TRUE(shown("listen"));
}

// The thread setting: automatic by default, a number when chosen, kept across starts.
TEST_F(Screens, TheThreadSettingIsStoredAndReachesTheEngine) {
    withModel();
    start();
    auto* threads = find<QComboBox>("threads");
    ASSERT_NE(threads, nullptr);
    EXPECT_EQ(threads->currentIndex(), 0);
    EXPECT_EQ(threads->itemText(0), u("자동 (6)")) << "the library's automatic count";
    EXPECT_EQ(state->engine().threads(), 0);
    threads->setCurrentIndex(2);
    EXPECT_EQ(state->engine().threads(), 2);
    typeAndTranslate(u("안녕"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(standin.value("standin_threads"), 2) << "the model loaded with them";

    home.reset();
    hotkey.reset();
    state.reset();
    start();
    ASSERT_TRUE(waitFor([&] { return find<QComboBox>("threads")->currentIndex() == 2; }));
    EXPECT_EQ(state->engine().threads(), 2);
}

TEST_F(Screens, OutputLanguageFollowsTheScriptOfTheInput) {
    withModel();
    start();  // own "ko", partner "ja"
    struct Row {
        const char* text;
        const char* scripted;
        const char* lang;
    };
    const Row rows[] = {
        {"오늘 뭐 해?", "今日何する？", "ja"},
        {"今日何する？", "오늘 뭐 해?", "ko"},
        {"What are you doing", "뭐 해", "ko"},
    };
    for (const Row& r : rows) {
        standin.script(r.scripted);
        typeAndTranslate(u(r.text));
        ASSERT_TRUE(waitIdle()) << r.text;
        EXPECT_EQ(home->output(), u(r.scripted)) << r.text;
        EXPECT_EQ(home->outputLang(), u(r.lang)) << r.text;
    }
}

TEST_F(Screens, WeakLanguageNoteShowsAboveTheOutput) {
    withModel();
    struct Row {
        const char* my;
        const char* partner;
        bool note;
    };
    const Row rows[] = {{"he", "ja", true}, {"ko", "ar", true}, {"ko", "ja", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.my + std::string("/") + r.partner);
        TearDown();
        start(u(r.my));
        pickFromMenu(home->header()->partnerPicker(), u(r.partner));
        ASSERT_EQ(state->partnerLang().code(), u(r.partner));
        EXPECT_FALSE(shown("weakNote"));  // nothing translated yet
        standin.script("x");
        typeAndTranslate(u("테스트 text"));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(shown("weakNote"), r.note);
        if (r.note) {
            EXPECT_EQ(find<QLabel>("weakNote")->text(), T(u(r.my)).weakNote());
        }
    }
}

TEST_F(Screens, AFailedTranslationOffersNeitherListenNorCopy) {
    start();  // no model file: the engine answers no_model
    state->model().force({PlamoStatus::ready, 0});
    QTest::qWait(10);
    typeAndTranslate(u("안녕"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(home->output(), u("⚠️ ") + T("ko").translateFailed());
    EXPECT_TRUE(shown("outputBox"));
    EXPECT_FALSE(shown("listen"));
    EXPECT_FALSE(shown("copy"));
    EXPECT_TRUE(translateButton()->isEnabled());

    withModel();
    standin.script("こんにちは");
    typeAndTranslate(u("오늘 날씨 어때요"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(home->output(), u("こんにちは"));
    EXPECT_TRUE(shown("listen"));
    EXPECT_TRUE(shown("copy"));

    // Copy puts the output on the clipboard; Listen asks for speech in the output's language.
    QTest::mouseClick(find<QToolButton>("copy"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), u("こんにちは"));
    EXPECT_EQ(home->messageText(), T("ko").copied());
    speech = SpeechClient::Outcome::noVoice;
    QTest::mouseClick(find<QToolButton>("listen"), Qt::LeftButton);
    // The answer comes back over the speech channel.
    ASSERT_TRUE(waitFor([&] { return home->messageText() == T("ko").noVoice(); }));
    ASSERT_EQ(spoken.size(), 1);
    EXPECT_EQ(spoken.last(), u("こんにちは|ja|female"));
}

// Listen shows that it is speaking until the speech ends or a second tap stops it.
TEST_F(Screens, ListenShowsItIsSpeakingAndASecondTapStopsIt) {
    withModel();
    start();
    home->showDebugOutput(u("こんにちは"));
    auto* listen = find<QToolButton>("listen");
    EXPECT_EQ(listen->toolTip(), T("ko").listen());

    // Answers come back over the speech channel.
    QTest::mouseClick(listen, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return home->speaking(); }));
    EXPECT_EQ(listen->toolTip(), T("ko").stopListening());
    QTest::mouseClick(listen, Qt::LeftButton);  // tap again: stop
    EXPECT_TRUE(waitFor([&] { return stops == 1; }));
    EXPECT_FALSE(home->speaking());
    EXPECT_EQ(listen->toolTip(), T("ko").listen());
    EXPECT_EQ(spoken.size(), 1);  // the second tap did not speak again

    // The text ends by itself: the button goes back on its own.
    QTest::mouseClick(listen, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return home->speaking(); }));
    stillSpeaking = false;
    EXPECT_TRUE(waitFor([&] { return !home->speaking(); }));
    EXPECT_EQ(listen->toolTip(), T("ko").listen());
    EXPECT_EQ(stops, 1);

    // No voice: no speaking state, the notice instead.
    speech = SpeechClient::Outcome::noVoice;
    QTest::mouseClick(listen, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return home->messageText() == T("ko").noVoice(); }));
    EXPECT_FALSE(home->speaking());
}

TEST_F(Screens, PickersSwapWhenTheOtherSideIsChosen) {
    start();
    pickFromMenu(home->header()->minePicker(), "ja");  // the partner's language: a swap
    EXPECT_EQ(state->myLang().code(), "ja");
    EXPECT_EQ(state->partnerLang().code(), "ko");
    EXPECT_EQ(find<QLabel>("status")->text(), T("ja").modelMissing());
    EXPECT_TRUE(waitFor([&] { return !sentLangs.isEmpty() && sentLangs.last() == "ja"; }));
    pickFromMenu(home->header()->partnerPicker(), "en");
    EXPECT_EQ(state->myLang().code(), "ja");
    EXPECT_EQ(state->partnerLang().code(), "en");
    QTest::mouseClick(home->header()->swapButton(), Qt::LeftButton);
    EXPECT_EQ(state->myLang().code(), "en");
    EXPECT_EQ(state->partnerLang().code(), "ja");
    EXPECT_EQ(find<QLabel>("status")->text(), T("en").modelMissing());
    QTest::qWait(20);
    QSettings stored(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.value("myLang").toString(), "en");
    EXPECT_EQ(stored.value("partnerLang").toString(), "ja");
}

// A stored pair of one language twice ("Korean becomes Korean") is no pair: the partner falls back
// to its default, or to the other of Korean and Japanese when that is the user's language too.
TEST_F(Screens, AStoredPairOfOneLanguageTwiceGetsThePartnersDefault) {
    struct Row {
        const char* system;
        const char* stored;
        const char* partner;
    };
    const Row rows[] = {
        {"ko", "ko", "ja"},
        {"en", "en", "ja"},
        {"en", "ja", "ko"},  // the default partner of an English system is the own language here
        {"ja", "ja", "ko"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.system) + " " + r.stored);
        TearDown();
        {
            QSettings s(settingsFile(), QSettings::IniFormat);
            s.setValue("myLang", r.stored);
            s.setValue("partnerLang", r.stored);
        }
        start(u(r.system));
        ASSERT_TRUE(waitFor([&] { return state->myLang().code() == u(r.stored); }));
        ASSERT_TRUE(waitFor([&] { return state->partnerLang().code() == u(r.partner); }))
            << state->partnerLang().code().toStdString();
        EXPECT_EQ(state->bridge().partnerLang(), QString(u(r.partner)).toStdU16String());
    }
}

// A settings folder that takes no writes (read-only, full): what the user changed holds for this
// run, and the window says that it could not be stored, in the UI language.
TEST_F(Screens, WhatCannotBeStoredIsANoticeInTheWindow) {
    withModel();
    settingsFolder = dir.filePath("settings");
    ASSERT_TRUE(QDir().mkpath(settingsFolder));
    QFile::setPermissions(settingsFolder, QFile::ReadOwner | QFile::ExeOwner);
    // The superuser writes into any folder whatever its mode; an immutable one stops it too.
    QFile probe(settingsFolder + "/probe");
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        if (QProcess::execute("chattr", {"+i", settingsFolder}) != 0)
            GTEST_SKIP() << "cannot make a folder read-only here";
    }
    start();
    // The window's place, which the program keeps on its own, is no notice (it changes at every move).
    Prefs windowStore(settingsFile());
    windowStore.write("windowPos", QPoint(10, 10));
    QTest::qWait(50);
    EXPECT_TRUE(home->messageText().isEmpty()) << home->messageText().toStdString();
    NamesCard* card = home->namesCard();
    QTest::mouseClick(card->addButton(), Qt::LeftButton);
    ASSERT_NE(card->dialog(), nullptr);
    type(card->dialog()->nameField(), u("기기"));
    QTest::mouseClick(card->dialog()->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return home->messageText() == T("ko").notStored("names"); }))
        << home->messageText().toStdString();
    EXPECT_EQ(card->chipTexts().size(), 1);  // it holds for this run

    pickFromMenu(home->header()->partnerPicker(), "en");
    EXPECT_TRUE(waitFor([&] { return home->messageText() == T("ko").notStored("partnerLang"); }))
        << home->messageText().toStdString();
    // The desktop agent stores the shortcuts through a store of its own; the window hears of it too.
    pickFromMenu(home->header()->minePicker(), "ja");
    Prefs agentStore(settingsFile());
    agentStore.write("hotkey2Vk", 81u);
    EXPECT_TRUE(waitFor([&] { return home->messageText() == T("ja").notStored("hotkey2Vk"); }))
        << home->messageText().toStdString();
    EXPECT_NE(T("ja").notStored("hotkey2Vk"), T("ko").notStored("hotkey2Vk"));

    QProcess::execute("chattr", {"-i", settingsFolder});
    QFile::setPermissions(settingsFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));
}

// A settings file that is no file (a FIFO would make reading it wait for ever) is never opened:
// the defaults hold, and changes live in memory.
TEST_F(Screens, ASettingsFileThatIsAFifoIsRefusedAndTheDefaultsHold) {
    ASSERT_EQ(::mkfifo(settingsFile().toLocal8Bit().constData(), 0600), 0);
    start(u("en"));
    EXPECT_TRUE(state->prefs().problem().contains("not a regular file"))
        << state->prefs().problem().toStdString();
    EXPECT_EQ(state->myLang().code(), "en");
    EXPECT_EQ(state->partnerLang().code(), "ja");
    pickFromMenu(home->header()->partnerPicker(), "ko");
    EXPECT_EQ(state->partnerLang().code(), "ko");
    EXPECT_TRUE(waitFor([&] { return home->messageText() == T("en").notStored("partnerLang"); }));
    EXPECT_EQ(state->prefs().value("partnerLang"), std::optional<QVariant>(QStringLiteral("ko")));
}

TEST_F(Screens, MenuItemsNameTheLanguageTwiceAndMarkWeakOnes) {
    EXPECT_EQ(langMenuText(T("en"), "ko"), u("Korean · 한국어"));
    EXPECT_EQ(langMenuText(T("en"), "en"), u("English"));
    EXPECT_EQ(langMenuText(T("en"), "ml"), u("Malayalam · മലയാളം  ⚠"));
    EXPECT_EQ(langMenuText(T("ko"), "ko"), u("한국어"));
    EXPECT_EQ(langMenuText(T("ja"), "zh-hant"), u("中国語(繁体字) · 繁體中文"));
    EXPECT_EQ(langMenuText(T("ja"), "ar"), u("アラビア語 · العربية  ⚠"));
}

// The menu opens below its picker; typing filters it by the name in the UI language, the native
// name or the code; Enter takes the first match, Esc closes without a change.
TEST_F(Screens, TypingFiltersTheMenuThatOpensBelowItsPicker) {
    start("ko");
    LangPick* partner = home->header()->partnerPicker();
    LangMenu* menu = openMenu(partner);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->geometry().top(), partner->mapToGlobal(QPoint(0, partner->height())).y());
    EXPECT_GE(menu->width(), partner->width());
    EXPECT_EQ(menu->shownCodes(), langs());
    EXPECT_TRUE(menu->searchField()->hasFocus());
    EXPECT_EQ(menu->list()->currentItem()->data(Qt::UserRole).toString(), "ja");  // the current one

    struct Row {
        const char* typed;
        QStringList codes;
    };
    const Row rows[] = {
        {"독일", {"de"}},                    // the name in the UI language (Korean)
        {"DEUTSCH", {"de"}},                 // its own name, any case
        {"zh-han", {"zh-hans", "zh-hant"}},  // codes
        {"日本", {"ja"}},                    // native name of Japanese
        {"qqq", {}},                         // nothing
    };
    for (const Row& row : rows) {
        menu->searchField()->clear();
        type(menu->searchField(), u(row.typed));
        EXPECT_EQ(menu->shownCodes(), row.codes) << row.typed;
    }
    EXPECT_TRUE(menu->findChild<QLabel*>("langNoMatch")->isVisibleTo(menu));
    menu->searchField()->clear();
    EXPECT_EQ(menu->shownCodes().size(), langs().size());

    // The first match is highlighted, Down moves to the next one, Enter takes it.
    type(menu->searchField(), u("중국"));
    EXPECT_EQ(menu->shownCodes(), (QStringList{"zh-hans", "zh-hant"}));
    QTest::keyClick(menu->searchField(), Qt::Key_Down);
    QTest::keyClick(menu->searchField(), Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return state->partnerLang().code() == "zh-hant"; }));
    EXPECT_EQ(state->myLang().code(), "ko");

    // Esc: closed, nothing changed.
    menu = openMenu(partner);
    ASSERT_NE(menu, nullptr);
    type(menu->searchField(), u("fr"));
    QTest::keyClick(menu->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return partner->openMenu() == nullptr; }));
    QTest::qWait(20);
    EXPECT_EQ(state->partnerLang().code(), "zh-hant");
}

TEST_F(Screens, AWeakLanguagesWarningSignIsExplainedInItsTooltip) {
    start("en");
    LangMenu* menu = openMenu(home->header()->minePicker());
    ASSERT_NE(menu, nullptr);
    QListWidget* list = menu->list();
    int weak = 0;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const bool isWeak = isWeakLang(item->data(Qt::UserRole).toString());
        EXPECT_EQ(item->text().endsWith(u("  ⚠")), isWeak) << item->text().toStdString();
        EXPECT_EQ(item->toolTip(), isWeak ? T("en").weakTip() : QString()) << item->text().toStdString();
        weak += isWeak;
    }
    EXPECT_GT(weak, 0);
    menu->close();
}

TEST(LicencePage, ListsWhatTheProgramShipsWithTheirTexts) {
    const auto entries = licenceEntries();
    QStringList packages;
    for (const auto& e : entries) {
        packages << e.package;
        EXPECT_GT(e.text.size(), 200) << e.package.toStdString();  // the text is there, not only the name
    }
    EXPECT_EQ(packages,
              (QStringList{"PLaMo 3 Translate (Preferred Networks)", "Qt", "llama.cpp and ggml", "PCRE2"}));
    EXPECT_TRUE(entries[0].text.contains("PLaMo Community License"));
}

TEST_F(Screens, NamesRoundTripThroughTheCardAndTheStore) {
    withModel();  // the desktop section, with the card, is dimmed without the model
    start();
    NamesCard* card = home->namesCard();
    auto addName = [&](const QString& name, const QString& other, bool save) {
        QTest::mouseClick(card->addButton(), Qt::LeftButton);
        NameDialog* dialog = card->dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(waitFor([&] { return dialog->nameField()->hasFocus(); }));
        type(dialog->nameField(), name);
        type(dialog->otherField(), other);
        QTest::mouseClick(save ? dialog->saveButton() : dialog->cancelButton(), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return card->dialog() == nullptr; }));
    };
    EXPECT_TRUE(card->chipTexts().isEmpty());
    addName(u("기기"), {}, true);
    addName(u("ももか"), {}, true);
    addName(u("山田"), {}, true);  // kanji without a reading: nothing added, a notice instead
    EXPECT_EQ(home->messageText(), T("ko").namesNeedOther());
    addName(u("철수"), u("てっす"), false);  // cancelled
    addName(u("山田"), u("야마다"), true);
    EXPECT_EQ(card->chipTexts(),
              (QStringList{u("기기   キキ  きき …"), u("ももか   모모카"), u("山田   야마다")}));

    // Removing a chip removes only its pair.
    QTest::mouseClick(card->removeButtons()[1], Qt::LeftButton);
    QTest::qWait(10);
    EXPECT_EQ(card->chipTexts(), (QStringList{u("기기   キキ  きき …"), u("山田   야마다")}));

    // The list is stored and comes back at the next start (and reaches the engine again).
    QTest::qWait(20);
    TearDown();
    start();
    ASSERT_TRUE(waitFor([&] { return state->names().pairs().size() == 2; }));
    EXPECT_EQ(state->names().pairs()[0], (NamePair{u("기기"), {}}));
    EXPECT_EQ(state->names().pairs()[1], (NamePair{u("山田"), u("야마다")}));
    EXPECT_EQ(home->namesCard()->chipTexts().size(), 2);
}

TEST_F(Screens, StoredNamesWithoutExactlyOneTabAreSkipped) {
    {
        QSettings s(settingsFile(), QSettings::IniFormat);
        s.setValue("names", QStringList{u("민수\t"), u("no tab"), u("a\tb\tc"), u("ももか\tモモカ")});
    }
    start();
    ASSERT_TRUE(waitFor([&] { return state->names().pairs().size() == 2; }));
    EXPECT_EQ(state->names().pairs()[0], (NamePair{u("민수"), {}}));
    EXPECT_EQ(state->names().pairs()[1], (NamePair{u("ももか"), u("モモカ")}));
}

// A long list: the card makes its first chips at once and the rest while the user scrolls down;
// every name still reaches the engine (its entries are derived on a worker thread).
TEST_F(Screens, ALongNamesListLoadsItsChipsAsTheCardScrolls) {
    static const char16_t syllables[] = u"가나다라마바사아자차카타파하기니디리미비시이지치";
    const int n = int(std::size(syllables)) - 1;
    QStringList stored;
    for (int i = 0; i < 500; ++i)
        stored << QString(QChar(syllables[i % n])) + QChar(syllables[i / n % n]) +
                      QChar(syllables[i / n / n % n]) + u'\t';
    {
        QSettings s(settingsFile(), QSettings::IniFormat);
        s.setValue("names", stored);
    }
    withModel();
    start();
    ASSERT_TRUE(waitFor([&] { return state->names().pairs().size() == 500; }));
    NamesCard* card = home->namesCard();
    EXPECT_EQ(card->chipCount(), NamesCard::kChipBatch);

    // Scrolling to the end again and again brings in the rest, batch by batch.
    QScrollBar* bar = home->scrollArea()->verticalScrollBar();
    for (int i = 0; i < 100 && card->chipCount() < 500; ++i) {
        bar->setValue(bar->maximum());
        QTest::qWait(20);
    }
    EXPECT_EQ(card->chipCount(), 500);
    EXPECT_EQ(card->chipTexts().last().section(u' ', 0, 0), stored.last().chopped(1));

    // The last name reaches the engine: a Korean text with it carries its kana in the prompt.
    const QString lastName = stored.last().chopped(1);
    const QString kana = toQString(Names::entries({lastName, {}}).front().first);
    standin.script("テスト");
    typeAndTranslate(lastName + u(" 씨 안녕하세요"));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(QString::fromStdString(standin.prompts()).contains(kana)) << standin.prompts();

    // Removing a chip keeps the chips made so far (the view does not jump back to the top).
    QTest::mouseClick(card->removeButtons()[0], Qt::LeftButton);
    QTest::qWait(10);
    EXPECT_EQ(card->chipCount(), 499);
}

// A FIFO in the model's place never reaches the loader (which would wait on it for good): the
// engine answers "no_model" at once.
TEST(AppStateModelFile, AFifoInTheModelsPlaceIsNeverLoaded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("model.gguf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    AppStateOptions o;
    o.settingsFile = dir.filePath(QStringLiteral("Quillara.conf"));
    o.systemLang = QStringLiteral("ko");
    o.model.modelFile = fifo;
    o.engine.library = QStringLiteral("quillara_standin");
    AppState state(o);
    std::optional<PlamoReply<bool>> reply;
    state.engine().warmUp([&](PlamoReply<bool> r) { reply = std::move(r); });
    QElapsedTimer t;
    t.start();
    while (!reply && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(reply.has_value());
    EXPECT_FALSE(reply->ok());
    EXPECT_EQ(plamoUnavailableReason(reply->error), "no_model");
}

}  // namespace
