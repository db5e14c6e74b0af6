// Speech output through Qt TextToSpeech and a real engine: a private speech-dispatcher with the
// espeak-ng voices, whose sound goes through ALSA into a file, so the test hears what was spoken
// without a sound card. Calls go over a real messenger on "vesk/photo".
#include "app/speech.h"
#include "channels/qtexecutor.h"
#include "channels/speechchannel.h"
#include "servicerunner.h"
#include "tools/testing/speechdaemon.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace quillara;
using namespace quillara::test;
using quillara::testing::SpeechDaemon;

#if defined(__SANITIZE_ADDRESS__)
// libspeechd parses the engine's voice list (thousands of lines) with strstr from each line to the
// end; AddressSanitizer's strstr check measures the whole rest every time, which turns starting the
// engine from seconds into many minutes. Its other checks stay on.
extern "C" const char* __asan_default_options() {
    return "intercept_strstr=0";
}
#endif

namespace {

class SpeechTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SpeechDaemon::get().ok()) GTEST_SKIP() << SpeechDaemon::get().why().toStdString();
    }

    // "speak" on vesk/photo; the answer, or nothing when none came within the bound.
    std::optional<channels::Value> speak(const char* text, const char* lang, const char* gender) {
        std::optional<channels::Value> answer;
        channels::MethodChannel caller(messenger, channels::kSpeechChannel, &executor);
        caller.invokeMethod("speak", channels::Map{{"text", text}, {"lang", lang}, {"gender", gender}},
                            [&](const channels::Reply& r) {
                                if (r.kind == channels::Reply::Kind::Success)
                                    answer = r.value;
                                else
                                    answer = channels::Value("not a success");
                            });
        spinUntil([&] { return answer.has_value(); }, 30000);
        return answer;
    }

    // A call without arguments on vesk/photo ("stop", "speaking"); its answer, or nothing.
    std::optional<channels::Value> ask(const char* method) {
        std::optional<channels::Value> answer;
        channels::MethodChannel caller(messenger, channels::kSpeechChannel, &executor);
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

TEST_F(SpeechTest, AVoiceSpeaksAndLanguagesWithoutOneAnswerFalse) {
    Speech speech;
    speech.install(messenger, &executor);

    const qint64 before = SpeechDaemon::get().audioBytes();
    auto spoken = speak("안녕하세요. 만나서 반갑습니다.", "ko", "female");
    ASSERT_TRUE(spoken);
    EXPECT_EQ(*spoken, channels::Value(true));
    EXPECT_TRUE(speech.lastVoice().startsWith("Korean")) << speech.lastVoice().toStdString();
    // The engine really produced sound: samples arrive at the audio device.
    EXPECT_TRUE(spinUntil([&] { return SpeechDaemon::get().audioBytes() > before + 8000; }, 20000))
        << SpeechDaemon::get().audioBytes();

    // Mandarin is listed under no locale Qt knows; it is found by its voice's name.
    auto chinese = speak("你好", "zh-CN", "female");
    ASSERT_TRUE(chinese);
    EXPECT_EQ(*chinese, channels::Value(true));
    EXPECT_TRUE(speech.lastVoice().startsWith("Chinese (Mandarin")) << speech.lastVoice().toStdString();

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
TEST_F(SpeechTest, SpeakingLastsUntilTheTextEndsOrStopIsAsked) {
    Speech speech;
    speech.install(messenger, &executor);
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

TEST_F(SpeechTest, TheStoredGenderChoosesTheVoice) {
    Speech speech;
    speech.install(messenger, &executor);
    ASSERT_TRUE(speak("Guten Tag", "de", "female"));
    const QString female = speech.lastVoice();
    ASSERT_TRUE(speak("Guten Tag", "de", "male"));
    const QString male = speech.lastVoice();
    EXPECT_TRUE(female.startsWith("German")) << female.toStdString();
    EXPECT_TRUE(male.startsWith("German")) << male.toStdString();
    EXPECT_NE(female, male);
}

// The start bound is kept on the speech thread: a text that has not started speaking within it
// answers false (here the bound is shorter than any engine takes to start).
TEST_F(SpeechTest, SpeakingThatHasNotStartedWithinTheBoundAnswersFalse) {
    Speech speech(SpeechOptions{QString(), std::chrono::milliseconds(1)});
    speech.install(messenger, &executor);
    auto answer = speak("Guten Tag", "de", "female");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, channels::Value(false));
}

// Quitting never waits on a speech service that stopped answering (here the daemon is stopped after
// speaking twice, as a user taps Listen twice): the speech thread is left behind, and the program
// is told to end without waiting for it. It then ends with std::_Exit (a normal exit would unload
// the speech engine's code under that thread), so this runs in a child process that does the same.
TEST_F(SpeechTest, EndingNeverWaitsForASpeechServiceThatDoesNotAnswer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto speech = std::make_unique<Speech>();
            speech->install(messenger, &executor);
            const bool spoke = speak("Guten Tag", "de", "female") && speak("Guten Abend", "de", "female");
            const auto daemon = static_cast<pid_t>(SpeechDaemon::get().pid());
            if (daemon <= 0) std::_Exit(2);  // 0 would stop this whole process group
            ::kill(daemon, SIGSTOP);
            QElapsedTimer took;
            took.start();
            speech.reset();
            const qint64 ms = took.elapsed();
            ::kill(daemon, SIGCONT);
            std::fprintf(stderr, "spoke %d, ended after %lld ms, left running %d\n", spoke ? 1 : 0,
                         static_cast<long long>(ms), Speech::speechLeftRunning() ? 1 : 0);
            std::_Exit(spoke && ms < 2000 && Speech::speechLeftRunning() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "spoke 1, ended after [0-9]+ ms, left running 1");
}
