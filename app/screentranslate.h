// ScreenTranslate: the application logic's handler of the `vesk/translate` channel, through which
// the desktop program asks for translations of texts captured in other applications.
//
// Methods: "translate" {"text", "source"?, "target"?, "stream"?} → the translated text; with a
// "stream" number (and no "source"), the translation is also sent as it arrives, as
// "partialTranslation" {"request": that number, "text"} calls on `vesk/desktop`; "translateMany"
// {"texts", "target", "source"?} → one translation per text; "cancel" → null, stops the running
// translation and the waiting ones (they answer the error "engine" with the message "cancelled");
// "warmUp" and "stopped" (which also cancels) → null; any other method → not implemented. An engine that cannot serve answers the error code "no_model"
// (no model file) or "engine" (any other reason), with the reason as message; bad arguments answer
// "bad_args", any other failure "error".
#pragma once

#include <memory>

#include "app/bridge.h"
#include "channels/channels.h"

namespace quillara {

class ScreenTranslate {
public:
    static constexpr const char* kChannel = "vesk/translate";

    // The bridge and the engine must outlive this object.
    ScreenTranslate(TranslationBridge& bridge, PlamoEngine& engine);
    // Removes the handler; calls still running answer when the engine completes them.
    ~ScreenTranslate();

    // Installs the handler on `vesk/translate`. Calls run on `executor`, which must be the thread
    // of the bridge and the engine (the Qt main thread) and outlive this object. Called once at start.
    void init(channels::Messenger& messenger, channels::Executor* executor);

private:
    void handle(const channels::MethodCall& call, channels::Responder respond);

    TranslationBridge& m_bridge;
    PlamoEngine& m_engine;
    channels::Messenger* m_messenger = nullptr;
    channels::Executor* m_executor = nullptr;
    std::unique_ptr<channels::MethodChannel> m_channel;
};

}  // namespace quillara
