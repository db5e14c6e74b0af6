// ServiceApi against the real support service on loopback, and against a scripted server for
// answers the service never gives (silence, empty bodies, other statuses and charsets).
#include "app/serviceapi.h"
#include "tools/support-service/supportstore.h"
#include "tools/support-service/tests/servicerunner.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace quillara;
using namespace quillara::test;
using namespace std::chrono_literals;

namespace {

// Runs one request and waits (bounded) for its outcome.
std::optional<ServiceResult> run(ServiceApi& api, const QByteArray& body, int ms = 10000) {
    QObject context;
    std::optional<ServiceResult> out;
    api.support(body, &context, [&](const ServiceResult& r) { out = r; });
    // An empty result means the callback had not run within ms milliseconds, so callers assert the
    // optional before they read through it.
    spinUntil([&] { return out.has_value(); }, ms);
    return out;
}

// The padded subject and message and the blank e-mail come out as "Subject", "Message" and "" in
// the text the first test matches.
QByteArray body() {
    return supportBody("  Subject ", " Message\n", "  ", "ja", {});
}

}  // namespace

TEST(ServiceApi, SendsTheOrderedBodyAndTheServiceStoresIt) {
    ServiceRunner service(QUILLARA_SUPPORT_SERVICE);
    ASSERT_NE(service.port(), 0) << service.errors().toStdString();
    const QByteArray text = body();
    // Members in the service's order, trimmed, "" for an empty e-mail, platform of this machine.
    static const QRegularExpression order(
        R"(^\{"title":"Subject","body":"Message","email":"","platform":"linux","appInfo":"[^"]+ \(\d+\) · [^"]+","lang":"ja","images":\[\]\}$)");
    // The pattern is anchored at both ends, so an extra, missing or reordered member fails it.
    // Only appInfo is matched loosely, as some text, a number in parentheses, a dot and more text.
    EXPECT_TRUE(order.match(QString::fromUtf8(text)).hasMatch()) << text.toStdString();

    ServiceApi api(QUrl(service.baseUrl()));
    const auto result = run(api, text);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->ok()) << result->description.toStdString() << result->error.toString().toStdString();
    // toInt() gives 0 when "id" is absent or is not a number, so the lookup below relies on the
    // service having answered with a numeric id.
    const int id = result->object.value("id").toInt();
    support::SupportStore store;
    // Reading the service's own database shows what was stored, which a successful answer alone
    // would not prove.
    ASSERT_TRUE(store.open(service.database()));
    const auto stored = store.get(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, "Subject");
    EXPECT_EQ(stored->platform, "linux");
    EXPECT_EQ(stored->lang, "ja");
}

TEST(ServiceApi, ReportsEachKindOfFailure) {
    // With a rate of 2, the request refused with 400 uses up one place, the valid one after it
    // takes the other, and the third meets 429. Another request added before them would shift
    // these outcomes.
    ServiceRunner service(QUILLARA_SUPPORT_SERVICE, {"--rate", "2"});
    ASSERT_NE(service.port(), 0) << service.errors().toStdString();
    ServiceApi api(QUrl(service.baseUrl()));

    // Another status: the service refuses an empty subject.
    auto invalid = run(api, supportBody(" ", "m", "", "en", {}));
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->kind, ServiceResult::Kind::api);
    EXPECT_EQ(invalid->error.status, 400);
    EXPECT_EQ(invalid->error.code, "invalid");
    EXPECT_EQ(invalid->error.data.value("field").toString(), "title");

    // Rate limit: the second allowed request passes, the third is 429.
    auto second = run(api, body());
    ASSERT_TRUE(second && second->ok());
    auto limited = run(api, body());
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->kind, ServiceResult::Kind::api);
    EXPECT_EQ(limited->error.status, 429);
    EXPECT_EQ(limited->error.toString(), "ApiError(429, rate_limited)");

    // No connection: nothing listens on the port any more.
    const QString gone = service.baseUrl();
    service.stop();
    // The braces matter: with parentheses this line would declare a function taking a QUrl named
    // gone, not create a client.
    ServiceApi closed{QUrl(gone)};
    auto refused = run(closed, body());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, ServiceResult::Kind::transport);

    // A plain-HTTP address that is not loopback is refused without a request.
    ServiceApi remote{QUrl("http://192.0.2.1:9")};
    // The kind expected here is the same as for a refused connection, so the wait is cut to 2
    // seconds: a client still trying to connect by then leaves the optional empty and fails the
    // next assertion.
    auto notAllowed = run(remote, body(), 2000);
    ASSERT_TRUE(notAllowed);
    EXPECT_EQ(notAllowed->kind, ServiceResult::Kind::transport);
}

TEST(ServiceApi, GivesUpWhenNoAnswerComesInTime) {
    ScriptedServer silent{QByteArray()};
    // The client's own limit is 300 ms, far below the 10 seconds run() waits, so the outcome has
    // to come from the client giving up and not from the test's bound.
    ServiceApi api(QUrl(silent.url()), 300ms);
    QElapsedTimer clock;
    clock.start();
    auto result = run(api, body(), 10000);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, ServiceResult::Kind::timeout);
    // The 50 ms of slack lets a timer that fires slightly early pass, while a request that fails
    // at once still does not.
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_TRUE(silent.request().startsWith("POST /v1/support HTTP/1.1"));
    EXPECT_TRUE(silent.request().contains("Accept: application/json"));
    EXPECT_TRUE(silent.request().toLower().contains("content-type: application/json"));
}

