// `quillara-cli translate` end to end: the real lexcore and llama.cpp on the synthetic model.
// The model's output is nonsense, but greedy decoding makes it deterministic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <QRegularExpression>

#include "app/languages.h"

namespace {

struct CliRun {
    int status;
    QString out;
    QString err;
};

// Runs quillara-cli; `stdoutFile` sends its standard output to a file instead (such as /dev/full).
CliRun cli(const QStringList& args, const QByteArray& input = {}, const QString& stdoutFile = {},
           const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    if (!stdoutFile.isEmpty()) p.setStandardOutputFile(stdoutFile);
    p.start(QStringLiteral(QUILLARA_CLI), args);
    EXPECT_TRUE(p.waitForStarted());
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "quillara-cli " << args.join(' ').toStdString() << " did not end within 60 s";
        return {-1, {}, {}};
    }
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

// llama.cpp's own diagnostics (hundreds of loader lines, a line at every unload) never reach the
// terminal: its warnings and errors go to the log file, with --verbose everything does.
TEST(TranslateCli, TheInferenceLibrarysDiagnosticsGoToTheLogFileNotTheTerminal) {
    struct Row {
        QStringList extra;
        bool infoInLog;
    };
    for (const Row& r : {Row{{}, false}, Row{{"--verbose"}, true}}) {
        SCOPED_TRACE(r.extra.join(' ').toStdString());
        QTemporaryDir state;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("LOCALAPPDATA");
        env.remove("QUILLARA_ENGINE_LOG");
        env.insert("XDG_STATE_HOME", state.path());
        const CliRun run = cli(QStringList{"translate", "--model", kModel, "--from", "ko", "--to", "ja"} +
                                   r.extra + QStringList{QString::fromUtf8("오늘 뭐 해?")},
                               {}, {}, env);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        for (const char* word : {"llama", "ggml", "load_tensors", "print_info"})
            EXPECT_FALSE(run.err.contains(word)) << word << " in: " << run.err.toStdString();
        QFile log(state.filePath("Quillara/Quillara.log"));
        const QString text = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        // Loader and unload lines are information, not warnings.
        EXPECT_EQ(text.contains("llama: llama_model_loader: "), r.infoInLog) << text.left(2000).toStdString();
        EXPECT_EQ(text.contains("~llama_context"), r.infoInLog);
        if (r.infoInLog) {
            const QRegularExpression line(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d llama: \S.*\r$)");
            for (const QString& l : text.split('\n', Qt::SkipEmptyParts))
                EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
        }
    }
}

// The prompt cache and the thread count never change a translation: a batch that repeats texts and
// directions (so that later requests start from cached heads) gives the same lines with the cache
// off and with other thread counts.
TEST(TranslateCli, CacheAndThreadsLeaveTheOutputAsItIs) {
    const QString model = QStringLiteral(QUILLARA_TEST_KQUANT_MODEL);
    const QByteArray lines =
        QString::fromUtf8("오늘 뭐 해?\n내일 보자\n오늘 뭐 해?\n밥 먹었어? 같이 가자\n").toUtf8();
    const QStringList base = {"translate", "--model", model, "--batch", "--from", "ko", "--to", "en"};
    const CliRun cached = cli(base, lines);
    ASSERT_EQ(cached.status, 0) << cached.err.toStdString();
    ASSERT_EQ(cached.out.count('\n'), 4);
    for (const QStringList& extra :
         {QStringList{"--cache", "off"}, QStringList{"--cache", "on", "--threads", "1"},
          QStringList{"--threads", "3", "--cache", "off"}}) {
        const CliRun run = cli(base + extra, lines);
        EXPECT_EQ(run.status, 0) << extra.join(' ').toStdString() << run.err.toStdString();
        EXPECT_EQ(run.out, cached.out) << extra.join(' ').toStdString();
    }
}

// K-quant weights, the real model's kind: on CPUs with AMX llama.cpp multiplies them with its tile
// kernels once a prompt has more than one token (where a badly compiled tile set-up dies at once).
TEST(TranslateCli, KQuantModelAnswers) {
    const QString model = QStringLiteral(QUILLARA_TEST_KQUANT_MODEL);
    const QString text = QString::fromUtf8("내일 친구와 만나서 영화를 볼 거예요");
    const QStringList args = {"translate", "--model", model, "--from", "ko", "--to", "ja", text};
    const CliRun first = cli(args);
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_FALSE(first.out.trimmed().isEmpty());
    EXPECT_EQ(cli(args).out, first.out);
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

    EXPECT_FALSE(missing.err.contains("model download")) << "a file named by --model is not downloaded";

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

const QString kNoModel = QStringLiteral("/nonexistent/model.gguf");

// --batch output lines back to texts (the inverse of the CLI's escapes).
QString unescapeLine(const QString& line) {
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            const QChar c = line[i + 1];
            if (c == 'n' || c == 'r' || c == '\\') {
                out += c == 'n' ? QChar('\n') : c == 'r' ? QChar('\r') : QChar('\\');
                ++i;
                continue;
            }
        }
        out += line[i];
    }
    return out;
}

