// quillara-support-service: receives the program's support messages and keeps them in SQLite.
//   quillara-support-service --db FILE [--listen ADDRESS] [--port N] [--rate N] [--window SECONDS]
//                            [--max-body BYTES] [--cert PEM --key PEM]
// Prints "listening on PORT" once it accepts connections (--port 0 picks a free port).
#include "supportservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillara-support-service"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Receives support messages and stores them in SQLite."));
    p.addHelpOption();
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("SQLite database file."), QStringLiteral("file"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to listen on."),
                                    QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (0: any free one)."),
                                  QStringLiteral("n"), QStringLiteral("8080"));
    const QCommandLineOption rate(QStringLiteral("rate"), QStringLiteral("Requests per address per window."),
                                  QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption window(QStringLiteral("window"), QStringLiteral("Rate window in seconds."),
                                    QStringLiteral("seconds"), QStringLiteral("3600"));
    const QCommandLineOption maxBody(QStringLiteral("max-body"), QStringLiteral("Largest request body."),
                                     QStringLiteral("bytes"), QString::number(8 * 1024 * 1024));
    const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("TLS certificate (PEM): serve HTTPS."),
                                  QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("TLS private key (PEM)."), QStringLiteral("file"));
    p.addOptions({db, listen, port, rate, window, maxBody, cert, key});
    p.process(app);

    auto fail = [](const QString& message) {
        std::fprintf(stderr, "quillara-support-service: %s\n", qPrintable(message));
        return 2;
    };
    if (!p.isSet(db)) return fail(QStringLiteral("--db is required"));
    quillara::support::SupportServiceOptions options;
    options.databasePath = p.value(db);
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
    const uint portValue = p.value(port).toUInt(&ok1);
    options.rateLimit = p.value(rate).toInt(&ok2);
    options.rateWindow = std::chrono::seconds(p.value(window).toLongLong(&ok3));
    options.maxBodyBytes = p.value(maxBody).toLongLong(&ok4);
    if (!ok1 || portValue > 65535 || !ok2 || options.rateLimit < 1 || !ok3 || options.rateWindow.count() <= 0 ||
        !ok4 || options.maxBodyBytes < 1)
        return fail(QStringLiteral("bad number in --port, --rate, --window or --max-body"));
    const QHostAddress address(p.value(listen));
    if (address.isNull()) return fail(QStringLiteral("bad --listen address"));
    if (p.isSet(cert) != p.isSet(key)) return fail(QStringLiteral("--cert and --key go together"));
    if (p.isSet(cert)) {
        QFile certFile(p.value(cert)), keyFile(p.value(key));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read --cert or --key"));
        const QSslCertificate certificate(&certFile, QSsl::Pem);
        const QByteArray keyBytes = keyFile.readAll();
        QSslKey privateKey(keyBytes, QSsl::Rsa, QSsl::Pem);
        if (privateKey.isNull()) privateKey = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
        if (certificate.isNull() || privateKey.isNull())
            return fail(QStringLiteral("--cert or --key is not a PEM certificate or key"));
        options.tls = QSslConfiguration::defaultConfiguration();
        options.tls.setLocalCertificate(certificate);
        options.tls.setPrivateKey(privateKey);
    }

    quillara::support::SupportService service(options);
    QString error;
    if (!service.start(address, quint16(portValue), &error)) return fail(error);

    // SIGINT/SIGTERM end the event loop; every stored message is already committed.
    if (::pipe(g_signalPipe) == 0) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    std::printf("listening on %u\n", unsigned(service.port()));
    std::fflush(stdout);
    return app.exec();
}
