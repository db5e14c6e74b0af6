// Speech through Qt TextToSpeech, with its default engine (systemspeech.h).
#include "systemspeech.h"

namespace quillara {

SpeechOptions systemSpeechOptions() {
    return {};
}

}  // namespace quillara
