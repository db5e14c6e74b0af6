/*
 * Turns calls for reading aloud into messages on the speech channel and translates the replies for
 * the caller's callbacks.
 */
#include "app/speechclient.h"

#include "channels/speechchannel.h"

namespace quillara {

namespace {

// The encoded call is a local copy, so its parts can be moved into the channel.
void send(channels::MethodChannel& channel, const channels::SpeechCall& message,
          channels::ReplyHandler onReply) {
    channels::MethodCall call = channels::encodeSpeechCall(message);
    channel.invokeMethod(std::move(call.method), std::move(call.argument), std::move(onReply));
}

}  // namespace

SpeechClient::SpeechClient(channels::Messenger& messenger, channels::Executor* executor)
    : m_channel(messenger, channels::kSpeechChannel, executor) {}

void SpeechClient::speak(const QString& text, const QString& lang, const QString& gender,
                         std::function<void(Outcome)> done) {
    // The reply's kind is tested before its value, which keeps a refused call (failed) apart from
    // a successful reply carrying false (noVoice). Speech also answers false for blank text or a
    // start that took too long.
    send(m_channel, channels::SpeakCall{text.toStdString(), lang.toStdString(), gender.toStdString()},
         [done = std::move(done)](const channels::Reply& reply) {
             if (!done) return;
             if (reply.kind != channels::Reply::Kind::Success) return done(Outcome::failed);
             done(channels::decodeSpoken(reply) ? Outcome::spoken : Outcome::noVoice);
         });
}

void SpeechClient::stop() {
    // The empty handler drops the reply, so the caller does not learn when reading has stopped.
    send(m_channel, channels::StopSpeakingCall{}, [](const channels::Reply&) {});
}

void SpeechClient::speaking(std::function<void(bool)> done) {
    send(m_channel, channels::SpeakingCall{}, [done = std::move(done)](const channels::Reply& reply) {
        if (done) done(channels::decodeSpoken(reply));
    });
}

}  // namespace quillara
