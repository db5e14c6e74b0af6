// The History page as a user drives it, in real widgets: search as they type, the cursor keys,
// Enter, Delete and Ctrl+F, star and copy, "Clear history" and the "Keep history" switch with their
// questions, and the notice when the history file cannot be written. The store is a real SQLite file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "app/appstate.h"
#include "app/history.h"
#include "app/historyview.h"
#include "app/theme.h"

using namespace quillara;

// gtest finds PrintTo by the namespace of its argument. Qt can be built inside a namespace of its
// own, and these macros put the function next to QString in either case, so failed comparisons
// show readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Types `text` key by key, as an input method delivers characters beyond Latin-1.
void type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        // Printable ASCII goes in as a real key press with its key code. Other characters have no
        // key to name, so the event carries only the text, which is what the line edit inserts.
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Answers the next question box with the button whose text is `button`, once it shows.
void answerNextQuestion(const QString& button, bool* asked = nullptr) {
    // Must be called before the click that raises the question, because that click does not return
    // until the box is closed. The timer keeps running in the box's own event loop, looks every 10
    // ms and does nothing while no box is up.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, button, asked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // Lets a test tell "asked and answered" from "never asked", where the final state may be
        // the same.
        if (asked) *asked = true;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button) b->click();
        // Deleted later and not at once, since the timer is still in the middle of its own signal
        // here. It serves one question, so a test calls the function again for the next.
        timer->deleteLater();
    });
    timer->start(10);
}

// Runs the page on a real AppState whose files all lie in a temporary folder. make() builds the
// pair and may be called again within a test, which acts as a restart of the program on the same
// settings and history.
class HistoryViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        make(dir.filePath(QStringLiteral("history.db")));
    }
    void TearDown() override {
        // The view holds a reference to the state, so it has to go first.
        view.reset();
        state.reset();
    }

    void make(const QString& historyFile, const QString& lang = QStringLiteral("en")) {
        // The old pair is taken down before the new one is built, again view before state, so two
        // states are never open on the same history and settings files.
        view.reset();
        state.reset();
        AppStateOptions o;
        // The same settings file for each call, so what was chosen before a restart is there after
        // it.
        o.settingsFile = dir.filePath(QStringLiteral("Quillara.conf"));
        o.systemLang = lang;
        o.historyFile = historyFile;
        o.model.modelFile = dir.filePath(QStringLiteral("model.gguf"));
        state = std::make_unique<AppState>(o);
        view = std::make_unique<HistoryView>(*state);
        view->resize(560, 760);
        view->show();
        // Focus and visibility are checked by the tests, and both need a window that is really on
        // the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // Adds three entries, oldest first, so the last one in the table, 고마워요, stands at the top of
    // the page. Nothing is kept if the history is switched off, so a test that turned it off must
    // turn it on before calling this.
    void seed() {
        const std::pair<std::u16string, std::u16string> rows[] = {
            {u"오늘 저녁에 뭐 먹을까?", u"今日の夜ご飯、何食べようか？"},
            {u"내일 회의는 세 시예요", u"明日の会議は三時です"},
            {u"고마워요", u"ありがとう"},
        };
        for (const auto& [source, translation] : rows)
            state->history().remember(source, translation, u"ko", u"ja", {});
        // Makes the page read the store again, so the tests can count and choose rows at once.
        view->reload();
    }

    QString currentSource() const {
        // With no entry chosen this gives an empty string, so a comparison fails with a message
        // and nothing empty is dereferenced.
        const auto e = view->current();
        return e ? QString::fromStdU16String(e->sourceText) : QString();
    }

    // Declared first and so destroyed last: the folder outlives the state and the view that use
    // files in it.
    QTemporaryDir dir;
    std::unique_ptr<AppState> state;
    std::unique_ptr<HistoryView> view;
};

TEST_F(HistoryViewTest, SearchNarrowsTheListAsTheUserTypes) {
    seed();
    EXPECT_EQ(view->shownEntries(), 3);
    // The middle entry alone has 会 in its translation. The last step adds a letter that follows it
    // nowhere, so the match is lost.
    const struct {
        QString typed;
        int shown;
    } steps[] = {
        {QStringLiteral("会"), 1},      // one character: the substring scan
        {QStringLiteral("会議は"), 1},  // three: the trigram index
        {QStringLiteral("会議はX"), 0},
    };
    for (const auto& s : steps) {
        // Each step starts from an empty field, so its text is built up one character at a time
        // and the search runs on the shorter texts on the way.
        view->searchField()->setText(QString());
        type(view->searchField(), s.typed);
        // Checked right after the last key without waiting, so the list has to be up to date when
        // the key event returns.
        EXPECT_EQ(view->shownEntries(), s.shown) << s.typed.toStdString();
    }
    // This text belongs to a search without a match; an empty history and a history that is
    // switched off have texts of their own.
    EXPECT_EQ(view->emptyText(), QStringLiteral("No entries match your search."));
    view->searchField()->clear();
    EXPECT_EQ(view->shownEntries(), 3);
    EXPECT_TRUE(view->emptyText().isEmpty());
}

