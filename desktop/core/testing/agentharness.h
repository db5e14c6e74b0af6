// The agent on the fake platform with both channel ends: the application logic's side answers
// "translate" calls from a script and calls `vesk/desktop`, noting every request and reply in the
// transcript.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channels/channels.h"
#include "desktop/core/desktopagent.h"
#include "desktop/core/testing/fakeplatform.h"

namespace quillara::desktop::testing {

// How the application logic answers one "translate" call.
struct TranslatorAnswer {
    enum Kind { Text, Error, NotImplemented, Null } kind = Text;
    std::u16string text;  // Text
    std::string code;     // Error
    uint32_t delayMs = 0;
};

// A channel value as compact JSON (strings UTF-8, maps with sorted keys).
std::string formatValue(const channels::Value& value);
// "success VALUE", "error CODE MESSAGE" or "not-implemented".
std::string formatReply(const channels::Reply& reply);

class AgentHarness {
public:
    AgentHarness();
    ~AgentHarness();

    FakePlatform platform;
    channels::ManualExecutor ui;
    channels::Messenger messenger;
    std::unique_ptr<DesktopAgent> agent;

    // The application logic's "translate" answers: by exact text, else `fallback`; without
    // `translator` no handler is installed (every call is answered "not implemented").
    bool translator = true;
    std::map<std::u16string, TranslatorAnswer> answers;
    TranslatorAnswer fallback{TranslatorAnswer::Text, u"", "", 0};  // empty Text: "tr:" + the text

    // Builds the agent (with the settings, monitors and hooks as they are now) and both channels.
    void start();
    // Tears the agent down.
    void stop();
    // The application logic calls `vesk/desktop`; the reply goes into the transcript.
    void call(const std::string& method, channels::Value argument = {});

    // Reading the transcript: mark() is where it ends now, since(at) the entry lines (without
    // times) from `at` on, timeOf the time of the first entry equal to `line` from `at` on (-1 when
    // there is none).
    size_t mark() const { return platform.transcript.size(); }
    std::vector<std::string> since(size_t at) const;
    long timeOf(const std::string& line, size_t at = 0) const;
    bool has(const std::string& line, size_t at = 0) const { return timeOf(line, at) >= 0; }

private:
    void answerTranslate(const channels::MethodCall& call, channels::Responder respond);
};

}  // namespace quillara::desktop::testing
