// Speech output: reads a text aloud in a voice for its language. It answers the speech channel
// (channels/speechchannel.h: "speak", "stop", "speaking"), through Qt TextToSpeech; where Qt has
// no TextToSpeech (Windows) through the system's voice the program hands in (speechvoice.h), whose
// voices are chosen by voicechoice.h.
//
// The engine runs on a thread of its own: creating it and listing its voices can take seconds
// (speech-dispatcher is started on demand), and the UI thread must never wait for that. On
// Windows that thread is also the voice's COM apartment.
#pragma once

#include "app/speechvoice.h"
#include "channels/channels.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

namespace quillara {

// Options of the speech engine: Qt TextToSpeech's, or the system voice that stands in for it.
struct SpeechOptions {
    // Qt TextToSpeech engine; empty: "speechd" where it exists (its espeak-ng voices reach most
    // languages), else the platform's default engine.
    QString engine;
    // How long speaking may take to start before the answer is false.
    std::chrono::milliseconds startTimeout{8000};
    // The system's voice, in a build without Qt TextToSpeech (made on the speech thread on first
    // use); without one nothing is spoken there.
    SpeechVoiceFactory voice;
};

class SpeechWorker;
struct SpeechShared;

class Speech : public QObject {
    Q_OBJECT

public:
    explicit Speech(SpeechOptions options = {}, QObject* parent = nullptr);
    // Ends the speech thread, waiting at most kStopWait for it: a speech service that stopped
    // answering can hold the thread in the engine's calls for ever (speech-dispatcher's client
    // waits for each reply), and quitting must not wait for that. Such a thread is left running
    // (speechLeftRunning() is then true) and the program ends without waiting for it.
    ~Speech() override;

    static constexpr std::chrono::milliseconds kStopWait{1000};
    // True once a Speech has left its speech thread running; the process should then end with
    // std::_Exit once its own state is saved, since unloading the speech engine's code under a
    // thread that still runs in it would crash the exit.
    static bool speechLeftRunning();

    // Starts reading `text` aloud in a voice for the speech language `lang` ("ko", "zh-CN", ...),
    // preferring the voice gender `gender` ("female" or "male"). Stops what was being read. `done`
    // runs once, on the thread that called, with true when speaking has started.
    void speak(const QString& text, const QString& lang, const QString& gender,
               std::function<void(bool)> done);
    // Stops reading aloud (nothing happens when nothing is read).
    void stop();
    // Calls `done` on the calling thread with true while a text is being read aloud.
    void speaking(std::function<void(bool)> done);

    // Installs the handler of the speech channel on `messenger`; calls run on `receiver`.
    void install(channels::Messenger& messenger, channels::Executor* receiver);

    // The name of the voice chosen for the last text that was spoken (empty before).
    QString lastVoice() const;

private:
    SpeechOptions m_options;
    // Shared with the speaker, which may outlive this object on a thread that was left running.
    std::shared_ptr<SpeechShared> m_shared;
    std::unique_ptr<QThread> m_thread;
    SpeechWorker* m_speaker = nullptr;  // lives on m_thread
    std::unique_ptr<channels::MethodChannel> m_channel;
};

}  // namespace quillara
