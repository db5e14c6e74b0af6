// The support service program on loopback: what it stores, what it refuses and why.
#include "tools/support-service/supportstore.h"
#include "tools/support-service/tests/servicerunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace quillara::test;
using quillara::support::SupportStore;

namespace {

// A message the service accepts as it is; the tests change single members of it. The spaces around
// the title are there to show that they are trimmed before storing.
QJsonObject validMessage() {
    return QJsonObject{{"title", "  Wrong word  "},
                       {"body", "The translation of 안녕 looks off."},
                       {"email", "kim.j+q@mail-host.example.kr"},
                       {"platform", "linux"},
                       {"appInfo", "0.1.0 (1) · Debian GNU/Linux 12"},
                       {"lang", "ko"},
                       {"images", QJsonArray{}}};
}

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// An answer without a JSON object gives an empty one, so lookups yield defaults such as "" or 0
// and the comparisons fail without a crash.
QJsonObject answerObject(const QByteArray& answer) {
    return QJsonDocument::fromJson(bodyOf(answer)).object();
}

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
    // toInt gives 0 when the id is missing or not a number, which the next check catches.
    const int id = answerObject(answer).value("id").toInt();
    EXPECT_GT(id, 0);
    service.kill();  // no orderly shutdown: what was answered must already be on disk

    // The test reads the database through the store class itself, in its own process and only
    // after the service is dead, so nothing held in the service's memory can help.
    SupportStore store;
    ASSERT_TRUE(store.open(service.database()));
    EXPECT_EQ(store.count(), 1);
    const auto stored = store.get(id);
    ASSERT_TRUE(stored);
    // Sent with two spaces on either side and stored without them.
    EXPECT_EQ(stored->title, "Wrong word");
    EXPECT_EQ(stored->body, "The translation of 안녕 looks off.");
    EXPECT_EQ(stored->email, "kim.j+q@mail-host.example.kr");
    EXPECT_EQ(stored->platform, "linux");
    EXPECT_EQ(stored->lang, "ko");
    EXPECT_EQ(stored->appInfo, "0.1.0 (1) · Debian GNU/Linux 12");
    // The request body names no address; the stored one is that of the connection.
    EXPECT_EQ(stored->remoteAddress, "127.0.0.1");
    ASSERT_EQ(stored->images.size(), 1);
    EXPECT_EQ(stored->images[0].mime, "image/png");
    // The image was sent as base64 in a data URL and must come back as the same raw bytes.
    EXPECT_EQ(stored->images[0].bytes, png);
}

TEST(SupportService, ChecksEveryMemberAndItsLimits) {
    // The table below sends 24 requests from one address, so the rate is set high enough that none
    // is answered 429.
    ServiceRunner service(QUILLARA_SUPPORT_SERVICE, {"--rate", "1000"});
    ASSERT_NE(service.port(), 0) << service.errors().toStdString();
    // Each case changes one member of the valid message, so the member named in a refusal can only
    // be the one that was changed.
    struct Case {
        const char* what;
        const char* key;
        QJsonValue value;   // Undefined removes the member
        const char* field;  // expected failing member, "" for accepted
    };
    const QString jpeg = "data:image/jpeg;base64," + QByteArray::fromHex("ffd8ffe0").toBase64();
    // The data URL says JPEG but the bytes are a PNG's, so the declared type alone must not be
    // believed.
    const QString pngAsJpeg =
        "data:image/jpeg;base64," + QByteArray::fromHex("89504e470d0a1a0a00").toBase64();
    // Limits are tested as pairs where that is possible: a title of 100 characters passes and 101
    // fails, a body of 3,000 passes and 3,001 fails. The overlong email has 110 + 12 = 122
    // characters. Email may be blank but not missing, while images may be missing altogether.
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
        if (c.value.isUndefined())
            message.remove(c.key);
        else
            message[c.key] = c.value;
        const QByteArray answer = rawExchange(service.port(), rawPost(json(message)));
        // An empty field name marks a case that must be accepted.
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
    // The six are the title and the body at their limits, the blank and the empty email, the JPEG,
    // and the message without images. The service is still running; a second connection can read
    // what it has committed.
    EXPECT_EQ(store.count(), 6);  // only the accepted cases were stored
}

