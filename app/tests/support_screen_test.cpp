// The support screen as a user meets it: typing into its fields, pressing Send, and what shows
// for each answer of the real service on loopback (or of a scripted one for silence and errors).
#include "app/serviceapi.h"
#include "app/supportscreen.h"
#include "tools/support-service/supportstore.h"
#include "tools/support-service/tests/servicerunner.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillara;
using namespace quillara::test;
using namespace std::chrono_literals;

namespace {

struct Form {
    const char* subject;
    const char* message;
    const char* email;
};

bool ascii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() > 0x7E) return false;
    return true;
}

// Types ASCII text key by key; other text (which a keyboard enters through an input method)
// arrives as a paste would.
void type(QLineEdit* field, const QString& text) {
    if (ascii(text))
        QTest::keyClicks(field, text);
    else
        field->insert(text);
}
void type(QPlainTextEdit* field, const QString& text) {
    if (ascii(text))
        QTest::keyClicks(field, text);
    else
        field->insertPlainText(text);
}

void fill(SupportScreen& s, const Form& f) {
    s.subjectField()->clear();
    s.messageField()->clear();
    s.emailField()->clear();
    type(s.subjectField(), QString::fromUtf8(f.subject));
    s.messageField()->setFocus();
    type(s.messageField(), QString::fromUtf8(f.message));
    type(s.emailField(), QString::fromUtf8(f.email));
}

void pressSend(SupportScreen& s) {
    QTest::mouseClick(s.sendButton(), Qt::LeftButton);
}

}  // namespace

TEST(SupportScreen, ValidatesOnSendAndSendsNothingInvalid) {
    ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    ServiceApi api{QUrl(server.url())};
    struct Case {
        Form form;
        const char* subjectError;
        const char* messageError;
        const char* emailError;
    };
    const Case cases[] = {
        {{"   ", "Hello", ""}, "Required", "", ""},
        {{"Hi", " ", ""}, "", "Required", ""},
        {{"Hi", "Hello", "kim@example"}, "", "", "Check the email address"},
        {{"Hi", "Hello", "kim@ex_ample.com"}, "", "", "Check the email address"},
        {{"Hi", "Hello", "a b@example.com"}, "", "", "Check the email address"},
        {{"", "", "x"}, "Required", "Required", "Check the email address"},
    };
    SupportScreen screen(api, "en");
    screen.resize(560, 760);
    screen.show();
    for (const Case& c : cases) {
        fill(screen, c.form);
        pressSend(screen);
        EXPECT_EQ(screen.subjectError(), c.subjectError)
            << c.form.subject << "|" << c.form.message << "|" << c.form.email;
        EXPECT_EQ(screen.messageError(), c.messageError) << c.form.message;
        EXPECT_EQ(screen.emailError(), c.emailError) << c.form.email;
        EXPECT_FALSE(screen.sending());
    }
    spinUntil([] { return false; }, 100);
    EXPECT_TRUE(server.request().isEmpty());  // nothing invalid left the machine

    // Errors show only when Send is pressed; a good form clears them. Accepted e-mails: dots,
    // plus and hyphen before the at sign, a dotted domain, and spaces only (sent as "").
    EXPECT_TRUE(validSupportEmail("kim.j+q-x@mail.example.kr"));
    EXPECT_TRUE(validSupportEmail("   "));
    EXPECT_TRUE(validSupportEmail(" kim@example.com "));
    // The limits hold for typing as for pasting.
    fill(screen, {"", "", ""});
    QTest::keyClicks(screen.subjectField(), QString(120, 'x'));
    EXPECT_EQ(screen.subjectField()->text().size(), 100);
    screen.messageField()->setPlainText(QString(3100, 'y'));
    EXPECT_EQ(screen.messageField()->toPlainText().size(), 3000);
    // The message field grows to show up to 12 lines whole: pasted paragraphs of Hangul, whose
    // lines are taller than the field font's, show without scrolling.
    screen.messageField()->clear();
    screen.messageField()->setFocus();
    QApplication::clipboard()->setText(QString::fromUtf8("가나다라마바사아자차카타파하 ").repeated(6) +
                                       "\n\n" +
                                       QString::fromUtf8("가나다라마바사아자차카타파하 ").repeated(6));
    QTest::keyClick(screen.messageField(), Qt::Key_V, Qt::ControlModifier);
    QTest::qWait(10);
    EXPECT_EQ(screen.messageField()->verticalScrollBar()->maximum(), 0);
}

