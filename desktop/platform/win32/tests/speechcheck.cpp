// quillara-speech-check.exe: the "vesk/photo" handler of the Windows build, asked over a real
// messenger, for the wine tests. `voices` prints one line per voice the system lists
// ("voice: <name> | <LCIDs> | <gender>") and "voices: N"; `speak <text> <lang> <gender>` prints
// "answer: true", "answer: false" or "answer: none" (no answer within 20 s) and the voice used;
// `sapi-speak <text> <lang> <gender>` asks the Windows speech voice itself and prints its result
// ("started: 0|1", "voice: <name>", "error: <why>").
#include "app/speech.h"
#include "channels/qtexecutor.h"
#include "channels/speechchannel.h"
#include "desktop/platform/win32/win32speechvoice.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace quillara;
using quillara::desktop::win32::Win32SpeechVoice;

namespace {

int listVoices() {
    Win32SpeechVoice sapi;
    const std::vector<VoiceToken> voices = sapi.voices();
    for (const VoiceToken& v : voices) {
        std::printf("voice: %s |", v.name.c_str());
        for (std::uint16_t l : v.lcids) std::printf(" %x", l);
        std::printf(" | %s\n", v.gender == VoiceGender::female ? "female"
                               : v.gender == VoiceGender::male ? "male"
                                                               : "-");
    }
    std::printf("voices: %zu\n", voices.size());
    return 0;
}

int sapiSpeak(const QString& text, const QString& lang, const QString& gender) {
    Win32SpeechVoice sapi;
    const SpeechVoice::Result r =
        sapi.speak(text.toStdU16String(), lang.toStdString(),
                   gender == QLatin1String("male") ? VoiceGender::male : VoiceGender::female);
    std::printf("started: %d\nvoice: %s\nerror: %s\n", r.started ? 1 : 0, r.voice.c_str(), r.error.c_str());
    return 0;
}

int speak(const QString& text, const QString& lang, const QString& gender) {
    QObject context;
    channels::QtExecutor executor(&context);
    channels::Messenger messenger;
    SpeechOptions options;
    options.voice = &Win32SpeechVoice::make;
    Speech speech(options);
    speech.install(messenger, &executor);
    channels::MethodChannel caller(messenger, channels::kSpeechChannel, &executor);
    const char* answer = "none";
    caller.invokeMethod(
        "speak",
        channels::Map{
            {"text", text.toStdString()}, {"lang", lang.toStdString()}, {"gender", gender.toStdString()}},
        [&](const channels::Reply& r) {
            if (r.kind != channels::Reply::Kind::Success)
                answer = "error";
            else if (r.value == channels::Value(true))
                answer = "true";
            else if (r.value == channels::Value(false))
                answer = "false";
            else
                answer = "not a bool";
            QCoreApplication::quit();
        });
    QTimer::singleShot(20000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    std::printf("answer: %s\nvoice used: %s\n", answer, speech.lastVoice().toUtf8().constData());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.value(0) == QLatin1String("voices")) return listVoices();
    if (args.value(0) == QLatin1String("sapi-speak") && args.size() == 4)
        return sapiSpeak(args[1], args[2], args[3]);
    if (args.value(0) == QLatin1String("speak") && args.size() == 4) return speak(args[1], args[2], args[3]);
    std::fprintf(stderr, "usage: quillara-speech-check voices | speak|sapi-speak <text> <lang> <gender>\n");
    return 2;
}
