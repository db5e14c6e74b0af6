// Speech through the Windows speech API (systemspeech.h).
#include "systemspeech.h"

#include "desktop/platform/win32/win32speechvoice.h"

namespace quillara {

SpeechOptions systemSpeechOptions() {
    SpeechOptions options;
    options.voice = &desktop::win32::Win32SpeechVoice::make;
    return options;
}

}  // namespace quillara
