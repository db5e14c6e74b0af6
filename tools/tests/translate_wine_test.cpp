// `quillara-cli.exe translate` of the Windows folder under Wine: the same lexcore, llama.cpp and
// engine, cross-built, must give exactly what the Linux build gives on the synthetic model.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "tools/tests/winesession.h"

namespace {

struct Output {
    int status;
    QString out;
};

Output linuxCli(const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(QStringLiteral(QUILLARA_CLI), args);
    EXPECT_TRUE(p.waitForStarted());
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

// Windows programs end their lines with CR LF.
QString unixLines(QString s) { return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

TEST(TranslateCliOnWine, GivesTheLinuxOutput) {
    if (!quillara::wine::windowsBuilt("quillara-cli.exe"))
        GTEST_SKIP() << "no Windows build in " << quillara::wine::windowsDir().toStdString();
    const QString model = QStringLiteral(QUILLARA_TEST_MODEL);
    struct Case {
        QStringList args;
        QByteArray input;
    };
    const QList<Case> cases = {
        {{"--from", "ko", "--to", "ja", QString::fromUtf8("오늘 뭐 해? 같이 게임하자")}, {}},
        {{"--from", "ja", "--to", "ko", QString::fromUtf8("今日は何してるの？一緒に遊ぼう")}, {}},
        {{"--from", "en", "--to", "ko", "what are you doing today? let's play together"}, {}},
        {{"--me", "ko", "--partner", "ja", QString::fromUtf8("今日は何してるの")}, {}},
        {{"--batch", "--from", "ko", "--to", "ja"}, QString::fromUtf8("안녕\n뭐 해?\n\n내일 보자\n").toUtf8()},
        {{"--me", "ko", "--partner", "ja", "12345 !!"}, {}},
    };
    quillara::wine::Session wine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Output expected = linuxCli(QStringList{"translate", "--model", model} + c.args, c.input);
        ASSERT_EQ(expected.status, 0);
        const auto run = wine.run(QStringLiteral("quillara-cli.exe"),
                                  QStringList{"translate", "--model", quillara::wine::winPath(model)} + c.args,
                                  c.input);
        ASSERT_TRUE(run.finished) << "quillara-cli.exe did not finish";
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(unixLines(run.out).toStdString(), expected.out.toStdString());
    }
}

TEST(TranslateCliOnWine, MissingModelIsReportedWithItsExitStatus) {
    if (!quillara::wine::windowsBuilt("quillara-cli.exe"))
        GTEST_SKIP() << "no Windows build in " << quillara::wine::windowsDir().toStdString();
    quillara::wine::Session wine;
    const auto run = wine.run(QStringLiteral("quillara-cli.exe"),
                              {"translate", "--model", "C:\\nowhere\\model.gguf", "--from", "fr", "--to", "en",
                               "bonjour"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("C:\\nowhere\\model.gguf")) << run.err.toStdString();
}

}  // namespace