TEST_F(HistoryViewTest, KeyboardMovesPutsBackAndDeletes) {
    seed();
    // Records the signal with its arguments in order: source text, translation, target language.
    QSignalSpy putBack(view.get(), &HistoryView::putBackRequested);
    view->list()->setFocus();
    // Ctrl+F goes to the search field, Down from there to the newest entry.
    QTest::keyClick(view->list(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(view->searchField()->hasFocus());
    QTest::keyClick(view->searchField(), Qt::Key_Down);
    EXPECT_TRUE(view->list()->hasFocus());
    // The rows from the top are 고마워요, 내일 회의는 세 시예요 and 오늘 저녁에 뭐 먹을까?, so the next Down reaches the
    // middle one.
    EXPECT_EQ(currentSource(), QStringLiteral("고마워요"));
    QTest::keyClick(view->list(), Qt::Key_Down);
    EXPECT_EQ(currentSource(), QStringLiteral("내일 회의는 세 시예요"));

    QTest::keyClick(view->list(), Qt::Key_Return);
    // Exactly one signal: moving the cursor must not put anything back by itself.
    ASSERT_EQ(putBack.size(), 1);
    EXPECT_EQ(putBack[0][0].toString(), QStringLiteral("내일 회의는 세 시예요"));
    EXPECT_EQ(putBack[0][1].toString(), QStringLiteral("明日の会議は三時です"));
    EXPECT_EQ(putBack[0][2].toString(), QStringLiteral("ja"));

    // Delete removes the entry from the file; the cursor goes on to the next one.
    QTest::keyClick(view->list(), Qt::Key_Delete);
    // The middle of three rows is gone, so the cursor takes the older one that stood below it, and
    // Up from there leads to the newest.
    EXPECT_EQ(state->history().store().count(), 2);
    EXPECT_EQ(view->shownEntries(), 2);
    EXPECT_EQ(currentSource(), QStringLiteral("오늘 저녁에 뭐 먹을까?"));
    QTest::keyClick(view->list(), Qt::Key_Up);
    EXPECT_EQ(currentSource(), QStringLiteral("고마워요"));
    // Up on the first entry stays there (the day heading above it cannot be chosen).
    QTest::keyClick(view->list(), Qt::Key_Up);
    EXPECT_EQ(currentSource(), QStringLiteral("고마워요"));
}

TEST_F(HistoryViewTest, StarAndCopyActOnTheChosenEntry) {
    seed();
    view->list()->setFocus();
    // Home has to reach the first entry although a day heading stands above it.
    QTest::keyClick(view->list(), Qt::Key_Home);
    ASSERT_EQ(currentSource(), QStringLiteral("고마워요"));
    auto* star = view->findChild<QPushButton*>(QStringLiteral("historyStar"));
    QTest::mouseClick(star, Qt::LeftButton);
    // The entry is fetched again after the click, so the star is seen in the page's present state
    // and not in an old copy.
    EXPECT_TRUE(view->current()->starred);
    // The tip names what the next click will do, so it changes with the star.
    EXPECT_EQ(star->toolTip(), QStringLiteral("Unstar"));
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("historyCopyTranslation")),
                      Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ありがとう"));
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("historyCopySource")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("고마워요"));
    // A star survives a restart.
    make(dir.filePath(QStringLiteral("history.db")));
    // The newest entry is the one that was starred. It is read through a new state, so the star
    // must have reached the file.
    EXPECT_TRUE(state->history().store().list(1).front().starred);
}

TEST_F(HistoryViewTest, ClearAsksFirst) {
    seed();
    auto* clear = view->findChild<QPushButton*>(QStringLiteral("historyClear"));
    // Needed for the Cancel case: with no question at all the count would be 3 just the same.
    bool asked = false;
    answerNextQuestion(QStringLiteral("Cancel"), &asked);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(asked);
    EXPECT_EQ(state->history().store().count(), 3);

    answerNextQuestion(QStringLiteral("Clear"));
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(state->history().store().count(), 0);
    EXPECT_EQ(view->emptyText(),
              QStringLiteral("No history yet. Your translations will appear here, grouped by day."));
    // With nothing left to clear, the button is switched off.
    EXPECT_FALSE(clear->isEnabled());
}

