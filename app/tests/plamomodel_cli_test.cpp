// `quillara-cli model` as a user runs it: the real program against the loopback server, with its
// own data folder. The full-size download is tried by hand (see modeltestserver_main.cpp); these
// cases cover status, errors, Ctrl+C and the resume request.
#include "app/plamomodel.h"
#include "app/tests/modeltestserver.h"
#include "app/tests/plamomodel_testing.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

using namespace quillara;
using namespace quillara::test;

namespace {

const QString kCli = QStringLiteral(QUILLARA_BINARY_DIR "/bin/quillara-cli");

class ModelCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(kCli).isExecutable()) GTEST_SKIP() << "quillara-cli is not built";
        ASSERT_TRUE(dir.isValid());
    }

    QString modelFile() const { return dir.path() + QStringLiteral("/plamo/") + QLatin1String(kPlamoFile); }

    void start(QProcess& p, const QStringList& args, const QString& url = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kPlamoDataDirEnv), dir.path());
        if (url.isEmpty())
            env.remove(QLatin1String(kPlamoUrlEnv));
        else
            env.insert(QLatin1String(kPlamoUrlEnv), url);
        p.setProcessEnvironment(env);
        p.start(kCli, QStringList{QStringLiteral("model")} + args);
        ASSERT_TRUE(p.waitForStarted(5000));
    }

    // Runs the command to its end (at most 20 s); returns (exit status, stdout + stderr).
    std::pair<int, std::string> run(const QStringList& args, const QString& url = {}) const {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        start(p, args, url);
        if (!p.waitForFinished(20000)) p.kill();
        return {p.exitCode(), p.readAll().toStdString()};
    }

    // Makes a file of `size` bytes without writing them (a sparse file).
    void sized(const QString& path, qint64 size) const {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }

    QTemporaryDir dir;
};

// Reads the process's output until `done()` or 20 s have passed (a generous bound: a loaded
// machine may take seconds to start the program); returns done().
template <typename Done>
bool waitFor(QProcess& p, Done done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20'000) p.waitForReadyRead(50);
    return done();
}

TEST_F(ModelCliTest, StatusAndPath) {
    auto [code, out] = run({"path"});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, modelFile().toStdString() + "\n");

    std::tie(code, out) = run({"status"});
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("state:   absent"), std::string::npos) << out;
    EXPECT_NE(out.find("0 B of 1.81 GB"), std::string::npos) << out;

    // What is in the model's place is named, even when it cannot be looked at.
    QDir().mkpath(QFileInfo(modelFile()).absolutePath());
    ASSERT_TRUE(QFile::link(modelFile(), modelFile()));
    std::tie(code, out) = run({"status"});
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("problem: the model file cannot be used: it is a symbolic link that loops"),
              std::string::npos)
        << out;
    QFile::remove(modelFile());

    sized(modelFile() + ".part", 1'000'000);
    std::tie(code, out) = run({"status"});
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("1.00 MB of 1.81 GB (0.1%) in the .part file, resumable"), std::string::npos) << out;

    // A file of the right size that no download verified is not the ready model.
    sized(modelFile(), kPlamoBytes);
    std::tie(code, out) = run({"status"});
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("state:   absent"), std::string::npos) << out;
    EXPECT_NE(out.find("never verified by a download"), std::string::npos) << out;
    EXPECT_NE(out.find("1.81 GB (complete, not verified)"), std::string::npos) << out;

    // With the record a verified download leaves, it is.
    QFile record(modelFile() + ".verified");
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write(QStringLiteral("%1 %2 %3\n")
                     .arg(kPlamoBytes)
                     .arg(QFileInfo(modelFile()).lastModified().toMSecsSinceEpoch())
                     .arg(QString(64, QLatin1Char('0')))
                     .toLatin1());
    record.close();
    std::tie(code, out) = run({"status"});
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("state:   ready"), std::string::npos) << out;
    std::tie(code, out) = run({"download"});
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("ready: " + modelFile().toStdString()), std::string::npos) << out;

    std::tie(code, out) = run({"frobnicate"});
    EXPECT_EQ(code, 2);
    EXPECT_NE(out.find("usage: quillara-cli model"), std::string::npos) << out;
}