TEST(SupportService, RefusesBadJsonWrongRoutesAndOversizedBodies) {
    // The small body limit lets a message of a few kilobytes be too large, so the size test needs
    // no big upload.
    ServiceRunner service(QUILLARA_SUPPORT_SERVICE, {"--rate", "1000", "--max-body", "4096"});
    ASSERT_NE(service.port(), 0) << service.errors().toStdString();
    // A cut-off object, an array, an empty body and a bare string. Two of them are valid JSON, but
    // anything other than an object gets the same answer as broken JSON.
    for (const QByteArray& body :
         {QByteArray("{\"title\":"), QByteArray("[1,2]"), QByteArray(""), QByteArray("\"x\"")}) {
        const QByteArray answer = rawExchange(service.port(), rawPost(body));
        EXPECT_EQ(statusOf(answer), 400) << body.toStdString();
        EXPECT_EQ(answerObject(answer).value("error").toString(), "bad_json") << body.toStdString();
    }
    // The answer is 404 and not 400, so the route is judged before the missing members of the
    // body.
    EXPECT_EQ(statusOf(rawExchange(service.port(), rawPost("{}", "/v1/other"))), 404);
    const QByteArray get = rawExchange(service.port(), "GET /v1/support HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(statusOf(get), 405);
    EXPECT_TRUE(get.contains("Allow: POST"));
    // A POST must declare its length. Without Content-Length it gets 411, and the chunked request
    // that follows gets the same, even though its body is complete.
    EXPECT_EQ(statusOf(rawExchange(service.port(), "POST /v1/support HTTP/1.1\r\nHost: x\r\n\r\n")), 411);
    EXPECT_EQ(
        statusOf(rawExchange(service.port(),
                             "POST /v1/support HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")),
        411);

    // A body declared larger than the limit is refused before it is read, and the answer reaches
    // the client although it is still sending.
    QJsonObject big = validMessage();
    // These 5,000 characters alone exceed the 4,096 bytes allowed. They also exceed the body
    // member's own limit of 3,000, so the 413 shows that the size check comes before the check of
    // the members.
    big["body"] = QString(5000, 'z');
    const QByteArray answer = rawExchange(service.port(), rawPost(json(big)));
    EXPECT_EQ(statusOf(answer), 413) << answer.toStdString();
    EXPECT_EQ(answerObject(answer).value("error").toString(), "too_large");
    // The declared length does not fit in 32 bits, and only 65,536 bytes of it are sent. The
    // answer must therefore come from the header, without waiting for the rest.
    const QByteArray endless =
        "POST /v1/support HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n" + QByteArray(65536, 'a');
    EXPECT_EQ(statusOf(rawExchange(service.port(), endless)), 413);

    // Headers that never end are cut off.
    EXPECT_EQ(
        statusOf(rawExchange(service.port(), "POST /v1/support HTTP/1.1\r\nX: " + QByteArray(20000, 'h'))),
        431);

    SupportStore store;
    ASSERT_TRUE(store.open(service.database()));
    // None of the refused requests may leave a row behind.
    EXPECT_EQ(store.count(), 0);
}

TEST(SupportService, LimitsTheRateOfEachAddress) {
    // With a window of an hour the allowance of three cannot renew while the test runs, so the
    // counts below do not depend on timing.
    ServiceRunner service(QUILLARA_SUPPORT_SERVICE, {"--rate", "3", "--window", "3600"});
    ASSERT_NE(service.port(), 0) << service.errors().toStdString();
    const QByteArray request = rawPost(json(validMessage()));
    // Refused requests count too, so a flood of bad ones is throttled as well.
    EXPECT_EQ(statusOf(rawExchange(service.port(), rawPost("{"))), 400);
    // The bad request above used the first of the three places; this one and the next use the
    // other two, and the fourth request gets 429.
    EXPECT_EQ(statusOf(rawExchange(service.port(), request)), 200);
    EXPECT_EQ(statusOf(rawExchange(service.port(), request)), 200);
    const QByteArray limited = rawExchange(service.port(), request);
    EXPECT_EQ(statusOf(limited), 429);
    EXPECT_EQ(answerObject(limited).value("error").toString(), "rate_limited");
    EXPECT_TRUE(limited.contains("Retry-After: 3600"));
    // Another address has its own allowance.
    EXPECT_EQ(statusOf(rawExchange(service.port(), request, 10000, "127.0.0.2")), 200);
    // Serving the other address did not give the first one a new allowance.
    EXPECT_EQ(statusOf(rawExchange(service.port(), request)), 429);

    SupportStore store;
    ASSERT_TRUE(store.open(service.database()));
    EXPECT_EQ(store.count(), 3);
}

// Clients that crowd the service are answered 503 with Retry-After (not reset), one address cannot
// take the slots of the others, and a head with bare LF line ends is refused at once.
TEST(SupportService, ConnectionLimitsAnswerBusyInsteadOfResetting) {
    ServiceRunner service(QUILLARA_SUPPORT_SERVICE,
                          {"--rate", "1000", "--max-per-address", "2", "--max-connections", "4"});
    ASSERT_NE(service.port(), 0) << service.errors().toStdString();
    const QByteArray request = rawPost(json(validMessage()));

    // Bare line feeds throughout, after a header line only, and in the closing blank line only.
    // Each must be answered 400, where a service that looks only for the proper end of a head
    // would go on waiting.
    for (const QByteArray& bare : {QByteArray("POST /v1/support HTTP/1.1\nHost: x\n\n"),
                                   QByteArray("POST /v1/support HTTP/1.1\r\nHost: x\n\r\n"),
                                   QByteArray("POST /v1/support HTTP/1.1\r\nHost: x\r\n\n")}) {
        const QByteArray answer = rawExchange(service.port(), bare);
        EXPECT_EQ(statusOf(answer), 400) << bare.toStdString() << answer.toStdString();
        EXPECT_EQ(answerObject(answer).value("error").toString(), "bad_request");
    }

    // Open connections that have sent half a head hold their slots.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    // Binding the source address decides whose allowance the connection uses. ASSERT_TRUE returns
    // only from the lambda, which must therefore return void; the test itself goes on after such a
    // failure.
    auto hold = [&](const char* address) {
        auto s = std::make_unique<QTcpSocket>();
        s->bind(QHostAddress(QString::fromLatin1(address)));
        s->connectToHost(QHostAddress::LocalHost, service.port());
        ASSERT_TRUE(s->waitForConnected(5000));
        s->write("POST /v1/support HTTP/1.1\r\n");
        s->waitForBytesWritten(1000);
        // The vector keeps the socket alive and its slot taken until held is cleared.
        held.push_back(std::move(s));
    };
    // All three signs are required, so a reset connection, which gives an empty answer, does not
    // count as busy.
    auto busy = [](const QByteArray& answer) {
        return statusOf(answer) == 503 && answer.contains("Retry-After: ") &&
               answerObject(answer).value("error").toString() == "busy";
    };
    hold("127.0.0.3");
    hold("127.0.0.3");
    EXPECT_TRUE(busy(rawExchange(service.port(), request, 10000, "127.0.0.3"))) << "the address's own limit";
    EXPECT_EQ(statusOf(rawExchange(service.port(), request, 10000, "127.0.0.1")), 200)
        << "others still get in";
    hold("127.0.0.4");
    hold("127.0.0.4");
    EXPECT_TRUE(busy(rawExchange(service.port(), request, 10000, "127.0.0.1"))) << "the total limit";
    // Destroying the sockets closes their connections.
    held.clear();
    bool stored = false;
    // The service may need a moment to notice the closed connections, so the request is repeated
    // until one succeeds. Once stored is true the || sends no further request, even when spinUntil
    // calls the predicate a last time, so exactly one message is added here.
    spinUntil([&] { return stored = stored || statusOf(rawExchange(service.port(), request)) == 200; }, 5000);
    EXPECT_TRUE(stored) << "slots free again when their clients leave";

    SupportStore store;
    ASSERT_TRUE(store.open(service.database()));
    // One message from the request let in between the two limits and one from the loop above.
    EXPECT_EQ(store.count(), 2);
}

// Slow clients are cut off by their progress: the head must arrive whole within its deadline
// however steadily it trickles, a body must keep up a least rate, and the declared bytes of all
// unfinished bodies together are bounded. A slow body that keeps the rate still gets through.
TEST(SupportService, SlowClientsAreCutOffByTheirProgress) {
    // Two seconds of idle grace: a piece every 400 ms at the least rate keeps 1.6 s in hand, so a
    // busy machine does not cut off the body that should pass.
    ServiceRunner service(QUILLARA_SUPPORT_SERVICE,
                          {"--rate", "1000", "--header-timeout", "1", "--idle-timeout", "2", "--min-rate",
                           "1000", "--max-pending", "200000"});
    ASSERT_NE(service.port(), 0) << service.errors().toStdString();
    QJsonObject message = validMessage();
    // The long text makes the slow bodies last. Over 2,200 bytes in pieces of 400 means at least
    // six pieces with 400 ms before each, or 2.4 s at least, which is longer than the idle timeout
    // of 2 s.
    message["body"] = QString(2200, 'w');
    const QByteArray request = rawPost(json(message));
    // The 4 is the length of the blank-line marker, so left(headEnd) is the whole head and the
    // body starts at headEnd.
    const qsizetype headEnd = request.indexOf("\r\n\r\n") + 4;
    // Cuts the bytes from the given offset into pieces of the given size; the last piece may be
    // shorter.
    auto pieces = [](const QByteArray& bytes, qsizetype from, qsizetype size) {
        QList<QByteArray> out;
        for (qsizetype at = from; at < bytes.size(); at += size) out.append(bytes.mid(at, size));
        return out;
    };
    struct Case {
        const char* what;
        QList<QByteArray> pieces;
        int everyMs;
        int status;
    };
    // With one byte every 200 ms only about five arrive within the head's one second. The 50-byte
    // pieces come to 125 bytes a second against the least rate of 1,000, and the 400-byte pieces
    // meet it exactly.
    const Case cases[] = {
        {"a head of a byte every 200 ms", pieces(request, 0, 1), 200, 408},
        {"a body of 50 bytes every 400 ms",
         QList<QByteArray>{request.left(headEnd)} + pieces(request, headEnd, 50), 400, 408},
        {"a body of 400 bytes every 400 ms (the least rate)",
         QList<QByteArray>{request.left(headEnd)} + pieces(request, headEnd, 400), 400, 200},
    };
    for (const Case& c : cases) {
        // The 20 s limit is for the whole exchange. A client that is cut off finishes sooner,
        // because trickle stops sending when the service closes.
        const QByteArray answer = trickle(service.port(), c.pieces, c.everyMs, 20000);
        EXPECT_EQ(statusOf(answer), c.status) << c.what << ": " << answer.toStdString();
    }

    // An unfinished body of 150,000 declared bytes leaves room for 50,000 more large ones, not for
    // 100,000; a small body (64 KiB at most) always gets in.
    QTcpSocket unfinished;
    unfinished.connectToHost(QHostAddress::LocalHost, service.port());
    ASSERT_TRUE(unfinished.waitForConnected(5000));
    // Only one byte follows the head, so the body stays unfinished and its declared 150,000 bytes
    // stay counted.
    unfinished.write("POST /v1/support HTTP/1.1\r\nContent-Length: 150000\r\n\r\n{");
    unfinished.waitForBytesWritten(1000);
    spinUntil([] { return false; }, 200);  // the service reads that head before the next ones
    // 150,000 + 100,000 exceeds the 200,000 allowed for unfinished bodies. No body is sent at all,
    // so the refusal rests on the declared length.
    const QByteArray tooMuch =
        rawExchange(service.port(), "POST /v1/support HTTP/1.1\r\nContent-Length: 100000\r\n\r\n");
    EXPECT_EQ(statusOf(tooMuch), 503) << tooMuch.toStdString();
    EXPECT_TRUE(tooMuch.contains("Retry-After: "));
    QJsonObject small = validMessage();
    EXPECT_EQ(statusOf(rawExchange(service.port(), rawPost(json(small)))), 200) << "a small body still fits";
    // The 40,004 image bytes become 53,340 in base64, which with the 3,000 characters of text is
    // more than the 50,000 left but less than 64 KiB. The message gets in because of its size
    // class, not because there is room.
    small["body"] = QString(3000, 's');
    small["images"] = QJsonArray{QString(
        "data:image/jpeg;base64," + (QByteArray::fromHex("ffd8ffe0") + QByteArray(40000, 'j')).toBase64())};
    EXPECT_EQ(statusOf(rawExchange(service.port(), rawPost(json(small)))), 200) << "a large body that fits";
}