QStringList outputLines(const QString& out) {
    QStringList lines = out.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Each --batch line goes exactly the way the same text alone goes, lines that need no model come
// back as they are, and every input line has one output line, a translation with line breaks too.
TEST(TranslateCli, BatchLinesAreTranslatedLikeTheSameTextAlone) {
    const QStringList texts = {
        QString::fromUtf8("오늘 뭐 해?"),                       // the user's own language: into the partner's
        QString::fromUtf8("今日は何してるの？"),                // the partner's: into the user's
        "what are you doing today?",                            // neither: into the user's, no source
        "12345 !!",                                             // no letters: unchanged
        "",                                                     // empty: unchanged
        "   ",                                                  // blank: unchanged
        QString::fromUtf8("안녕\n같이 게임하자\n\n내일 보자"),  // line breaks inside one text
        "back\\slash",
    };
    QByteArray input;
    for (QString t : texts) {
        t.replace("\\", "\\\\").replace("\n", "\\n");
        input += t.toUtf8() + "\n";
    }
    const QList<QStringList> modes = {
        {"--me", "ko", "--partner", "ja"},
        {"--me", "ko", "--partner", "ja", "--to", "ko"},
        {"--me", "ja", "--partner", "ko", "--to", "ja"},
    };
    for (const QStringList& mode : modes) {
        SCOPED_TRACE(mode.join(' ').toStdString());
        const CliRun batch = cli(QStringList{"translate", "--model", kModel, "--batch"} + mode, input);
        ASSERT_EQ(batch.status, 0) << batch.err.toStdString();
        const QStringList lines = outputLines(batch.out);
        ASSERT_EQ(lines.size(), texts.size()) << batch.out.toStdString();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(texts[i].toStdString());
            if (texts[i].trimmed().isEmpty()) {
                EXPECT_EQ(lines[i], texts[i]);
                continue;
            }
            const CliRun alone = cli(QStringList{"translate", "--model", kModel} + mode, texts[i].toUtf8());
            ASSERT_EQ(alone.status, 0) << alone.err.toStdString();
            QString expected = alone.out;
            expected.chop(1);  // the final line break
            EXPECT_EQ(unescapeLine(lines[i]), expected);
        }
    }
}

// Whether a process can still make progress by itself: the CPU time it has used (clock ticks,
// all its threads), and whether any of its threads is running, ready to run or in a disk wait.
struct Activity {
    qint64 ticks = 0;
    bool working = false;
    bool operator==(const Activity&) const = default;
};

Activity activityOf(qint64 pid) {
    // A stat line: "pid (name) state ..." with utime and stime the 12th and 13th fields after state.
    auto fields = [](const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return QList<QByteArray>{};
        const QByteArray stat = f.readAll();
        return stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    };
    Activity a;
    if (const auto all = fields(QStringLiteral("/proc/%1/stat").arg(pid)); all.size() > 12)
        a.ticks = all[11].toLongLong() + all[12].toLongLong();
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto state = fields(tasks.filePath(task + "/stat")).value(0);
        if (state == "R" || state == "D") a.working = true;
    }
    return a;
}

