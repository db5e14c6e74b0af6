// Speech output through Qt TextToSpeech and a real engine: a private speech-dispatcher with the
// espeak-ng voices, whose sound goes through ALSA into a file, so the test hears what was spoken
// without a sound card. Calls go over a real messenger on "vesk/photo".
#include "app/photo.h"
#include "channels/qtexecutor.h"
#include "servicerunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>

using namespace quillara;
using namespace quillara::test;

#if defined(__SANITIZE_ADDRESS__)
// libspeechd parses the engine's voice list (thousands of lines) with strstr from each line to the
// end; AddressSanitizer's strstr check measures the whole rest every time, which turns starting the
// engine from seconds into many minutes. Its other checks stay on.
extern "C" const char* __asan_default_options() { return "intercept_strstr=0"; }
#endif

namespace {

// speech-dispatcher on its own socket, with ALSA as its only output and ALSA's default device a
// file. Started once for the whole program; ended when the program ends.
class SpeechDaemon {
public:
    static SpeechDaemon& get() {
        static SpeechDaemon daemon;
        return daemon;
    }
    bool ok() const { return m_ok; }
    QString why() const { return m_why; }
    QString audioFile() const { return m_dir.filePath(QStringLiteral("spoken.raw")); }
    qint64 audioBytes() const { return QFileInfo(audioFile()).size(); }

    ~SpeechDaemon() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    SpeechDaemon() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher"));
        if (program.isEmpty()) {
            m_why = QStringLiteral("speech-dispatcher is not installed (scripts/install-deps.sh installs it)");
            return;
        }
        const QString conf = m_dir.filePath(QStringLiteral("conf"));
        QDir().mkpath(conf + QStringLiteral("/modules"));
        for (const QString& name : QDir(QStringLiteral("/etc/speech-dispatcher/modules")).entryList(QDir::Files))
            QFile::copy(QStringLiteral("/etc/speech-dispatcher/modules/") + name, conf + QStringLiteral("/modules/") + name);
        QFile main(conf + QStringLiteral("/speechd.conf"));
        main.open(QIODevice::WriteOnly);
        main.write("AudioOutputMethod \"alsa\"\nDefaultModule espeak-ng\nAddModule \"espeak-ng\" \"sd_espeak-ng\" "
                   "\"espeak-ng.conf\"\nLogLevel 2\n");
        main.close();
        QFile asound(m_dir.filePath(QStringLiteral(".asoundrc")));
        asound.open(QIODevice::WriteOnly);
        asound.write("pcm.!default { type file slave.pcm \"null\" file \"" + audioFile().toUtf8() + "\" format \"raw\" }\n");
        asound.close();

        const QString socket = m_dir.filePath(QStringLiteral("speechd.sock"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());  // ALSA reads ~/.asoundrc
        m_process.setProcessEnvironment(env);
        m_process.setProgram(program);
        // The daemon ends with the test program, even when that dies without cleaning up.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.setArguments({"-s", "-t", "0", "-c", "unix_socket", "-S", socket, "-C", conf, "-L", m_dir.path()});
        m_process.start();
        if (!spinUntil([&] { return QFileInfo::exists(socket) || m_process.state() == QProcess::NotRunning; }, 10000) ||
            m_process.state() == QProcess::NotRunning) {
            m_why = QStringLiteral("speech-dispatcher did not start: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
            return;
        }
        // Every speech client of this process talks to this daemon.
        qputenv("SPEECHD_ADDRESS", ("unix_socket:" + socket).toUtf8());
        m_ok = true;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    bool m_ok = false;
    QString m_why;
};

class PhotoTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SpeechDaemon::get().ok()) GTEST_SKIP() << SpeechDaemon::get().why().toStdString();
    }

    // "speak" on vesk/photo; the answer, or nothing when none came within the bound.
    std::optional<channels::Value> speak(const char* text, const char* lang, const char* gender) {
        std::optional<channels::Value> answer;
        channels::MethodChannel caller(messenger, Photo::kChannel, &executor);
        caller.invokeMethod("speak", channels::Map{{"text", text}, {"lang", lang}, {"gender", gender}},
                            [&](const channels::Reply& r) {
                                if (r.kind == channels::Reply::Kind::Success) answer = r.value;
                                else answer = channels::Value("not a success");
                            });
        spinUntil([&] { return answer.has_value(); }, 30000);
        return answer;
    }