TEST_F(HistoryViewTest, TurningKeepHistoryOffOffersToDeleteWhatIsThere) {
    const struct {
        const char* name;
        QString answer;
        int left;
    } cases[] = {
        {"keep what is there", QStringLiteral("Keep"), 3},
        {"delete it", QStringLiteral("Delete"), 0},
    };
    for (const auto& c : cases) {
        // Brings both cases to the same start. The first one leaves entries behind and the switch
        // off, and with the switch off seed() would add nothing, so the order here is clear,
        // switch on, fill.
        state->history().clear();
        state->history().setKeep(true);
        seed();
        bool asked = false;
        answerNextQuestion(c.answer, &asked);
        // The click needs to find the switch on, so the page must have followed the setKeep(true)
        // above. Either answer then leaves it off; the question decides only about the entries
        // that are there.
        QTest::mouseClick(view->keepSwitch(), Qt::LeftButton);
        EXPECT_TRUE(asked) << c.name;
        EXPECT_FALSE(state->history().keep()) << c.name;
        EXPECT_FALSE(view->keepSwitch()->isChecked()) << c.name;
        EXPECT_EQ(state->history().store().count(), c.left) << c.name;
        // Nothing new is kept while it is off.
        state->history().remember(u"새 글", u"新しい文", u"ko", u"ja", {});
        EXPECT_EQ(state->history().store().count(), c.left) << c.name;
    }
    // The history is both empty and off here, and the text about being off comes first.
    EXPECT_EQ(view->emptyText(),
              QStringLiteral("Keep history is off. Turn it on and new translations will appear here."));
    // No answer is prepared, since turning the switch on asks nothing; a question box would hold
    // up this click.
    QTest::mouseClick(view->keepSwitch(), Qt::LeftButton);
    EXPECT_TRUE(state->history().keep());
}

TEST_F(HistoryViewTest, AnUnwritableDataFolderLeavesHistoryOffWithANotice) {
    // The history's folder would have to be made inside a regular file.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    // A path through a regular file fails for root as well, whereas a folder's permissions would
    // not stop root.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    make(dir.filePath(QStringLiteral("blocker/history.db")));
    EXPECT_FALSE(state->history().available());
    auto* notice = view->findChild<QLabel*>(QStringLiteral("historyNotice"));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("History is off: the data folder can't be written."));
    // The switch shows off and cannot be turned on, so the page promises nothing it cannot do.
    EXPECT_FALSE(view->keepSwitch()->isEnabled());
    EXPECT_FALSE(view->keepSwitch()->isChecked());
    // Translations still work; they are only not kept.
    state->history().remember(u"글", u"文", u"ko", u"ja", {});
    // A store that could not be opened counts as empty, and remember() on it passes without harm.
    EXPECT_EQ(state->history().store().count(), 0);
}

TEST_F(HistoryViewTest, ExportWritesTheChosenFormatAndSaysSo) {
    seed();
    QSignalSpy messages(view.get(), &HistoryView::message);
    // The format follows the file's ending, in capitals or not. The third path lies in a folder
    // that does not exist, and the export does not make it.
    const struct {
        QString file;
        bool ok;
        QByteArray starts;
    } cases[] = {
        {dir.filePath(QStringLiteral("history.csv")), true, "\xEF\xBB\xBFtime,source_lang"},
        {dir.filePath(QStringLiteral("history.JSON")), true, "[\n  {\"time\""},
        {dir.filePath(QStringLiteral("no/such/folder/history.csv")), false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(view->exportTo(c.file), c.ok) << c.file.toStdString();
        // Stops the test here if no message came, because takeLast() needs a list that is not
        // empty. It also removes the message, so the next case cannot pass on an old one.
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.takeLast()[0].toString(),
                  c.ok ? QStringLiteral("History exported") : QStringLiteral("Couldn't export the history"));
        QFile f(c.file);
        // After a failed export no file may be found under the chosen name.
        EXPECT_EQ(f.open(QIODevice::ReadOnly), c.ok);
        if (c.ok) {
            const QByteArray bytes = f.readAll();
            EXPECT_TRUE(bytes.startsWith(c.starts)) << bytes.left(40).toStdString();
            // In both formats the Japanese text stands in the file as plain UTF-8, in JSON too,
            // and not as escape sequences.
            EXPECT_TRUE(bytes.contains("明日の会議は三時です"));
        }
    }
}

TEST_F(HistoryViewTest, EveryTextFollowsTheUiLanguage) {
    // French stands for a system language without texts of its own, for which the page falls back
    // to English.
    const struct {
        QString lang, title, search, keep;
    } cases[] = {
        {QStringLiteral("ko"), QStringLiteral("번역 기록"), QStringLiteral("기록에서 찾기"),
         QStringLiteral("기록 남기기")},
        {QStringLiteral("ja"), QStringLiteral("翻訳履歴"), QStringLiteral("履歴を検索"),
         QStringLiteral("履歴を残す")},
        {QStringLiteral("fr"), QStringLiteral("History"), QStringLiteral("Search history"),
         QStringLiteral("Keep history")},
    };
    for (const auto& c : cases) {
        // A new state and view for each language, since the system language is given when the
        // state is built.
        make(dir.filePath(QStringLiteral("history.db")), c.lang);
        EXPECT_EQ(view->searchField()->placeholderText(), c.search) << c.lang.toStdString();
        EXPECT_EQ(view->keepSwitch()->text(), c.keep) << c.lang.toStdString();
        bool found = false;
        // The title is looked for by its text among all labels of the page, so its place in the
        // layout may change without breaking the test.
        for (auto* label : view->findChildren<QLabel*>()) found = found || label->text() == c.title;
        EXPECT_TRUE(found) << c.lang.toStdString();
    }
}

}  // namespace
