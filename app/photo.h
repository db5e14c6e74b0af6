// Speech output: reads a text aloud in a voice for its language. It answers the method "speak" of
// the channel "vesk/photo" (arguments "text", "lang", "gender"; answer true when speaking started,
// false when no voice fits or the engine could not start), "stop" (stops reading; answer null) and
// "speaking" (answer true while a text is read aloud), through Qt TextToSpeech; on Windows
// through the system's speech API (sapivoice.h), whose voices are chosen by voicechoice.h.
//
// The engine runs on a thread of its own: creating it and listing its voices can take seconds
// (speech-dispatcher is started on demand), and the UI thread must never wait for that. On
// Windows that thread is also the voice's COM apartment.
#pragma once

#include "channels/channels.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

namespace quillara {

// Options of the Qt TextToSpeech engine; the Windows speech API takes none.
struct PhotoOptions {
    // Qt TextToSpeech engine; empty: "speechd" where it exists (its espeak-ng voices reach most
    // languages), else the platform's default engine.
    QString engine;
    // How long speaking may take to start before the answer is false.
    std::chrono::milliseconds startTimeout{8000};
};

class PhotoSpeaker;

class Photo : public QObject {
    Q_OBJECT

public:
    explicit Photo(PhotoOptions options = {}, QObject* parent = nullptr);
    ~Photo() override;

    // Starts reading `text` aloud in a voice for the speech language `lang` ("ko", "zh-CN", ...),
    // preferring the voice gender `gender` ("female" or "male"). Stops what was being read. `done`
    // runs once, on the thread that called, with true when speaking has started.
    void speak(const QString& text, const QString& lang, const QString& gender, std::function<void(bool)> done);
    // Stops reading aloud (nothing happens when nothing is read).
    void stop();
    // Calls `done` on the calling thread with true while a text is being read aloud.
    void speaking(std::function<void(bool)> done);

    // Installs the handler of "vesk/photo" on `messenger`; calls run on `receiver`.
    void install(channels::Messenger& messenger, channels::Executor* receiver);

    // The name of the voice chosen for the last text that was spoken (empty before).
    QString lastVoice() const;

    static constexpr const char* kChannel = "vesk/photo";

private:
    friend class PhotoSpeaker;
    void setLastVoice(const QString& name);

    PhotoOptions m_options;
    QThread m_thread;
    PhotoSpeaker* m_speaker = nullptr;  // lives on m_thread
    std::unique_ptr<channels::MethodChannel> m_channel;
    mutable QMutex m_mutex;
    QString m_lastVoice;
};

}  // namespace quillara
