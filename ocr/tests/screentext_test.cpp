// Recognition of text drawn with the Noto fonts, through the library and through `quillara-cli ocr`
// on PNG files, with the installed Tesseract models; the joining of recognised lines; bad input.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <thread>

#include "ocr/screentext.h"
#include "ocr/tests/drawtext.h"
#include "ocr/tests/textcases.h"

using namespace quillara::ocr;
using drawing::Case;
using drawing::cases;
using drawing::characterErrorRate;
using drawing::Drawing;
using drawing::kEnFont;
using drawing::kJaFont;
using drawing::kKoFont;
using drawing::Layout;

namespace {

// Judges a recognised text on two separate counts: at most 3 % character errors, and exactly as
// many line breaks as expected. The second is needed because a single wrong break in a long text
// can stay under the error limit. Both are EXPECT checks, so a caller's loop goes on to its next
// case.
void expectRecognised(const Case& c, const QString& actual, const char* how) {
    const double cer = characterErrorRate(c.expected, actual);
    std::printf("CER %-24s %-8s %5.2f %%\n", c.name, how, 100 * cer);
    EXPECT_LE(cer, 0.03) << c.name << " (" << how << ")\nexpected: " << c.expected.toStdString()
                         << "\nactual:   " << actual.toStdString();
    EXPECT_EQ(actual.count(u'\n'), c.expected.count(u'\n'))
        << c.name << " (" << how << "): lines kept or joined wrongly\nexpected: " << c.expected.toStdString()
        << "\nactual:   " << actual.toStdString();
}

// `status` is -1 unless the command ended normally, so a crash or a timeout can't pass for one of
// the exit statuses 0, 2 and 3 that the tests expect.
struct CliRun {
    int status = -1;
    QString out, err;
};

// Runs the `ocr` subcommand and blocks until it ends, for 120 s at most. A command that can't be
// started or runs out of time gives a default CliRun: status -1 and no output.
CliRun runCli(const QStringList& args,
              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUILLARA_CLI), QStringList{QStringLiteral("ocr")} + args);
    // Returning here destroys `p`, and QProcess kills a process that is still running, so a hung
    // command doesn't outlive the test.
    if (!p.waitForFinished(120000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// {"ko", "ja"} becomes "ko,ja", the form `--lang` takes.
QString languageList(const std::vector<std::string>& languages) {
    QStringList list;
    for (const auto& l : languages) list << QString::fromStdString(l);
    return list.join(u',');
}

}  // namespace

// Each drawn case through the library (the pixels as the screen capture hands them over) and
// through the command on the same picture saved as PNG.
TEST(ScreenText, RecognisesDrawnText) {
    // One recogniser serves all cases, so neighbouring cases with different languages also
    // exercise the change of models.
    ScreenText recogniser;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases()) {
        const QImage image = drawing::drawText(c.drawing);
        // The view only borrows the pixels, so `image` has to stay alive and unchanged until
        // `recognize` returns.
        ImageView view{image.constBits(), image.width(), image.height(), int(image.bytesPerLine()),
                       PixelFormat::Rgb32};
        const Result result = recogniser.recognize(view, c.languages);
        ASSERT_EQ(result.status, Status::Ok) << c.name << ": " << result.problem;
        expectRecognised(c, QString::fromStdString(result.text), "library");

        const QString file = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".png"));
        ASSERT_TRUE(image.save(file));
        const CliRun run = runCli({QStringLiteral("--lang"), languageList(c.languages), file});
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err.toStdString();
        QString out = run.out;
        // The command ends its text with a line break that the library's result doesn't have; left
        // in, it would make the break count one too high. Only one is removed, so a surplus break
        // still fails the check.
        if (out.endsWith(u'\n')) out.chop(1);
        expectRecognised(c, out, "cli");
    }
}

// Grey pixels (one byte each, lines as long as QImage aligns them) read like the colour ones.
TEST(ScreenText, ReadsGreyPixels) {
    const QImage image = drawing::drawText({QStringLiteral("감사합니다"), kKoFont, 17, true})
                             .convertToFormat(QImage::Format_Grayscale8);
    ScreenText recogniser;
    const Result r = recogniser.recognize(
        {image.constBits(), image.width(), image.height(), int(image.bytesPerLine()), PixelFormat::Gray8},
        {"ko"});
    EXPECT_EQ(r.status, Status::Ok) << r.problem;
    // Compared exactly, without the 3 % allowance: in a text of five characters one wrong
    // character is already 20 %.
    EXPECT_EQ(r.text, "감사합니다");
}

