// ScreenTranslate: the application logic's handler of the `vesk/translate` channel, through which
// the desktop program asks for translations of texts captured in other applications.
//
// Methods (channels/translatechannel.h): "translate" {"text", "source"?, "target"?, "stream"?, "origin"?,
// "private"?} → the translated text; with a "stream" number (and no "source"), the translation is also sent
// as it arrives, as "partialTranslation" {"request": that number, "text"} calls on `vesk/desktop`;
// "translateMany" {"texts", "target", "source"?, "origin"?, "private"?} → one translation per text
// ("origin": where the capture took the text, a name of historyOriginName(), default "shortcut2";
// "private": true keeps the translation out of the history); "cancel" → null, stops the running
// translation and the waiting ones (they answer the error "engine" with the message "cancelled");
// "warmUp" and "stopped" (which also cancels) → null; any other method → not implemented. An
// engine that cannot serve answers the error code "no_model"
// (no model file) or "engine" (any other reason), with the reason as message; bad arguments answer
// "bad_args", any other failure "error".
#pragma once

#include <memory>

#include "app/bridge.h"
#include "channels/channels.h"
#include "channels/translatechannel.h"

namespace quillara {

class ScreenTranslate {
public:
    // The bridge and the engine must outlive this object.
    ScreenTranslate(TranslationBridge& bridge, PlamoEngine& engine);
    // Removes the handler; calls still running answer when the engine completes them.
    ~ScreenTranslate();

    // Installs the handler on `vesk/translate`. Calls run on `executor`, which must be the thread
    // of the bridge and the engine (the Qt main thread) and outlive this object. Called once at start.
    void init(channels::Messenger& messenger, channels::Executor* executor);

private:
    void handle(const channels::MethodCall& call, channels::Responder respond);
    void translate(const channels::TranslateCall& call, channels::Responder respond);
    void translateMany(const channels::TranslateManyCall& call, channels::Responder respond);

    TranslationBridge& m_bridge;
    PlamoEngine& m_engine;
    channels::Messenger* m_messenger = nullptr;
    channels::Executor* m_executor = nullptr;
    std::unique_ptr<channels::MethodChannel> m_channel;
};

}  // namespace quillara
