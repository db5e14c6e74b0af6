// Reading text aloud through the Windows speech API (SAPI): the system's voice tokens, the classic
// ones and those of the OneCore voices, chosen by language and gender (voicechoice.h). Only the
// Windows build has it; this header names no system type, so callers stay portable.
#pragma once

#include "app/voicechoice.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillara {

class SapiVoice {
public:
    // Initialises COM on the calling thread (single-threaded apartment) and creates the voice.
    // Every call, the destructor included, must come from that same thread, which must run an
    // event loop (Qt's does) so that COM's calls into the apartment are delivered.
    SapiVoice();
    ~SapiVoice();
    SapiVoice(const SapiVoice&) = delete;
    SapiVoice& operator=(const SapiVoice&) = delete;

    // The voices the system lists now, in the order they are tried on equal terms (classic first).
    std::vector<VoiceToken> voices();

    struct Result {
        bool started = false;  // speaking has started (it goes on in the background)
        std::string voice;     // the voice that speaks; empty when speaking did not start
        std::string error;     // why speaking did not start, for the log; empty when no voice fits
    };
    // Stops what is being read and starts reading `text` in `lang` ("ko", "zh-CN", ...) with a voice
    // of `gender` where the language has one; a voice the engine cannot speak with gives way to the
    // next best. Returns at once; the text is taken as plain text, never as speech markup.
    Result speak(std::u16string_view text, std::string_view lang, VoiceGender gender);
    // Stops reading; nothing happens when nothing is being read.
    void stop();
    // True while a text is being read aloud.
    bool speaking();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace quillara
