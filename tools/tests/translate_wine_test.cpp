// `quillara-cli.exe translate` of the Windows folder under Wine: the same lexcore, llama.cpp and
// engine, cross-built, must give exactly what the Linux build gives on the synthetic model.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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
QString unixLines(QString s) {
    return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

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
        {{"--batch", "--from", "ko", "--to", "ja"},
         QString::fromUtf8("안녕\n뭐 해?\n\n내일 보자\n").toUtf8()},
        {{"--me", "ko", "--partner", "ja", "12345 !!"}, {}},
    };
    quillara::wine::Session wine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Output expected = linuxCli(QStringList{"translate", "--model", model} + c.args, c.input);
        ASSERT_EQ(expected.status, 0);
        const auto run =
            wine.run(QStringLiteral("quillara-cli.exe"),
                     QStringList{"translate", "--model", quillara::wine::winPath(model)} + c.args, c.input);
        ASSERT_TRUE(run.finished) << "quillara-cli.exe did not finish";
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(unixLines(run.out).toStdString(), expected.out.toStdString());
    }
}

TEST(TranslateCliOnWine, MissingModelIsReportedWithItsExitStatus) {
    if (!quillara::wine::windowsBuilt("quillara-cli.exe"))
        GTEST_SKIP() << "no Windows build in " << quillara::wine::windowsDir().toStdString();
    quillara::wine::Session wine;
    const auto run = wine.run(
        QStringLiteral("quillara-cli.exe"),
        {"translate", "--model", "C:\\nowhere\\model.gguf", "--from", "fr", "--to", "en", "bonjour"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("C:\\nowhere\\model.gguf")) << run.err.toStdString();
}

// K-quant weights, the real model's kind, through the Windows CPU modules. Their kernels differ from
// the Linux build's, so only an answer is asked for, not the same one.
TEST(TranslateCliOnWine, AnswersOnAKQuantModel) {
    if (!quillara::wine::windowsBuilt("quillara-cli.exe"))
        GTEST_SKIP() << "no Windows build in " << quillara::wine::windowsDir().toStdString();
    const QString model = quillara::wine::winPath(QStringLiteral(QUILLARA_TEST_KQUANT_MODEL));
    quillara::wine::Session wine;
    const auto run = wine.run(QStringLiteral("quillara-cli.exe"),
                              {"translate", "--model", model, "--from", "ko", "--to", "ja",
                               QString::fromUtf8("내일 친구와 만나서 영화를 볼 거예요")});
    ASSERT_TRUE(run.finished) << "quillara-cli.exe did not finish";
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_FALSE(run.out.trimmed().isEmpty());
}

// The Vulkan module of the Windows folder (ggml-vulkan.dll) under Wine, whose vulkan-1.dll hands on
// to the build machine's Vulkan drivers: Mesa's software device, made visible (ggml ignores CPU-type
// devices otherwise), takes every layer and answers; with no driver at all the CPU answers.
TEST(TranslateCliOnWine, VulkanModuleOffloadsOrFallsBackToTheCpu) {
    if (!quillara::wine::windowsBuilt("ggml-vulkan.dll"))
        GTEST_SKIP() << "no Vulkan module in " << quillara::wine::windowsDir().toStdString();
    struct Case {
        const char* name;
        bool driver;
    };
    const Case cases[] = {{"software device", true}, {"no driver", false}};
    quillara::wine::Session wine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString report = quillara::wine::localAppDataFile(QStringLiteral("Quillara/engine.log"));
        if (!report.isEmpty()) QFile::remove(report);
        // With --verbose all of llama.cpp's diagnostics go to the log file (never to the terminal).
        const QString logFile = quillara::wine::localAppDataFile(QStringLiteral("Quillara/Quillara.log"));
        if (!logFile.isEmpty()) QFile::remove(logFile);
        QProcessEnvironment env;
        env.insert(QStringLiteral("GGML_VK_VISIBLE_DEVICES"), QStringLiteral("0"));
        env.insert(QStringLiteral("MESA_SHADER_CACHE_DIR"), QStringLiteral(QUILLARA_MESA_SHADER_CACHE));
        if (!c.driver)
            env.insert(QStringLiteral("VK_ICD_FILENAMES"), QStringLiteral("/nonexistent/icd.json"));
        const auto run =
            wine.run(QStringLiteral("quillara-cli.exe"),
                     {"translate", "--verbose", "--model",
                      quillara::wine::winPath(QStringLiteral(QUILLARA_TEST_MODEL)), "--from", "ko", "--to",
                      "ja", QString::fromUtf8("내일 친구와 만나서 영화를 볼 거예요")},
                     {}, 240000, env);
        ASSERT_TRUE(run.finished) << "quillara-cli.exe did not finish";
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_FALSE(run.out.trimmed().isEmpty());

        QFile file(quillara::wine::localAppDataFile(QStringLiteral("Quillara/engine.log")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no device report";
        const QString devices = QString::fromUtf8(file.readAll());
        // Looked up again: a fresh prefix has no log file before the run.
        QFile logged(quillara::wine::localAppDataFile(QStringLiteral("Quillara/Quillara.log")));
        const QString log =
            logged.open(QIODevice::ReadOnly) ? QString::fromUtf8(logged.readAll()) : QString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("llama"))) << run.err.toStdString();
        const auto offload =
            QRegularExpression(QStringLiteral("offloaded (\\d+)/(\\d+) layers to GPU")).match(log);
        if (c.driver) {
            EXPECT_TRUE(devices.contains(QRegularExpression(QStringLiteral("^device Vulkan0 \\| .*llvmpipe"),
                                                            QRegularExpression::MultilineOption)))
                << devices.toStdString();
            ASSERT_TRUE(offload.hasMatch()) << log.toStdString();
            EXPECT_GT(offload.captured(1).toInt(), 0);
            EXPECT_EQ(offload.captured(1), offload.captured(2));
        } else {
            EXPECT_FALSE(devices.contains(QStringLiteral("device Vulkan"))) << devices.toStdString();
            EXPECT_TRUE(devices.contains(
                QRegularExpression(QStringLiteral("^device CPU"), QRegularExpression::MultilineOption)))
                << devices.toStdString();
        }
    }
}

}  // namespace
