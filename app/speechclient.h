// SpeechClient: the screens' caller of the speech channel (`vesk/photo`), which the speech output
// service (app/speech.h) answers where the program has one. Every operation sends its call and
// returns at once; outcomes arrive later on the executor the client was made with (the UI thread).
// A program without a speech service answers "not implemented", which reaches `speak` as failed.
#pragma once

#include <QString>

#include <functional>

#include "channels/channels.h"

namespace quillara {

class SpeechClient {
public:
    enum class Outcome { spoken, noVoice, failed };

    // Calls go over `messenger`; outcomes are delivered on `executor`, which must outlive the client.
    SpeechClient(channels::Messenger& messenger, channels::Executor* executor);

    // Reads `text` aloud in a voice for the speech language `lang`, preferring `gender`; `done`
    // hears spoken, noVoice (no voice fits) or failed (no service, or an error).
    void speak(const QString& text, const QString& lang, const QString& gender,
               std::function<void(Outcome)> done);
    // Stops reading aloud.
    void stop();
    // Whether a text is still being read aloud (false on any failure).
    void speaking(std::function<void(bool)> done);

private:
    channels::MethodChannel m_channel;
};

}  // namespace quillara