TEST(ScreenText, PictureWithoutTextGivesNothing) {
    for (const bool dark : {false, true}) {
        QImage blank(300, 120, QImage::Format_RGB32);
        blank.fill(dark ? Qt::black : Qt::white);
        ScreenText recogniser;
        const Result r = recogniser.recognize(
            {blank.constBits(), blank.width(), blank.height(), int(blank.bytesPerLine()), PixelFormat::Rgb32},
            {"ko"});
        // The status is checked as well as the text, because a default Result has an empty text
        // too and would otherwise look like a picture without text.
        EXPECT_EQ(r.status, Status::Ok);
        EXPECT_EQ(r.text, "") << (dark ? "dark" : "light");
    }
}

TEST(ScreenText, RefusesBadPictures) {
    const std::vector<std::uint8_t> pixels(64, 0);
    struct Row {
        const char* what;
        ImageView view;
    };
    // Each row breaks one rule. The buffer's 64 bytes are just a 4 x 4 Rgb32 picture. 10000 x
    // 10000 is 100,000,000 pixels, over the total of 67,108,864 although each side is under 16384.
    // Eight Rgb32 pixels need 32 bytes a line, so 16 is too short.
    const Row rows[] = {
        {"no pixels", {nullptr, 4, 4, 16, PixelFormat::Rgb32}},
        {"zero width", {pixels.data(), 0, 4, 16, PixelFormat::Rgb32}},
        {"negative height", {pixels.data(), 4, -1, 16, PixelFormat::Rgb32}},
        // Only the size is looked at: the small buffer is never read past.
        {"too wide", {pixels.data(), kMaxSide + 1, 1, 4 * (kMaxSide + 1), PixelFormat::Rgb32}},
        {"too many pixels", {pixels.data(), 10000, 10000, 10000, PixelFormat::Gray8}},
        {"lines shorter than the width", {pixels.data(), 8, 2, 16, PixelFormat::Rgb32}},
    };
    ScreenText recogniser;
    for (const Row& row : rows)
        EXPECT_EQ(recogniser.recognize(row.view, {"ko"}).status, Status::BadImage) << row.what;
    EXPECT_FALSE(recogniser.loaded()) << "a refused picture loads no model";
}

TEST(ScreenText, EveryLanguageOfTheTableHasAModelName) {
    // The codes are written out by hand, so a language added to the table is covered here only
    // once it is added to this list too.
    for (const char* code : {"ko", "ja", "en", "zh-hans", "zh-hant", "th", "ar", "tl", "sw"})
        EXPECT_FALSE(modelsForLanguage(code).empty()) << code;
    EXPECT_EQ(modelsForLanguage("ja"), (std::vector<std::string>{"jpn", "jpn_vert"}));
    EXPECT_TRUE(modelsForLanguage("xx").empty());
}

// The models stay loaded between calls and are released after the idle time; the next call loads
// them again.
TEST(ScreenText, ReleasesModelsWhenIdle) {
    ScreenText::Options options;
    // Replaces the default of 180 s: short enough for the test to see the release soon, yet long
    // enough for the `loaded()` check straight after `recognize` to find the models still there.
    options.idleTime = std::chrono::milliseconds(200);
    ScreenText recogniser(options);
    const QImage image = drawing::drawText({QStringLiteral("안녕하세요"), kKoFont, 20});
    const ImageView view{image.constBits(), image.width(), image.height(), int(image.bytesPerLine()),
                         PixelFormat::Rgb32};
    EXPECT_FALSE(recogniser.loaded());
    // The second round starts with the models released, so its result shows that they are loaded
    // again.
    for (int round = 0; round < 2; ++round) {
        const Result r = recogniser.recognize(view, {"ko"});
        ASSERT_EQ(r.status, Status::Ok);
        EXPECT_EQ(r.text, "안녕하세요");
        EXPECT_TRUE(recogniser.loaded());
        // Polling ends as soon as the models are gone; the 20 s are only an upper bound, which
        // leaves a busy machine plenty of time without slowing a normal run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (recogniser.loaded() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(recogniser.loaded()) << "round " << round;
    }
}

