// Reading text aloud through the Windows speech API (SAPI): the system's voice tokens, the classic
// ones and those of the OneCore voices, chosen by language and gender (app/voicechoice.h). It is
// the speech output's voice in the Windows build (SpeechOptions::voice).
#pragma once

#include "app/speechvoice.h"

#include <memory>

namespace quillara::desktop::win32 {

class Win32SpeechVoice final : public SpeechVoice {
public:
    // Initialises COM on the calling thread (single-threaded apartment) and creates the voice.
    // Every call, the destructor included, must come from that same thread, which must run an
    // event loop (Qt's does) so that COM's calls into the apartment are delivered.
    Win32SpeechVoice();
    ~Win32SpeechVoice() override;
    Win32SpeechVoice(const Win32SpeechVoice&) = delete;
    Win32SpeechVoice& operator=(const Win32SpeechVoice&) = delete;

    // The voices the system lists now, classic first.
    std::vector<VoiceToken> voices() override;
    Result speak(std::u16string_view text, std::string_view lang, VoiceGender gender) override;
    void stop() override;
    bool speaking() override;

    // The factory for SpeechOptions::voice.
    static std::unique_ptr<SpeechVoice> make() { return std::make_unique<Win32SpeechVoice>(); }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace quillara::desktop::win32
