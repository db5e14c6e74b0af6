// `quillara-cli translate` end to end: the real lexcore and llama.cpp on the synthetic model.
// The model's output is nonsense, but greedy decoding makes it deterministic.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "app/languages.h"

namespace {

struct CliRun {
    int status;
    QString out;
    QString err;
};

CliRun cli(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(QStringLiteral(QUILLARA_CLI), args);
    EXPECT_TRUE(p.waitForStarted());
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

const QString kModel = QStringLiteral(QUILLARA_TEST_MODEL);

TEST(TranslateCli, EachDirectionIsDeterministic) {
    const QList<QStringList> cases = {
        {"--from", "ko", "--to", "ja", QString::fromUtf8("오늘 뭐 해? 같이 게임하자")},
        {"--from", "ja", "--to", "ko", QString::fromUtf8("今日は何してるの？一緒に遊ぼう")},
        {"--from", "en", "--to", "ko", "what are you doing today? let's play together"},
        {"--me", "ko", "--partner", "ja", QString::fromUtf8("今日は何してるの")},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const QStringList full = QStringList{"translate", "--model", kModel} + args;
        const CliRun first = cli(full);
        ASSERT_EQ(first.status, 0) << first.err.toStdString();
        EXPECT_TRUE(first.out.endsWith('\n'));
        const CliRun second = cli(full);
        EXPECT_EQ(second.status, 0);
        EXPECT_EQ(first.out, second.out);
    }
}

TEST(TranslateCli, BatchGivesOneLinePerInputLine) {
    const QByteArray input = QString::fromUtf8("안녕\n뭐 해?\n\n내일 보자\n").toUtf8();
    const CliRun run = cli({"translate", "--model", kModel, "--batch", "--from", "ko", "--to", "ja"}, input);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.count('\n'), 4);
}

TEST(TranslateCli, ExitStatusTellsWhatWentWrong) {
    const CliRun missing =
        cli({"translate", "--model", "/nonexistent/model.gguf", "--from", "fr", "--to", "en", "bonjour"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_TRUE(missing.err.contains("/nonexistent/model.gguf")) << missing.err.toStdString();
    EXPECT_TRUE(missing.err.contains("quillara-cli model download"));

    const CliRun broken =
        cli({"translate", "--model", QStringLiteral(QUILLARA_CLI), "--from", "fr", "--to", "en", "bonjour"});
    EXPECT_EQ(broken.status, 4) << "a file that is not a model fails to load";
    EXPECT_TRUE(broken.err.contains("load -1")) << broken.err.toStdString();

    for (const QStringList& bad :
         {QStringList{"translate", "--from", "ko", "x"}, QStringList{"translate", "--bogus", "x"},
          QStringList{"translate", "--to", "xx", "x"}}) {
        const CliRun usage = cli(bad);
        EXPECT_EQ(usage.status, 2) << bad.join(' ').toStdString();
        EXPECT_TRUE(usage.err.contains("usage:"));
    }
}

TEST(TranslateCli, TextThatNeedsNoTranslationComesBackWithoutTheModel) {
    const CliRun run =
        cli({"translate", "--model", "/nonexistent/model.gguf", "--me", "ko", "--partner", "ja", "12345 !!"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("12345 !!\n"));
}

// The real translation model, when this machine has it: $QUILLARA_REAL_MODEL, or the download
// cache of the set-up scripts.
QString realModel() {
    const QString env = qEnvironmentVariable("QUILLARA_REAL_MODEL");
    if (!env.isEmpty()) return env;
    return QDir::home().filePath(QStringLiteral(".cache/quillara/plamo-3-translate-2b-Q4_K_M.gguf"));
}

TEST(TranslateCliRealModel, OutputIsWrittenInTheTargetLanguage) {
    const QString model = realModel();
    if (!QFileInfo::exists(model)) GTEST_SKIP() << "no real model at " << model.toStdString();
    struct Case {
        const char* from;
        const char* to;
        const char* text;
    };
    const Case cases[] = {
        {"ko", "ja", "오늘 저녁에 같이 게임할래?"},     {"ko", "ja", "어제 본 영화 진짜 재밌었어"},
        {"ja", "ko", "明日は何時に集合する？"},         {"ja", "ko", "ごめん、ちょっと遅れるね"},
        {"en", "ko", "I'll be online in ten minutes."}, {"en", "ko", "That boss fight was really hard."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CliRun run =
            cli({"translate", "--model", model, "--from", c.from, "--to", c.to, QString::fromUtf8(c.text)});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QString out = run.out.trimmed();
        EXPECT_TRUE(quillara::writtenIn(out.toStdU16String(), QString::fromUtf8(c.to).toStdU16String()))
            << out.toStdString();
    }
}

}  // namespace
