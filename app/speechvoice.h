// A system speech engine that the speech output (speech.h) reads aloud through where Qt
// TextToSpeech is not built: the Windows speech API, on the Windows side of the desktop
// (desktop/platform/win32/win32speechvoice.h). This header names no system type.
#pragma once

#include "app/voicechoice.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillara {

// Every call, the destructor included, comes from the thread that made the voice.
class SpeechVoice {
public:
    virtual ~SpeechVoice() = default;

    // The voices the system lists now, in the order they are tried on equal terms.
    virtual std::vector<VoiceToken> voices() = 0;

    struct Result {
        bool started = false;  // speaking has started (it goes on in the background)
        std::string voice;     // the voice that speaks; empty when speaking did not start
        std::string error;     // why speaking did not start, for the log; empty when no voice fits
    };
    // Stops what is being read and starts reading `text` in `lang` ("ko", "zh-CN", ...) with a voice
    // of `gender` where the language has one; a voice the engine cannot speak with gives way to the
    // next best. Returns at once; the text is taken as plain text, never as speech markup.
    virtual Result speak(std::u16string_view text, std::string_view lang, VoiceGender gender) = 0;
    // Stops reading; nothing happens when nothing is being read.
    virtual void stop() = 0;
    // True while a text is being read aloud.
    virtual bool speaking() = 0;
};

// Makes the system's voice on the calling thread (the speech thread).
using SpeechVoiceFactory = std::function<std::unique_ptr<SpeechVoice>()>;

}  // namespace quillara
