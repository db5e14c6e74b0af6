// The speech output's options on this system (systemspeech_posix.cpp / systemspeech_win32.cpp, one
// by the build): the Windows build hands it the Windows speech voice; Qt TextToSpeech elsewhere
// needs nothing.
#pragma once

#include "app/speech.h"

namespace quillara {

SpeechOptions systemSpeechOptions();

}  // namespace quillara