// Reads `p`'s standard output into `out` until `done()` holds. Gives up only when the process is
// idle: for five seconds it has used no CPU time and none of its threads could run, so it waits for
// something (its input) and will write nothing more by itself. A loaded machine only slows the
// process down, which never ends the wait; a process that keeps its answer back fails.
bool readWhileBusy(QProcess& p, QByteArray& out, const std::function<bool()>& done) {
    while (p.bytesToWrite() > 0 && p.state() == QProcess::Running) p.waitForBytesWritten(1000);
    Activity last = activityOf(p.processId());
    int idleChecks = 0;
    while (!done() && p.state() == QProcess::Running && idleChecks < 10) {
        if (p.waitForReadyRead(500)) {
            out += p.readAllStandardOutput();
            idleChecks = 0;
            continue;
        }
        const Activity now = activityOf(p.processId());
        idleChecks = now == last && !now.working ? idleChecks + 1 : 0;
        last = now;
    }
    if (p.state() != QProcess::Running) p.waitForFinished();  // collect the exit status
    out += p.readAllStandardOutput();
    return done();
}

// --batch translates lines as they arrive: a user who types a line and waits reads its translation
// while the input is still open, and gets the same lines as from all of the input at once (mixed
// directions, more than one chunk of 8 per direction, lines that need no model).
TEST(TranslateCli, BatchTranslatesLinesAsTheyArrive) {
    QStringList texts;
    for (int i = 0; i < 6; ++i) {
        texts << QString::fromUtf8("오늘 %1시에 보자").arg(i) << QString::fromUtf8("明日%1時に会おう").arg(i)
              << QString::fromUtf8("같이 게임하자") << QString::number(i * 111) << "";
    }
    QByteArray all;
    for (const QString& t : texts) all += t.toUtf8() + "\n";
    const QStringList args = {"translate", "--model", kModel, "--batch", "--me", "ko", "--partner", "ja"};
    QProcess atOnce;
    atOnce.start(QStringLiteral(QUILLARA_CLI), args);
    ASSERT_TRUE(atOnce.waitForStarted());
    atOnce.write(all);
    atOnce.closeWriteChannel();
    QByteArray allOut;
    ASSERT_TRUE(readWhileBusy(atOnce, allOut, [&] { return atOnce.state() == QProcess::NotRunning; }))
        << "still running, idle, after the end of its input";
    ASSERT_EQ(atOnce.exitCode(), 0) << atOnce.readAllStandardError().toStdString();
    const QStringList expected = outputLines(QString::fromUtf8(allOut));
    ASSERT_EQ(expected.size(), texts.size());

    QProcess p;
    p.start(QStringLiteral(QUILLARA_CLI), args);
    ASSERT_TRUE(p.waitForStarted());
    QByteArray out;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        p.write(texts[i].toUtf8() + "\n");
        // Each line's translation comes before the next line is written (the input stays open):
        // however long the model takes on a busy machine, the program does not sit waiting for
        // more input with the line untranslated or unflushed.
        readWhileBusy(p, out, [&] { return out.count('\n') > i; });
        ASSERT_EQ(out.count('\n'), i + 1) << "no translation of line " << i + 1 << " while the input is open";
    }
    p.closeWriteChannel();
    ASSERT_TRUE(readWhileBusy(p, out, [&] { return p.state() == QProcess::NotRunning; }))
        << "still running, idle, after the end of its input";
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(outputLines(QString::fromUtf8(out)), expected);
}

// Input of any length streams through in bounded memory: 16 MiB of lines (the cache answers all
// but the first) while the output is read, as `yes TEXT | quillara-cli translate --batch` would.
TEST(TranslateCli, BatchMemoryStaysBoundedWhateverTheInputLength) {
    const QByteArray line = QString::fromUtf8("今日は何してるの？\n").toUtf8();
    const qint64 lines = (qint64(16) << 20) / line.size();
    QProcess p;
    p.start(QStringLiteral(QUILLARA_CLI),
            {"translate", "--model", kModel, "--batch", "--from", "ja", "--to", "ko"});
    ASSERT_TRUE(p.waitForStarted());
    const QByteArray block = line.repeated(4096);
    qint64 written = 0, outputLines = 0, peak = 0;
    auto readPeak = [&] {
        QFile status(QStringLiteral("/proc/%1/status").arg(p.processId()));
        if (!status.open(QIODevice::ReadOnly)) return;
        for (const QByteArray& l : status.readAll().split('\n'))
            if (l.startsWith("VmHWM:")) peak = l.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    };
    QElapsedTimer clock;
    clock.start();
    while ((written < lines || outputLines < lines) && p.state() == QProcess::Running &&
           clock.elapsed() < 120000) {
        if (written < lines && p.bytesToWrite() < block.size()) {
            const qint64 n = std::min<qint64>(4096, lines - written);
            p.write(n == 4096 ? block : line.repeated(n));
            written += n;
        }
        p.waitForBytesWritten(10);
        if (p.waitForReadyRead(10)) outputLines += p.readAllStandardOutput().count('\n');
        if (written == lines) p.closeWriteChannel();
    }
    readPeak();
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    outputLines += p.readAllStandardOutput().count('\n');
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(outputLines, lines);
    ASSERT_GT(peak, 0);
    std::printf("peak resident memory %.1f MB for %lld lines (%lld MiB)\n", double(peak) / (1 << 20),
                static_cast<long long>(lines), static_cast<long long>((lines * line.size()) >> 20));
    EXPECT_LT(peak, qint64(100) << 20) << "about the memory of the model and the program, not of the input";
}