TEST_F(ModelCliTest, FailuresExitNonZeroWithAMessage) {
    auto [code, out] = run({"download"}, QStringLiteral("http://example.com/model.gguf"));
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("download failed: QUILLARA_MODEL_URL must be an HTTPS address"), std::string::npos)
        << out;

    Body body(1000, 3);
    ModelTestServer server(&body, body.sha256());
    server.script({{Fault::status, 0, 404}});
    std::tie(code, out) = run({"download"}, server.url());
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("quillara-cli model: download failed: the server answered 404 Not Found for " +
                       server.url().toStdString()),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("[plamo] download failed"), std::string::npos) << "said twice:\n" << out;
}

TEST_F(ModelCliTest, CtrlCKeepsThePartAndTheNextRunResumes) {
    Body body(kPlamoBytes, 5);  // served on demand; nothing here reads all of it
    ModelTestServer server(&body);
    server.setRate(8'000'000);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    start(p, {"download"}, server.url());
    // Wait until part of the file is there, then press Ctrl+C.
    const QString part = modelFile() + ".part";
    ASSERT_TRUE(waitFor(p, [&] { return QFileInfo(part).size() >= 1'000'000; }));
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(20'000));
    const std::string out = p.readAll().toStdString();
    EXPECT_NE(out.find("downloading   0.0%  0 B / 1.81 GB"), std::string::npos) << out;
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 130);
    EXPECT_NE(out.find("cancelled; "), std::string::npos) << out;
    const qint64 kept = QFileInfo(part).size();
    EXPECT_GE(kept, 1'000'000);
    EXPECT_EQ(fileBytes(part), body.bytes(0, kept));

    // The next run asks for the rest; stop it again once the request is seen.
    server.clearRequests();
    QProcess again;
    again.setProcessChannelMode(QProcess::MergedChannels);
    start(again, {"download"}, server.url());
    ASSERT_TRUE(waitFor(again, [&] { return !server.requests().empty(); }));
    ::kill(pid_t(again.processId()), SIGINT);
    ASSERT_TRUE(again.waitForFinished(20'000));
    EXPECT_EQ(again.exitCode(), 130);
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests()[0].range, "bytes=" + std::to_string(kept) + "-");
    EXPECT_NE(again.readAll().toStdString().find("resuming after"), std::string::npos);
}

// One download at a time per model file, across processes: a second `model download`, or one
// while this process's own PlamoModel downloads (as the desktop program would), stops at once
// with a message and leaves the first one's ".part" alone; the lock goes with a killed process.
TEST_F(ModelCliTest, OnlyOneDownloadRunsAtATime) {
    Body body(kPlamoBytes, 7);
    ModelTestServer server(&body);
    server.setRate(4'000'000);
    const QString part = modelFile() + ".part";

    QProcess first;
    first.setProcessChannelMode(QProcess::MergedChannels);
    start(first, {"download"}, server.url());
    ASSERT_TRUE(waitFor(first, [&] { return QFileInfo(part).size() >= 200'000; }));

    auto [code, out] = run({"download"}, server.url());
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("another download of the model file is running"), std::string::npos) << out;
    EXPECT_EQ(out.find("downloading"), std::string::npos) << "nothing was started:\n" << out;

    // The first download is killed outright: its lock goes with it, so the next one runs.
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(20'000));
    const qint64 kept = QFileInfo(part).size();
    EXPECT_EQ(fileBytes(part), body.bytes(0, kept)) << "the second process wrote nothing";

    // This process's own state holder holds the lock now; the command line must wait for it.
    PlamoModelOptions o;
    o.modelFile = modelFile();
    o.url = QUrl(server.url());
    PlamoModel inProcess(o);
    inProcess.download();
    ASSERT_EQ(inProcess.state().status, PlamoStatus::downloading) << inProcess.lastError().toStdString();
    std::tie(code, out) = run({"download"}, server.url());
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("another download of the model file is running"), std::string::npos) << out;
    inProcess.cancel();
    QElapsedTimer t;
    t.start();
    while (inProcess.state().status == PlamoStatus::downloading && t.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(inProcess.state().status, PlamoStatus::absent);

    QProcess after;
    after.setProcessChannelMode(QProcess::MergedChannels);
    server.clearRequests();
    start(after, {"download"}, server.url());
    ASSERT_TRUE(waitFor(after, [&] { return !server.requests().empty(); })) << "the lock was released";
    ::kill(pid_t(after.processId()), SIGINT);
    ASSERT_TRUE(after.waitForFinished(20'000));
}

// What the download says when something goes wrong, each the way a user can act on it.
TEST_F(ModelCliTest, DownloadMessagesSayWhatHappened) {
    const QString part = modelFile() + ".part";
    {
        SCOPED_TRACE("an unusable address fails before any progress");
        auto [code, out] = run({"download"}, QStringLiteral("ftp://example.com/model.gguf"));
        EXPECT_EQ(code, 1);
        EXPECT_NE(out.find("QUILLARA_MODEL_URL must be an HTTPS address"), std::string::npos) << out;
        EXPECT_EQ(out.find("downloading"), std::string::npos) << out;
        EXPECT_EQ(out.find("0.0%"), std::string::npos) << out;
    }
    {
        SCOPED_TRACE("a .part larger than the model is invalid, not 199.9 % resumable");
        sized(part, 2 * kPlamoBytes);
        auto [code, out] = run({"status"});
        EXPECT_EQ(code, 1);
        EXPECT_NE(out.find("invalid"), std::string::npos) << out;
        EXPECT_EQ(out.find("resumable"), std::string::npos) << out;
        EXPECT_EQ(out.find("%"), std::string::npos) << out;
        QFile::remove(part);
    }
    {
        SCOPED_TRACE("nothing to verify against: say so, and how to check by hand");
        sized(part, kPlamoBytes);  // complete, so only the host's headers are asked for
        Body body(kPlamoBytes, 9);
        ModelTestServer server(&body);  // states no digest
        auto [code, out] = run({"download"}, server.url());
        EXPECT_EQ(code, 1);
        EXPECT_NE(out.find("cannot be verified"), std::string::npos) << out;
        EXPECT_NE(out.find("sha256sum " + part.toStdString()), std::string::npos) << out;
        EXPECT_EQ(out.find("resumes from there"), std::string::npos) << out;
        EXPECT_TRUE(QFile::exists(part)) << "the bytes are kept";
        QFile::remove(part);
    }
    {
        SCOPED_TRACE("a host that ignores the range: the download restarts from 0");
        sized(part, 1'000'000);
        Body body(kPlamoBytes, 11);
        ModelTestServer server(&body);
        server.setRate(4'000'000);
        server.script({{Fault::ignoreRange}});
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        start(p, {"download"}, server.url());
        std::string out;
        ASSERT_TRUE(waitFor(p, [&] {
            out += p.readAll().toStdString();
            return out.find("restarts from 0") != std::string::npos;
        })) << out;
        ::kill(pid_t(p.processId()), SIGINT);
        ASSERT_TRUE(p.waitForFinished(20'000));
        out += p.readAll().toStdString();
        EXPECT_EQ(out.find("resuming"), std::string::npos) << out;
        QFile::remove(part);
    }
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        SCOPED_TRACE("a full disk");
        QDir().mkpath(QFileInfo(part).absolutePath());
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), part));
        Body body(kPlamoBytes, 13);
        ModelTestServer server(&body);
        auto [code, out] = run({"download"}, server.url());
        EXPECT_EQ(code, 1);
        EXPECT_NE(out.find("no space left on device: cannot write " + part.toStdString()), std::string::npos)
            << out;
        QFile::remove(part);
    }
}

// On a terminal the bar is redrawn every second from the bytes on disk, so a transfer that stops
// sending shows how long it has been waiting. The program runs on a pseudo-terminal (`script`).
TEST_F(ModelCliTest, TerminalBarShowsAStall) {
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty()) GTEST_SKIP() << "no `script`";
    Body body(kPlamoBytes, 17);
    ModelTestServer server(&body);
    server.script({{Fault::stallAfter, 300'000, 0, 20'000}});
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kPlamoDataDirEnv), dir.path());
    env.insert(QLatin1String(kPlamoUrlEnv), server.url());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("script"), {"-qfec", "'" + kCli + "' model download", "/dev/null"});
    ASSERT_TRUE(p.waitForStarted(5000));
    std::string out;
    const bool stalled = waitFor(p, [&] {
        out += p.readAll().toStdString();
        return out.find("300.0 kB / 1.81 GB") != std::string::npos &&
               out.find("no data for 0:0") != std::string::npos;
    });
    p.kill();
    p.waitForFinished(5000);
    EXPECT_TRUE(stalled) << out;
}

}  // namespace
