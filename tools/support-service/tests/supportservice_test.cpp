// The support service program on loopback: what it stores, what it refuses and why.
#include "servicerunner.h"
#include "supportstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace quillara::test;
using quillara::support::SupportStore;

namespace {

QJsonObject validMessage() {
    return QJsonObject{{"title", "  Wrong word  "},
                       {"body", "The translation of 안녕 looks off."},
                       {"email", "kim.j+q@mail-host.example.kr"},
                       {"platform", "linux"},
                       {"appInfo", "0.1.0 (1) · Debian GNU/Linux 12"},
                       {"lang", "ko"},
                       {"images", QJsonArray{}}};
}

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

QJsonObject answerObject(const QByteArray& answer) { return QJsonDocument::fromJson(bodyOf(answer)).object(); }

}  // namespace

TEST(SupportService, StoresAMessageBeforeAnsweringAndKeepsItThroughACrash) {
    ServiceRunner service(QUILLARA_SUPPORT_SERVICE);
    ASSERT_NE(service.port(), 0) << service.errors().toStdString();
    QJsonObject message = validMessage();
    // A tiny PNG header is a recognised image.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    message["images"] = QJsonArray{QString("data:image/png;base64," + png.toBase64())};
    const QByteArray answer = rawExchange(service.port(), rawPost(json(message)));
    ASSERT_EQ(statusOf(answer), 200) << answer.toStdString();
    const int id = answerObject(answer).value("id").toInt();
    EXPECT_GT(id, 0);
    service.kill();  // no orderly shutdown: what was answered must already be on disk

    SupportStore store;
    ASSERT_TRUE(store.open(service.database()));
    EXPECT_EQ(store.count(), 1);
    const auto stored = store.get(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, "Wrong word");
    EXPECT_EQ(stored->body, "The translation of 안녕 looks off.");
    EXPECT_EQ(stored->email, "kim.j+q@mail-host.example.kr");
    EXPECT_EQ(stored->platform, "linux");
    EXPECT_EQ(stored->lang, "ko");
    EXPECT_EQ(stored->appInfo, "0.1.0 (1) · Debian GNU/Linux 12");
    EXPECT_EQ(stored->remoteAddress, "127.0.0.1");
    ASSERT_EQ(stored->images.size(), 1);
    EXPECT_EQ(stored->images[0].mime, "image/png");
    EXPECT_EQ(stored->images[0].bytes, png);
}

TEST(SupportService, ChecksEveryMemberAndItsLimits) {
    ServiceRunner service(QUILLARA_SUPPORT_SERVICE, {"--rate", "1000"});
    ASSERT_NE(service.port(), 0) << service.errors().toStdString();
    struct Case {
        const char* what;
        const char* key;
        QJsonValue value;  // Undefined removes the member
        const char* field;  // expected failing member, "" for accepted
    };
    const QString jpeg = "data:image/jpeg;base64," + QByteArray::fromHex("ffd8ffe0").toBase64();
    const QString pngAsJpeg = "data:image/jpeg;base64," + QByteArray::fromHex("89504e470d0a1a0a00").toBase64();
    const Case cases[] = {
        {"title at its limit", "title", QString(100, 'x'), ""},
        {"title over its limit", "title", QString(101, 'x'), "title"},
        {"title of spaces", "title", "   ", "title"},
        {"title missing", "title", QJsonValue::Undefined, "title"},
        {"title a number", "title", 5, "title"},
        {"body at its limit", "body", QString(3000, 'y'), ""},
        {"body over its limit", "body", QString(3001, 'y'), "body"},
        {"body empty", "body", "", "body"},
        {"email of spaces", "email", "   ", ""},
        {"email empty", "email", "", ""},
        {"email without a dot after @", "email", "kim@example", "email"},
        {"email with _ after @", "email", "kim@ex_ample.com", "email"},
        {"email over its limit", "email", QString(110, 'a') + "@example.com", "email"},
        {"email missing", "email", QJsonValue::Undefined, "email"},
        {"platform missing", "platform", QJsonValue::Undefined, "platform"},
        {"platform with spaces inside", "platform", "lin ux", "platform"},
        {"lang missing", "lang", QJsonValue::Undefined, "lang"},
        {"lang too long", "lang", QString(17, 'a'), "lang"},
        {"appInfo over its limit", "appInfo", QString(201, 'v'), "appInfo"},
        {"images a string", "images", "none", "images"},
        {"images with a jpeg", "images", QJsonArray{jpeg}, ""},
        {"images with bytes not of the named type", "images", QJsonArray{pngAsJpeg}, "images"},
        {"images with a text file", "images", QJsonArray{"data:text/plain;base64,aGk="}, "images"},
        {"images missing", "images", QJsonValue::Undefined, ""},
    };
    for (const Case& c : cases) {
        QJsonObject message = validMessage();
        if (c.value.isUndefined()) message.remove(c.key);
        else message[c.key] = c.value;
        const QByteArray answer = rawExchange(service.port(), rawPost(json(message)));
        if (*c.field == 0) {
            EXPECT_EQ(statusOf(answer), 200) << c.what << ": " << answer.toStdString();
        } else {
            EXPECT_EQ(statusOf(answer), 400) << c.what;
            EXPECT_EQ(answerObject(answer).value("error").toString(), "invalid") << c.what;
            EXPECT_EQ(answerObject(answer).value("field").toString(), c.field) << c.what;
        }
    }
    SupportStore store;
    ASSERT_TRUE(store.open(service.database()));
    EXPECT_EQ(store.count(), 6);  // only the accepted cases were stored
}