    // A call without arguments on vesk/photo ("stop", "speaking"); its answer, or nothing.
    std::optional<channels::Value> ask(const char* method) {
        std::optional<channels::Value> answer;
        channels::MethodChannel caller(messenger, Photo::kChannel, &executor);
        caller.invokeMethod(method, channels::Value(), [&](const channels::Reply& r) {
            answer = r.kind == channels::Reply::Kind::Success ? r.value : channels::Value("not a success");
        });
        spinUntil([&] { return answer.has_value(); }, 10000);
        return answer;
    }
    bool speaking() { return ask("speaking") == channels::Value(true); }

    QObject context;
    channels::QtExecutor executor{&context};
    channels::Messenger messenger;
};

}  // namespace

TEST_F(PhotoTest, AVoiceSpeaksAndLanguagesWithoutOneAnswerFalse) {
    Photo photo;
    photo.install(messenger, &executor);

    const qint64 before = SpeechDaemon::get().audioBytes();
    auto spoken = speak("안녕하세요. 만나서 반갑습니다.", "ko", "female");
    ASSERT_TRUE(spoken);
    EXPECT_EQ(*spoken, channels::Value(true));
    EXPECT_TRUE(photo.lastVoice().startsWith("Korean")) << photo.lastVoice().toStdString();
    // The engine really produced sound: samples arrive at the audio device.
    EXPECT_TRUE(spinUntil([&] { return SpeechDaemon::get().audioBytes() > before + 8000; }, 20000))
        << SpeechDaemon::get().audioBytes();

    // Mandarin is listed under no locale Qt knows; it is found by its voice's name.
    auto chinese = speak("你好", "zh-CN", "female");
    ASSERT_TRUE(chinese);
    EXPECT_EQ(*chinese, channels::Value(true));
    EXPECT_TRUE(photo.lastVoice().startsWith("Chinese (Mandarin")) << photo.lastVoice().toStdString();

    for (const char* lang : {"xx", "km", ""}) {
        auto none = speak("hello", lang, "female");
        ASSERT_TRUE(none) << lang;
        EXPECT_EQ(*none, channels::Value(false)) << lang;
    }
    auto empty = speak("  ", "en", "female");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, channels::Value(false));
}

// "speaking" is true while the text is read aloud and false once it has been read; "stop" ends
// reading at once (the sound stops).
TEST_F(PhotoTest, SpeakingLastsUntilTheTextEndsOrStopIsAsked) {
    Photo photo;
    photo.install(messenger, &executor);
    EXPECT_FALSE(speaking());

    auto shortText = speak("Hello.", "en", "female");
    ASSERT_TRUE(shortText);
    ASSERT_EQ(*shortText, channels::Value(true));
    EXPECT_TRUE(spinUntil([&] { return !speaking(); }, 20000)) << "a short text never ended";

    const char* longText =
        "This is a long text that takes a good while to read aloud, sentence after sentence, so that "
        "there is time to ask whether it is still being read and then to stop it in the middle. "
        "It goes on and on about nothing in particular, the weather, the sea, the mountains far away.";
    auto started = speak(longText, "en", "female");
    ASSERT_TRUE(started);
    ASSERT_EQ(*started, channels::Value(true));
    EXPECT_TRUE(speaking());
    EXPECT_EQ(ask("stop"), channels::Value());
    EXPECT_TRUE(spinUntil([&] { return !speaking(); }, 3000)) << "still speaking after stop";
    // No more sound arrives once it has stopped.
    spinUntil([] { return false; }, 500);
    const qint64 stoppedAt = SpeechDaemon::get().audioBytes();
    spinUntil([] { return false; }, 1500);
    EXPECT_LT(SpeechDaemon::get().audioBytes() - stoppedAt, 16000);
    // Stopping when nothing is read is fine.
    EXPECT_EQ(ask("stop"), channels::Value());
}

TEST_F(PhotoTest, TheStoredGenderChoosesTheVoice) {
    Photo photo;
    photo.install(messenger, &executor);
    ASSERT_TRUE(speak("Guten Tag", "de", "female"));
    const QString female = photo.lastVoice();
    ASSERT_TRUE(speak("Guten Tag", "de", "male"));
    const QString male = photo.lastVoice();
    EXPECT_TRUE(female.startsWith("German")) << female.toStdString();
    EXPECT_TRUE(male.startsWith("German")) << male.toStdString();
    EXPECT_NE(female, male);
}

// The start bound is kept on the speech thread: a text that has not started speaking within it
// answers false (here the bound is shorter than any engine takes to start).
TEST_F(PhotoTest, SpeakingThatHasNotStartedWithinTheBoundAnswersFalse) {
    Photo photo(PhotoOptions{QString(), std::chrono::milliseconds(1)});
    photo.install(messenger, &executor);
    auto answer = speak("Guten Tag", "de", "female");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, channels::Value(false));
}