// Calls from several threads at once are served one after the other, each with its own answer.
TEST(ScreenText, ServesCallsFromSeveralThreads) {
    // The threads share one recogniser but ask for different languages, so whichever call comes
    // second needs other models than the first.
    ScreenText recogniser;
    const QImage ko = drawing::drawText({QStringLiteral("감사합니다"), kKoFont, 20});
    const QImage en = drawing::drawText({QStringLiteral("Thank you"), kEnFont, 20});
    // Each result is written by one thread and read only after both joins, so they need no lock.
    Result a, b;
    std::thread t1([&] {
        a = recogniser.recognize(
            {ko.constBits(), ko.width(), ko.height(), int(ko.bytesPerLine()), PixelFormat::Rgb32}, {"ko"});
    });
    std::thread t2([&] {
        b = recogniser.recognize(
            {en.constBits(), en.width(), en.height(), int(en.bytesPerLine()), PixelFormat::Rgb32}, {"en"});
    });
    t1.join();
    t2.join();
    EXPECT_EQ(a.text, "감사합니다");
    EXPECT_EQ(b.text, "Thank you");
}

// Lines as recognition reports them (boxes in pixels, text 20 px high on a block 400 px wide).
TEST(JoinLines, JoinsWrappedLinesAndKeepsSeparateOnes) {
    // Builds a line that starts at the left edge and is 20 px high; `right` says how far it
    // reaches and `next` is the size of its own first word or character.
    auto horizontal = [](const char* text, int top, int right, int next, int block = 0) {
        return Line{text, 0, top, right, top + 20, block, next, false};
    };
    // The same for a column 20 px wide that starts at the top: here `bottom` is how far it
    // reaches, and `next` is measured downwards.
    auto column = [](const char* text, int left, int bottom, int next) {
        return Line{text, left, 0, left + 20, bottom, 0, next, true};
    };
    struct Row {
        const char* what;
        std::vector<Line> lines;
        std::string expected;
    };
    // What decides is whether the line's first unit would have fitted into the room left on the
    // line before. After a line ending at 395 of 400 only 5 px are left, too few for a word of 60,
    // so the lines join; after one ending at 250 there are 150 px, enough for 40, so the break
    // stays. The rows with a gap and with two blocks have full first lines, so only the gap (50 px
    // instead of 6) or the block number can keep them apart.
    const std::vector<Row> rows = {
        {"a wrapped English paragraph joins with a space",
         {horizontal("The meeting has been", 0, 400, 60), horizontal("moved to Thursday.", 26, 300, 50)},
         "The meeting has been moved to Thursday."},
        {"a wrapped Korean paragraph joins with a space",
         {horizontal("주말에 친구들과", 0, 395, 60), horizontal("바다에 가요", 26, 200, 60)},
         "주말에 친구들과 바다에 가요"},
        {"wrapped Japanese joins without a space",
         {horizontal("昨日は雨が降って", 0, 398, 20), horizontal("いました。", 26, 100, 20)},
         "昨日は雨が降っていました。"},
        {"a line that ended early keeps its break",
         {horizontal("See you at noon.", 0, 250, 60), horizontal("Bring the tickets, please.", 26, 400, 40)},
         "See you at noon.\nBring the tickets, please."},
        {"a blank line's gap starts a new paragraph",
         {horizontal("The meeting has been", 0, 400, 60), horizontal("moved to Thursday.", 70, 300, 50)},
         "The meeting has been\nmoved to Thursday."},
        {"lines of different blocks stay apart",
         {horizontal("The meeting has been", 0, 400, 60, 0), horizontal("moved", 26, 100, 50, 1)},
         "The meeting has been\nmoved"},
        {"vertical columns that fill the height join",
         {column("春の夜の夢の", 400, 300, 20), column("ごとし", 370, 150, 20)},
         "春の夜の夢のごとし"},
        {"a short vertical column keeps its break",
         {column("春の夜", 400, 150, 20), column("夢のごとし", 370, 300, 20)},
         "春の夜\n夢のごとし"},
        {"nothing", {}, ""},
    };
    for (const Row& row : rows) EXPECT_EQ(joinLines(row.lines), row.expected) << row.what;
}