TEST(SupportService, RefusesBadJsonWrongRoutesAndOversizedBodies) {
    ServiceRunner service(QUILLARA_SUPPORT_SERVICE, {"--rate", "1000", "--max-body", "4096"});
    ASSERT_NE(service.port(), 0) << service.errors().toStdString();
    for (const QByteArray& body : {QByteArray("{\"title\":"), QByteArray("[1,2]"), QByteArray(""), QByteArray("\"x\"")}) {
        const QByteArray answer = rawExchange(service.port(), rawPost(body));
        EXPECT_EQ(statusOf(answer), 400) << body.toStdString();
        EXPECT_EQ(answerObject(answer).value("error").toString(), "bad_json") << body.toStdString();
    }
    EXPECT_EQ(statusOf(rawExchange(service.port(), rawPost("{}", "/v1/other"))), 404);
    const QByteArray get = rawExchange(service.port(), "GET /v1/support HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(statusOf(get), 405);
    EXPECT_TRUE(get.contains("Allow: POST"));
    EXPECT_EQ(statusOf(rawExchange(service.port(), "POST /v1/support HTTP/1.1\r\nHost: x\r\n\r\n")), 411);
    EXPECT_EQ(statusOf(rawExchange(service.port(),
                                   "POST /v1/support HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")),
              411);

    // A body declared larger than the limit is refused before it is read, and the answer reaches
    // the client although it is still sending.
    QJsonObject big = validMessage();
    big["body"] = QString(5000, 'z');
    const QByteArray answer = rawExchange(service.port(), rawPost(json(big)));
    EXPECT_EQ(statusOf(answer), 413) << answer.toStdString();
    EXPECT_EQ(answerObject(answer).value("error").toString(), "too_large");
    const QByteArray endless = "POST /v1/support HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n" + QByteArray(65536, 'a');
    EXPECT_EQ(statusOf(rawExchange(service.port(), endless)), 413);

    // Headers that never end are cut off.
    EXPECT_EQ(statusOf(rawExchange(service.port(), "POST /v1/support HTTP/1.1\r\nX: " + QByteArray(20000, 'h'))), 431);

    SupportStore store;
    ASSERT_TRUE(store.open(service.database()));
    EXPECT_EQ(store.count(), 0);
}

TEST(SupportService, LimitsTheRateOfEachAddress) {
    ServiceRunner service(QUILLARA_SUPPORT_SERVICE, {"--rate", "3", "--window", "3600"});
    ASSERT_NE(service.port(), 0) << service.errors().toStdString();
    const QByteArray request = rawPost(json(validMessage()));
    // Refused requests count too, so a flood of bad ones is throttled as well.
    EXPECT_EQ(statusOf(rawExchange(service.port(), rawPost("{"))), 400);
    EXPECT_EQ(statusOf(rawExchange(service.port(), request)), 200);
    EXPECT_EQ(statusOf(rawExchange(service.port(), request)), 200);
    const QByteArray limited = rawExchange(service.port(), request);
    EXPECT_EQ(statusOf(limited), 429);
    EXPECT_EQ(answerObject(limited).value("error").toString(), "rate_limited");
    EXPECT_TRUE(limited.contains("Retry-After: 3600"));
    // Another address has its own allowance.
    EXPECT_EQ(statusOf(rawExchange(service.port(), request, 10000, "127.0.0.2")), 200);
    EXPECT_EQ(statusOf(rawExchange(service.port(), request)), 429);

    SupportStore store;
    ASSERT_TRUE(store.open(service.database()));
    EXPECT_EQ(store.count(), 3);
}
