// libFuzzer target: every decoder over arbitrary bytes. A decoded result must encode back to
// exactly the input (the encoding is canonical), and nothing may crash or leak; a decoded call
// also goes through the three channels' decoders.
#include "channels/channels.h"
#include "channels/desktopchannel.h"
#include "channels/speechchannel.h"
#include "channels/translatechannel.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto v = quillara::channels::decodeValue(bytes, &error)) {
        if (quillara::channels::encodeValue(*v) != bytes) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    if (auto call = quillara::channels::decodeCall(bytes)) {
        if (quillara::channels::encodeCall(*call) != bytes) std::abort();
        quillara::channels::decodeDesktopCall(*call);
        quillara::channels::decodeTranslateCall(*call);
        quillara::channels::decodeSpeechCall(*call);
    }
    if (auto reply = quillara::channels::decodeReply(bytes)) {
        if (quillara::channels::encodeReply(*reply) != bytes) std::abort();
    }
    return 0;
}