TEST(ServiceApi, ReadsAnswersByTheirStatusAndType) {
    struct Case {
        const char* what;
        QByteArray answer;
        ServiceResult::Kind kind;
        // Stays 0 for an ok result, even though the server answered 200: the error part is filled
        // in only for failures.
        int status;
        QString code;
        QString member;  // a member "m" the decoded object must hold, when non-empty
    };
    // The status alone decides between ok and api, so an empty or non-JSON body under 200 is still
    // ok. The two charset rows send é as one byte (e9) and as two (c3 a9), and both must decode to
    // the same text. A numeric error code is expected as its text, "7".
    const Case cases[] = {
        {"200 without a body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ServiceResult::Kind::ok, 0, "",
         ""},
        {"200 with text that is not JSON", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         ServiceResult::Kind::ok, 0, "", ""},
        {"500 with a code",
         "HTTP/1.1 500 Oops\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"error\":\"x\"}",
         ServiceResult::Kind::api, 500, "x", ""},
        {"302 counts as a failure", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n",
         ServiceResult::Kind::api, 302, "", ""},
        {"latin-1 declared",
         "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=iso-8859-1\r\n"
         "Content-Length: 10\r\n\r\n{\"m\":\"\xe9\"}",
         ServiceResult::Kind::ok, 0, "", QString::fromUtf8("é")},
        {"JSON without charset is UTF-8",
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
         "Content-Length: 11\r\n\r\n{\"m\":\"\xc3\xa9\"}",
         ServiceResult::Kind::ok, 0, "", QString::fromUtf8("é")},
        {"a number as the code",
         "HTTP/1.1 503 No\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"error\":7}",
         ServiceResult::Kind::api, 503, "7", ""},
    };
    for (const Case& c : cases) {
        QByteArray answer = c.answer;
        // Fix the declared length to the body actually given.
        const qsizetype at = answer.indexOf("\r\n\r\n");
        // The new length is what follows the four-byte blank-line separator: {"error":"x"} is 13
        // bytes though its row declares 11. Left too short, the body would be cut; too long, the
        // client would wait for bytes that never come. The matched header text is what gets
        // replaced, so each row needs a Content-Length.
        answer.replace(QRegularExpression("Content-Length: \\d+")
                           .match(QString::fromLatin1(answer))
                           .captured(0)
                           .toLatin1(),
                       "Content-Length: " + QByteArray::number(answer.size() - at - 4));
        ScriptedServer server(answer);
        ServiceApi api{QUrl(server.url())};
        auto result = run(api, body());
        // A row with no outcome ends the whole test here, since the checks below read through
        // result; a wrong value is only recorded and the next row still runs.
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->kind, c.kind) << c.what << " " << result->description.toStdString();
        EXPECT_EQ(result->error.status, c.status) << c.what;
        EXPECT_EQ(result->error.code, c.code) << c.what;
        if (!c.member.isEmpty()) {
            EXPECT_EQ(result->object.value("m").toString(), c.member) << c.what;
        }
    }
}

TEST(ServiceApi, BaseAddressComesFromTheSettingOrTheBuild) {
    EXPECT_EQ(supportBaseUrl(QVariant()), QUrl());  // this build was configured without one
    EXPECT_EQ(supportBaseUrl(QString()), QUrl());
    EXPECT_EQ(supportBaseUrl(QString("https://support.example.org")), QUrl("https://support.example.org"));
    // Plain HTTP is kept for a loopback address, which is how a local service can be used.
    EXPECT_EQ(supportBaseUrl(QString("http://127.0.0.1:8080")), QUrl("http://127.0.0.1:8080"));
    EXPECT_EQ(supportBaseUrl(QString("http://support.example.org")), QUrl());  // plain HTTP off the machine
    EXPECT_EQ(supportBaseUrl(QString("file:///etc/passwd")), QUrl());
}

TEST(ServiceApi, ImageDataUrls) {
    // The type is told from the leading bytes, as no file name or type is passed in.
    EXPECT_EQ(imageDataUrl(QByteArray::fromHex("ffd8ffe0")), QString("data:image/jpeg;base64,/9j/4A=="));
    EXPECT_EQ(imageDataUrl(QByteArray::fromHex("ffd8ff")), std::nullopt);  // three bytes are not enough
    // Eight signature bytes and one more make nine, which encode to twelve characters without
    // padding.
    EXPECT_EQ(imageDataUrl(QByteArray::fromHex("89504e470d0a1a0a00")),
              QString("data:image/png;base64,iVBORw0KGgoA"));
    EXPECT_EQ(imageDataUrl("RIFF\x01\x02\x03\x04WEBP"), std::nullopt);  // twelve bytes
    // One byte past the twelve-byte header is enough. The four bytes after RIFF hold a size that
    // does not match this data, so the size field is not checked.
    EXPECT_EQ(imageDataUrl("RIFF\x01\x02\x03\x04WEBPV"),
              QString("data:image/webp;base64,UklGRgECAwRXRUJQVg=="));
    // A real image format outside the three above gives no URL, not one with a generic type.
    EXPECT_EQ(imageDataUrl("GIF89a-not-supported"), std::nullopt);
}