// Fixes the command's contract for scripts: 2 for arguments or a picture it can't use, 3 for a
// model that is missing or unusable, 0 for success. Errors go to standard error and leave standard
// output empty.
TEST(OcrCli, ExitStatusAndMessages) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Named like a picture on purpose, so that the refusal has to come from the content and not
    // from the file's extension.
    const QString notPicture = dir.filePath(QStringLiteral("notes.png"));
    {
        // The inner block closes the file, which writes out its buffered bytes before the command
        // reads it.
        QFile f(notPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a picture\n");
    }
    const QString picture = dir.filePath(QStringLiteral("hello.png"));
    ASSERT_TRUE(drawing::drawText({QStringLiteral("안녕하세요"), kKoFont, 20}).save(picture));
    // Refused from its header: 20000 pixels wide, more than a screen region can be.
    const QString wide = dir.filePath(QStringLiteral("wide.png"));
    {
        // One pixel over the accepted side. With two rows the total is just 32770 pixels, far
        // below the pixel limit, so the width alone causes the refusal.
        QImage strip(kMaxSide + 1, 2, QImage::Format_Grayscale8);
        strip.fill(255);
        ASSERT_TRUE(strip.save(wide));
    }
    QProcessEnvironment noModels = QProcessEnvironment::systemEnvironment();
    // This folder holds the test's pictures and no models, so the model is missing whatever the
    // machine has installed. The variable is set in a copy handed to the child process; the test's
    // own environment stays as it is.
    noModels.insert(QStringLiteral("TESSDATA_PREFIX"), dir.path());
    // A broken Korean model beside a good Japanese one: the load must fail, not read Korean
    // with the Japanese models alone.
    QTemporaryDir broken;
    ASSERT_TRUE(broken.isValid());
    {
        QFile f(broken.filePath(QStringLiteral("kor.traineddata")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file exists, so this case gets past a check for presence and fails on loading, which
        // has a message of its own.
        f.write(QByteArray(4096, 'x'));
    }
    for (const char* model : {"jpn", "jpn_vert"}) {
        const QString name = QString::fromLatin1(model) + QStringLiteral(".traineddata");
        // Needs the Tesseract 5 models in this folder; if a copy fails, the test stops here, since
        // a missing Japanese model could then be the error reported in place of the Korean one.
        ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/") + name,
                                broken.filePath(name)));
    }
    QProcessEnvironment brokenModel = QProcessEnvironment::systemEnvironment();
    brokenModel.insert(QStringLiteral("TESSDATA_PREFIX"), broken.path());
    struct Row {
        const char* what;
        QStringList args;
        int status;
        const char* message;  // part of standard error
        // Rows that name no environment run with the system's, and so with the installed models.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    };
    // A folder gets the same answer as a missing file, and the trailing comma in "ko," counts as
    // an empty code that is refused, not skipped.
    const std::vector<Row> rows = {
        {"no file", {}, 2, "no picture file given"},
        {"two files", {picture, picture}, 2, "one picture file at a time"},
        {"missing file", {dir.filePath(QStringLiteral("none.png"))}, 2, "no such file"},
        {"a folder", {dir.path()}, 2, "no such file"},
        {"not a picture", {notPicture}, 2, "not a picture file"},
        {"too large", {wide}, 2, "the picture is too large"},
        {"unknown language",
         {QStringLiteral("--lang"), QStringLiteral("ko,xx"), picture},
         2,
         "unknown language code 'xx'"},
        {"empty language",
         {QStringLiteral("--lang"), QStringLiteral("ko,"), picture},
         2,
         "unknown language code ''"},
        {"--lang without value", {picture, QStringLiteral("--lang")}, 2, "--lang needs a value"},
        {"unknown option", {QStringLiteral("--fast"), picture}, 2, "unknown option --fast"},
        {"model not installed", {picture}, 3, "is not installed", noModels},
        {"model unusable", {picture}, 3, "kor.traineddata is unusable", brokenModel},
    };
    for (const Row& row : rows) {
        const CliRun run = runCli(row.args, row.env);
        EXPECT_EQ(run.status, row.status) << row.what << "\n" << run.err.toStdString();
        // Only a part of the message is compared, so the text around it may change without
        // breaking the test.
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(row.message))) << row.what << "\n"
                                                                      << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << row.what;
    }
    // Language codes as the other commands take them, and a file name after "--".
    const CliRun ok = runCli({QStringLiteral("--lang"), QStringLiteral("KO"), QStringLiteral("--"), picture});
    EXPECT_EQ(ok.status, 0) << ok.err.toStdString();
    EXPECT_EQ(ok.out, QStringLiteral("안녕하세요\n"));
    EXPECT_EQ(ok.err, QString()) << "the recognition library's notes stay off standard error";
    // `--help` works without a picture and, unlike the errors above, writes to standard output.
    const CliRun help = runCli({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("exit status")));
}
