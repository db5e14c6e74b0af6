// quillara-support-service: receives the program's support messages and keeps them in SQLite.
//   quillara-support-service --db FILE [--listen ADDRESS] [--port N] [--rate N] [--window SECONDS]
//                            [--max-body BYTES] [limits of connections, times and memory]
//                            [--cert PEM --key PEM]
// Prints "listening on PORT" once it accepts connections (--port 0 picks a free port). --help
// lists every option with its default.
#include "tools/support-service/supportservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslKey>

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <limits>

namespace {
// The signal handler writes to end 1 and the event loop watches end 0. Both stay -1 until main
// creates the pipe.
int g_signalPipe[2] = {-1, -1};
// Runs in signal context, where Qt calls are not allowed. write() is async-signal-safe, so one
// byte is all it sends; the event loop does the rest.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}
}  // namespace

// Returns 2 for a bad option or a failed start, and 0 when a signal ends the event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillara-support-service"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Receives support messages and stores them in SQLite."));
    p.addHelpOption();
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("SQLite database file."),
                                QStringLiteral("file"));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                    QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port; 0 picks a free one (default 8080)."),
                                  QStringLiteral("n"), QStringLiteral("8080"));
    // The figures in --help are the service's own defaults.
    const quillara::support::SupportServiceOptions defaults;
    // Makes an option whose default is both printed in --help and returned by p.value() when the
    // option is absent, so defaults pass through the same checks as typed values.
    auto number = [](const char* name, const QString& description, const char* valueName, qint64 value) {
        return QCommandLineOption(QLatin1String(name),
                                  description + QStringLiteral(" (default %1).").arg(value),
                                  QLatin1String(valueName), QString::number(value));
    };
    // Whole seconds, rounded down: 5000 ms gives 5. A default below one second would become 0,
    // which the positive check below refuses.
    const auto seconds = [](std::chrono::milliseconds ms) { return qint64(ms.count() / 1000); };
    const QCommandLineOption rate =
        number("rate", QStringLiteral("Requests per address per window; more are answered 429"), "n",
               defaults.rateLimit);
    const QCommandLineOption window =
        number("window", QStringLiteral("Rate window in seconds"), "seconds", seconds(defaults.rateWindow));
    const QCommandLineOption maxBody =
        number("max-body", QStringLiteral("Largest request body in bytes"), "bytes", defaults.maxBodyBytes);
    const QCommandLineOption maxConnections =
        number("max-connections", QStringLiteral("Open connections in total; one more is answered 503"), "n",
               defaults.maxConnections);
    const QCommandLineOption perAddress = number(
        "max-per-address", QStringLiteral("Open connections of one client address; one more is answered 503"),
        "n", defaults.maxConnectionsPerAddress);
    const QCommandLineOption headerTimeout =
        number("header-timeout",
               QStringLiteral("Seconds within which the request line and headers must arrive whole"),
               "seconds", seconds(defaults.headerTimeout));
    const QCommandLineOption idleTimeout =
        number("idle-timeout", QStringLiteral("Seconds a body may send nothing before it is cut off"),
               "seconds", seconds(defaults.idleTimeout));
    const QCommandLineOption minRate =
        number("min-rate",
               QStringLiteral("Bytes per second a body must average after idle-timeout seconds of grace"),
               "bytes", defaults.minBodyRate);
    const QCommandLineOption maxPending = number(
        "max-pending",
        QStringLiteral("Declared bytes of all unfinished bodies over 64 KiB together; such a body that would "
                       "pass it is answered 503"),
        "bytes", defaults.maxPendingBodyBytes);
    const QCommandLineOption cert(QStringLiteral("cert"),
                                  QStringLiteral("TLS certificate (PEM): serve HTTPS."),
                                  QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("TLS private key (PEM)."),
                                 QStringLiteral("file"));
    p.addOptions({db, listen, port, rate, window, maxBody, maxConnections, perAddress, headerTimeout,
                  idleTimeout, minRate, maxPending, cert, key});
    // For --help or an unknown option this prints its text and exits the process, so nothing below
    // runs.
    p.process(app);

    // Returns the exit status, so a caller can print the message and leave main in one statement.
    auto fail = [](const QString& message) {
        std::fprintf(stderr, "quillara-support-service: %s\n", qPrintable(message));
        return 2;
    };
    if (!p.isSet(db)) return fail(QStringLiteral("--db is required"));
    // Fields with no option here, such as maxHeaderBytes and clockMs, keep the values the struct
    // gives them.
    quillara::support::SupportServiceOptions options;
    options.databasePath = p.value(db);
    // Every number option is a positive integer; the first one that is not is named.
    QString badOption;
    // Returns the parsed value even when it is bad and only records the option's name, so the
    // results must not be used before badOption is checked. The default upper limit is the largest
    // int, which keeps the int() casts below lossless.
    auto positive = [&](const QCommandLineOption& option,
                        qint64 max = std::numeric_limits<int>::max()) -> qint64 {
        bool ok = false;
        const qint64 v = p.value(option).toLongLong(&ok);
        // The isEmpty() test keeps the first failure: with --rate 0 --window x, the message names
        // rate.
        if ((!ok || v < 1 || v > max) && badOption.isEmpty()) badOption = option.names().first();
        return v;
    };
    // Only the exact text "0" skips the check; "00" parses to 0 and is refused. The 65535 limit
    // makes the later cast to quint16 exact.
    const qint64 portValue = p.value(port) == QLatin1String("0") ? 0 : positive(port, 65535);
    options.rateLimit = int(positive(rate));
    options.rateWindow = std::chrono::seconds(positive(window));
    options.maxBodyBytes = positive(maxBody, std::numeric_limits<qint64>::max());
    options.maxConnections = int(positive(maxConnections));
    options.maxConnectionsPerAddress = int(positive(perAddress));
    // The service passes this time on as an int of milliseconds. One day is 86,400,000 ms, which
    // fits; the default limit, taken as seconds, would not.
    options.headerTimeout = std::chrono::seconds(positive(headerTimeout, 86400));
    options.idleTimeout = std::chrono::seconds(positive(idleTimeout, 86400));
    options.minBodyRate = positive(minRate, std::numeric_limits<qint64>::max());
    options.maxPendingBodyBytes = positive(maxPending, std::numeric_limits<qint64>::max());
    if (!badOption.isEmpty())
        return fail(QStringLiteral("--%1 needs a positive whole number").arg(badOption));
    // Takes a literal IPv4 or IPv6 address. A host name is not looked up and leaves the address
    // null.
    const QHostAddress address(p.value(listen));
    if (address.isNull()) return fail(QStringLiteral("bad --listen address"));
    if (p.isSet(cert) != p.isSet(key)) return fail(QStringLiteral("--cert and --key go together"));
    if (p.isSet(cert)) {
        QFile certFile(p.value(cert)), keyFile(p.value(key));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read --cert or --key"));
        const QSslCertificate certificate(&certFile, QSsl::Pem);
        // Read once into memory because the key may be parsed twice; a second read from the file
        // would start at its end.
        const QByteArray keyBytes = keyFile.readAll();
        QSslKey privateKey(keyBytes, QSsl::Rsa, QSsl::Pem);
        // QSslKey must be told the algorithm, so RSA is tried first and EC only if that yields no
        // key.
        if (privateKey.isNull()) privateKey = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
        if (certificate.isNull() || privateKey.isNull())
            return fail(QStringLiteral("--cert or --key is not a PEM certificate or key"));
        options.tls = QSslConfiguration::defaultConfiguration();
        // A non-null local certificate is what makes start() create a TLS server instead of a
        // plain TCP one.
        options.tls.setLocalCertificate(certificate);
        options.tls.setPrivateKey(privateKey);
    }

    // Declared after app, so it is destroyed first, while the application object still exists; its
    // destructor aborts the connections still open.
    quillara::support::SupportService service(options);
    QString error;
    // Opens the database before listening, and a failure of either step arrives in error.
    if (!service.start(address, quint16(portValue), &error)) return fail(error);

    // SIGINT/SIGTERM end the event loop; every stored message is already committed.
    if (::pipe(g_signalPipe) == 0) {
        // Installed only once the pipe exists, so the handler never writes to -1. If pipe() fails,
        // both signals keep their default action and end the process.
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        // Turns the byte into an event, so quit() runs from the event loop and not inside the
        // handler.
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    // Asks the service for the port, since with --port 0 the system chose it and portValue is
    // still 0.
    std::printf("listening on %u\n", unsigned(service.port()));
    // Stdout is fully buffered when it is not a terminal; without the flush, a program waiting for
    // this line through a pipe would not see it.
    std::fflush(stdout);
    return app.exec();
}