TEST(TranslateCli, TextsThatNeedNoTranslationNeverReachTheModel) {
    struct Case {
        const char* what;
        QStringList args;
        QByteArray input;
        QString out;
    };
    const Case cases[] = {
        {"empty and blank batch lines", {"--batch", "--from", "ko", "--to", "ja"}, "\n  \n", "\n  \n"},
        {"the same language on both sides",
         {"--from", "ko", "--to", "ko", QString::fromUtf8("안녕")},
         {},
         QString::fromUtf8("안녕\n")},
        {"the same language, spelt differently",
         {"--from", "zh", "--to", "ZH-Hans", "ni hao"},
         {},
         "ni hao\n"},
        {"the same language, in a batch, escapes kept",
         {"--batch", "--from", "ja", "--to", "ja"},
         "a\\nb\\\\c\n\n",
         "a\\nb\\\\c\n\n"},
        {"no letters", {"--me", "ko", "--partner", "ja", "12345 !!"}, {}, "12345 !!\n"},
        {"a text after -- that begins with -", {"--me", "ko", "--partner", "ja", "--", "-5 %"}, {}, "-5 %\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = cli(QStringList{"translate", "--model", kNoModel} + c.args, c.input);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, c.out);
    }
}

// Language codes in any case and the aliases the system-language rules know; each pair names the
// same language twice, so the text comes back without the model when the code was understood.
TEST(TranslateCli, LanguageCodesAcceptCaseAndAliases) {
    const std::pair<const char*, const char*> same[] = {
        {"KO", "ko"},           {"Ja", "ja"}, {"zh", "zh-hans"}, {"zh-TW", "zh-hant"}, {"zh_Hant", "zh-hant"},
        {"ZH-HANS", "zh-hans"}, {"iw", "he"}, {"in", "id"},      {"fil", "tl"},        {"en-US", "en"},
    };
    for (const auto& [typed, code] : same) {
        SCOPED_TRACE(typed);
        const CliRun run = cli({"translate", "--model", kNoModel, "--from", typed, "--to", code, "text"});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, "text\n");
    }
    for (const char* bad : {"xx", "ji", "k", "zh.UTF-8", ""}) {
        const CliRun run = cli({"translate", "--model", kNoModel, "--from", bad, "--to", "en", "text"});
        EXPECT_EQ(run.status, 2) << bad;
    }
    const CliRun list = cli({"languages"});
    EXPECT_EQ(list.status, 0);
    const QStringList lines = outputLines(list.out);
    EXPECT_EQ(lines.size(), 53);
    EXPECT_TRUE(lines.contains("ko       Korean")) << list.out.toStdString();
    EXPECT_TRUE(lines.contains("zh-hant  Chinese (Traditional)")) << list.out.toStdString();
}