TEST(SupportScreen, SendsToTheServiceAndShowsEachOutcome) {
    ServiceRunner service(QUILLARA_SUPPORT_SERVICE, {"--rate", "1"});
    ASSERT_NE(service.port(), 0) << service.errors().toStdString();
    ServiceApi api{QUrl(service.baseUrl())};
    SupportScreen screen(api, "ko");
    screen.resize(560, 760);
    screen.show();
    QSignalSpy sent(&screen, &SupportScreen::sent);

    fill(screen, {"  번역이 이상해요 ", "'안녕'이 이상하게 나와요.", "   "});
    pressSend(screen);
    EXPECT_TRUE(screen.sending());
    EXPECT_FALSE(screen.sendButton()->isEnabled());  // a second press cannot send twice
    ASSERT_TRUE(spinUntil([&] { return sent.count() == 1; }, 10000));
    EXPECT_EQ(sent.at(0).at(0).toString(),
              QString::fromUtf8("문의를 보냈어요. 이메일을 남기셨다면 답장을 드릴게요."));
    EXPECT_FALSE(screen.sending());
    support::SupportStore store;
    ASSERT_TRUE(store.open(service.database()));
    const auto stored = store.get(1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, QString::fromUtf8("번역이 이상해요"));
    EXPECT_EQ(stored->email, "");
    EXPECT_EQ(stored->lang, "ko");
    EXPECT_EQ(stored->platform, "linux");

    // Above the rate: 429, the try-again text; everything typed stays.
    pressSend(screen);
    ASSERT_TRUE(spinUntil([&] { return !screen.messageText().isEmpty(); }, 10000));
    EXPECT_EQ(screen.messageText(), QString::fromUtf8("잠시 뒤 다시 보내 주세요."));
    EXPECT_EQ(screen.subjectField()->text(), QString::fromUtf8("  번역이 이상해요 "));
    EXPECT_TRUE(screen.sendButton()->isEnabled());
    EXPECT_EQ(sent.count(), 1);

    // No connection any more.
    service.stop();
    pressSend(screen);
    ASSERT_TRUE(spinUntil([&] { return !screen.sending(); }, 10000));
    EXPECT_EQ(screen.messageText(), QString::fromUtf8("보내지 못했어요. 인터넷 연결을 확인해 주세요."));
}

TEST(SupportScreen, AnyOtherFailureShowsTheGenericText) {
    struct Case {
        const char* what;
        QByteArray answer;  // empty: the server never answers
    };
    const Case cases[] = {
        {"status 500",
         "HTTP/1.1 500 Oops\r\nContent-Type: application/json\r\nContent-Length: "
         "13\r\n\r\n{\"error\":\"x\"}"},
        {"status 404", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"},
        {"no answer in time", QByteArray()},
    };
    for (const Case& c : cases) {
        ScriptedServer server(c.answer);
        ServiceApi api(QUrl(server.url()), 300ms);
        SupportScreen screen(api, "en");
        screen.show();
        fill(screen, {"Subject", "Message", "kim@example.com"});
        pressSend(screen);
        ASSERT_TRUE(spinUntil([&] { return !screen.sending(); }, 10000)) << c.what;
        EXPECT_EQ(screen.messageText(), "Couldn't send. Check your internet connection.") << c.what;
        EXPECT_TRUE(screen.sendButton()->isEnabled()) << c.what;
        EXPECT_EQ(screen.sendButton()->text(), "Send") << c.what;
    }
}

TEST(SupportScreen, LeavingDuringASendDropsTheAnswer) {
    ScriptedServer server{QByteArray()};  // never answers
    ServiceApi api(QUrl(server.url()), 300ms);
    SupportScreen screen(api, "ja");
    screen.show();
    QSignalSpy back(&screen, &SupportScreen::backRequested);
    fill(screen, {"件名", "内容", ""});
    pressSend(screen);
    ASSERT_TRUE(screen.sending());
    QTest::mouseClick(screen.backButton(), Qt::LeftButton);
    EXPECT_EQ(back.count(), 1);
    spinUntil([&] { return !screen.sending(); }, 5000);
    EXPECT_TRUE(screen.messageText().isEmpty());
}

TEST(SupportTile, ShowsTheEntryInTheUiLanguageAndOpens) {
    SupportTile tile(nullptr, "ja");
    tile.show();
    EXPECT_EQ(tile.text(), QString::fromUtf8("お問い合わせ"));
    tile.rebuild(T("fr"));
    EXPECT_EQ(tile.text(), "Contact us");
    int opened = 0;
    QObject::connect(&tile, &QAbstractButton::clicked, [&] { ++opened; });
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}
