// The speech output's options on this system (systemspeech_posix.cpp / systemspeech_win32.cpp, one
// by the build): the Windows build hands it the Windows speech voice; Qt TextToSpeech elsewhere
// needs nothing.
#pragma once

#include "app/photo.h"

namespace quillara {

PhotoOptions systemSpeechOptions();

}  // namespace quillara