TEST(TranslateCli, OptionsAndHelp) {
    for (const QStringList& help :
         {QStringList{"--help"}, QStringList{"-h"}, QStringList{"translate", "--help"},
          QStringList{"translate", "-h"}, QStringList{"translate", "--from", "ko", "-h"},
          QStringList{"model", "--help"}, QStringList{"model", "download", "-h"},
          QStringList{"step", "--help"}, QStringList{"languages", "-h"}}) {
        SCOPED_TRACE(help.join(' ').toStdString());
        const CliRun run = cli(help);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith("usage: quillara-cli")) << run.out.toStdString();
    }
    // Every command the program lists explains itself.
    const QStringList listed = cli({"--help"}).out.section("commands:\n", 1).split('\n');
    int commands = 0;
    for (const QString& line : listed) {
        const QString command = line.trimmed().section(' ', 0, 0);
        if (!line.startsWith("  ") || command.isEmpty()) continue;
        ++commands;
        for (const char* flag : {"--help", "-h"}) {
            const CliRun run = cli({command, flag});
            EXPECT_EQ(run.status, 0) << command.toStdString() << " " << flag;
            EXPECT_TRUE(run.out.startsWith("usage: quillara-cli " + command)) << run.out.toStdString();
        }
    }
    EXPECT_GE(commands, 4);
    const CliRun translateHelp = cli({"translate", "--help"});
    EXPECT_TRUE(translateHelp.out.contains("exit status: 0 translated")) << "the exit codes are documented";
    EXPECT_TRUE(translateHelp.out.contains("\\n")) << "and how line breaks are written";
    for (const QStringList& version : {QStringList{"--version"}, QStringList{"translate", "--version"}}) {
        const CliRun run = cli(version);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.startsWith("quillara-cli ")) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QRegularExpression("^quillara-cli [0-9]+\\.[0-9]+\\.[0-9]+\n$")))
            << run.out.toStdString();
    }
    struct Bad {
        QStringList args;
        const char* message;
    };
    const Bad bad[] = {
        {{"-x", "text"}, "unknown option -x"},
        {{"--bogus", "text"}, "unknown option --bogus"},
        {{"--from", "--to", "ja", "text"}, "--from needs a value"},
        {{"--from"}, "--from needs a value"},
        {{"--to", "ja", "--model"}, "--model needs a value"},
        {{"--from", "ko", "text"}, "--from needs --to"},
        {{}, "no text to translate"},
        {{"--threads", "0", "text"}, "--threads needs a number from 1 to 256"},
        {{"--threads", "257", "text"}, "--threads needs a number"},
        {{"--threads", "two", "text"}, "--threads needs a number"},
        {{"--threads"}, "--threads needs a number"},
        {{"--cache", "maybe", "text"}, "--cache needs on or off"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args.join(' ').toStdString());
        const CliRun run = cli(QStringList{"translate", "--model", kNoModel} + b.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(QLatin1String(b.message))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << "an option is never translated: " << run.out.toStdString();
    }
}

// `bytes` with the value of GGUF metadata key `key` replaced (it follows the key and its type).
template <typename T>
QByteArray withValue(QByteArray bytes, const char* key, T value) {
    const qsizetype at = bytes.indexOf(QByteArray(key));
    EXPECT_GT(at, 0) << key;
    if (at > 0) std::memcpy(bytes.data() + at + qsizetype(std::strlen(key)) + 4, &value, sizeof value);
    return bytes;
}

