// The "vesk/photo" handler of the Windows build under Wine: quillara-speech-check.exe reads the
// system's voice tokens through the speech API and answers "speak" over a real messenger. Wine
// lists one voice without attributes and speaks with none, so the answer there is always false;
// voice tokens registered by the test (Korean, female and male) show that the attributes are read,
// the voices are chosen in order and handed to the engine, and that its refusals answer false.
// Only a real Windows can show speech starting (the answer true).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "tools/tests/winesession.h"

namespace {

const QString kBin = QStringLiteral(QUILLARA_WINDOWS_BUILD_DIR "/bin");
const QString kCheck = kBin + QStringLiteral("/quillara-speech-check.exe");
const QString kToken = QStringLiteral("HKLM\\Software\\Microsoft\\Speech\\Voices\\Tokens\\QuillaraTestVoice");
const QString kToken2 = kToken + QStringLiteral("Two");

// Runs a program under Wine from the build tree's bin folder (where the check program finds its
// DLLs); its standard output with Unix line ends.
QString wine(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(quillara::wine::environment());
    p.setWorkingDirectory(kBin);
    p.start(QStringLiteral(QUILLARA_WINE), args);
    if (!p.waitForStarted(10000)) return QStringLiteral("(did not start)");
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return QStringLiteral("(timed out)");
    }
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QLatin1Char('\r'));
}

QString check(const QStringList& args) {
    return wine(QStringList{kCheck} + args);
}

void reg(const QStringList& args) {
    wine(QStringList{QStringLiteral("reg")} + args + QStringList{"/f"});
}

// Registers a voice token with the attributes SAPI voices carry (no engine behind it).
void addVoice(const QString& key, const char* name, const char* language, const char* gender) {
    const QString attributes = key + QStringLiteral("\\Attributes");
    reg({"add", attributes, "/v", "Name", "/d", name});
    reg({"add", attributes, "/v", "Language", "/d", language});
    reg({"add", attributes, "/v", "Gender", "/d", gender});
}

class SpeechOnWine : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo::exists(kCheck)) GTEST_SKIP() << "no Windows build: " << kCheck.toStdString();
    }
    void TearDown() override {
        if (!QFileInfo::exists(kCheck)) return;
        reg({"delete", kToken});
        reg({"delete", kToken2});
    }
    quillara::wine::Session session;  // waits for the Wine server at the end
};

}  // namespace

TEST_F(SpeechOnWine, NoVoiceFitsAndTheAnswerIsFalse) {
    // Wine's own voice names no language: it is listed but never chosen.
    const QString voices = check({"voices"});
    EXPECT_TRUE(voices.contains(QStringLiteral("voice: Wine Default Voice | | -\n"))) << voices.toStdString();

    const QString answer = check({"speak", "hello", "en", "female"});
    EXPECT_TRUE(answer.startsWith(QStringLiteral("answer: false\nvoice used: \n"))) << answer.toStdString();
    const QString sapi = check({"sapi-speak", "hello", "en", "female"});
    EXPECT_EQ(sapi, QStringLiteral("started: 0\nvoice: \nerror: \n"));
}

TEST_F(SpeechOnWine, RegisteredVoicesAreChosenByTheirAttributesAndEachRefusalAnswersFalse) {
    addVoice(kToken, "Quillara Test Voice", "412;12", "Female");
    addVoice(kToken2, "Quillara Test Voice Two", "412", "Male");

    const QString voices = check({"voices"});
    EXPECT_TRUE(voices.contains(QStringLiteral("voice: Quillara Test Voice | 412 12 | female\n")))
        << voices.toStdString();
    EXPECT_TRUE(voices.contains(QStringLiteral("voice: Quillara Test Voice Two | 412 | male\n")))
        << voices.toStdString();

    // Korean finds both voices, the wanted gender first; Wine's engine refuses each (E_NOTIMPL),
    // so the other is tried next, the error names the last one tried, and speaking does not start.
    const QString female = check({"sapi-speak", QString::fromUtf8("안녕하세요"), "ko", "female"});
    EXPECT_EQ(female.section('\n', 0, 1), QStringLiteral("started: 0\nvoice: ")) << female.toStdString();
    EXPECT_TRUE(female.contains(QStringLiteral("the voice Quillara Test Voice Two failed (0x")))
        << female.toStdString();
    const QString male = check({"sapi-speak", QString::fromUtf8("안녕하세요"), "ko", "male"});
    EXPECT_TRUE(male.contains(QStringLiteral("the voice Quillara Test Voice failed (0x")))
        << male.toStdString();
    const QString answer = check({"speak", QString::fromUtf8("안녕하세요"), "ko", "female"});
    EXPECT_TRUE(answer.startsWith(QStringLiteral("answer: false\nvoice used: \n"))) << answer.toStdString();

    // Japanese has no voice: nothing is handed to the engine.
    EXPECT_EQ(check({"sapi-speak", "konnichiwa", "ja", "female"}),
              QStringLiteral("started: 0\nvoice: \nerror: \n"));
}