// Before loading, a model file that cannot work is named with what is wrong with it; nothing
// hangs (a FIFO is never opened) and the exit status stays 4.
TEST(TranslateCli, BrokenModelFilesAreDiagnosedBeforeLoading) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(d + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    QFile model(kModel);
    ASSERT_TRUE(model.open(QIODevice::ReadOnly));
    const QByteArray good = model.readAll();
    QDir().mkpath(d + "/folder.gguf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/fifo.gguf").constData(), 0644), 0);
    const QString unreadable = write("unreadable.gguf", good);
    ::chmod(QFile::encodeName(unreadable).constData(), 0);
    struct Case {
        QString file;
        const char* says;
    };
    std::vector<Case> cases = {
        {d + "/folder.gguf", "is a directory"},
        {d + "/fifo.gguf", "is a FIFO"},
        {write("empty.gguf", {}), "is empty"},
        {write("text.gguf", "this is not a model\n"), "not a GGUF model file"},
        {write("header.gguf", good.left(20)), "truncated"},
        {write("half.gguf", good.left(good.size() / 2)), "truncated"},
        // Hyper-parameters on which llama.cpp would end the process (exit 134, with a debugger's
        // backtrace on standard output).
        {write("layers.gguf", withValue(good, "plamo3.block_count", quint32(1000000))),
         "plamo3.block_count is 1000000, outside 1 to 512"},
        {write("epsilon.gguf", withValue(good, "plamo3.attention.layer_norm_rms_epsilon", std::nanf(""))),
         "layer_norm_rms_epsilon is nan"},
    };
    ASSERT_EQ(::symlink("loop.gguf", QFile::encodeName(d + "/loop.gguf").constData()), 0);
    cases.push_back({d + "/loop.gguf", "symbolic link that loops"});
    QDir().mkpath(d + "/closed");
    write("closed/model.gguf", good);
    ::chmod(QFile::encodeName(d + "/closed").constData(), 0);
    if (::geteuid() != 0) {  // root reads and searches anyway
        cases.push_back({unreadable, "unreadable"});
        cases.push_back({d + "/closed/model.gguf", "a folder on its path cannot be searched"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const CliRun run = cli({"translate", "--model", c.file, "--from", "fr", "--to", "en", "bonjour"});
        EXPECT_EQ(run.status, 4);
        EXPECT_TRUE(run.err.contains("cannot use the model file " + c.file)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    ::chmod(QFile::encodeName(d + "/closed").constData(), 0755);

    // The built-in model's place: there the size must be the published model's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLARA_DATA_DIR", d + "/data");
    QDir().mkpath(d + "/data/plamo");
    QFile::copy(kModel, d + "/data/plamo/plamo-3-translate-2b-Q4_K_M.gguf");
    const CliRun builtIn = cli({"translate", "--from", "fr", "--to", "en", "bonjour"}, {}, {}, env);
    EXPECT_EQ(builtIn.status, 4);
    EXPECT_TRUE(builtIn.err.contains("not the expected size for the built-in model"))
        << builtIn.err.toStdString();
    EXPECT_TRUE(builtIn.err.contains("quillara-cli model download"));
}

// Input the translator refuses, and output that cannot be written: never silent, never exit 0.
TEST(TranslateCli, BadInputAndFailedWrites) {
    const QByteArray huge(1048577, 'a');
    struct Case {
        const char* what;
        QStringList args;
        QByteArray input;
        const char* says;
        QString out;  // a batch writes the lines before the refused one
    };
    const Case refused[] = {
        {"a text over 1 MiB", {"--from", "en", "--to", "ko"}, huge, "longer than 1 MiB", ""},
        {"a batch line over 1 MiB",
         {"--batch", "--from", "en", "--to", "en"},
         "ok\n" + huge + "\nnever read\n",
         "line 2:",
         "ok\n"},
        {"a batch line over 1 MiB made of escapes",
         {"--batch", "--from", "en", "--to", "ko"},
         QByteArray(2 * 1048577, 'n').replace("nn", "\\n") + "\n",
         "longer than 1 MiB",
         ""},
        {"a NUL character", {"--from", "en", "--to", "ko"}, QByteArray("hello\0world", 11), "NUL", ""},
        {"a NUL character in a batch line",
         {"--batch", "--from", "en", "--to", "en"},
         QByteArray("a\nb\0\nc\n", 7),
         "line 2: the text contains a NUL",
         "a\n"},
        {"1 MiB of 0xFF bytes",
         {"--from", "en", "--to", "ko"},
         QByteArray(1048576, '\xFF'),
         "not valid UTF-8",
         ""},
        {"a broken sequence in a batch line",
         {"--batch", "--from", "en", "--to", "en"},
         "fine\nca\xC3"
         "fe\nnever read\n",
         "line 2: the text is not valid UTF-8",
         "fine\n"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        const CliRun run = cli(QStringList{"translate", "--model", kNoModel} + c.args, c.input);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << run.err.toStdString();
        EXPECT_EQ(run.out, c.out);
    }
    const CliRun exactly =
        cli({"translate", "--model", kNoModel, "--from", "en", "--to", "en"}, huge.left(1048576));
    EXPECT_EQ(exactly.status, 0) << "1 MiB itself is accepted";

    if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const QList<std::pair<QStringList, QByteArray>> writes = {
        {{"translate", "--model", kNoModel, "--from", "ko", "--to", "ko", "text"}, {}},
        {{"translate", "--model", kModel, "--from", "ko", "--to", "ja", QString::fromUtf8("안녕")}, {}},
        {{"model", "path"}, {}},
        {{"languages"}, {}},
        {{"--version"}, {}},
        {{"step"},
         R"({"fn":"plamoUnloop","args":["ha ha ha ha"]})"
         "\n"},
    };
    for (const auto& [args, input] : writes) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun run = cli(args, input, "/dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains("cannot write to standard output: No space left on device"))
            << run.err.toStdString();
    }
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
