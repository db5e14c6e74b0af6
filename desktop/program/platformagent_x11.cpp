// The agent seam on Linux: the session chooses the side (desktop/platform/wayland/desktopside.h).
// A Wayland session gets the agent on the Wayland backend, an X11 session the one on the X11
// backend; no agent without either.
#include <QSettings>
#include <QString>

#include "app/prefs.h"
#include "desktop/core/desktopagent.h"
#include "desktop/platform/wayland/desktopside.h"
#include "desktop/platform/x11/x11platform.h"
#include "ocr/screentext.h"
#include "platformagent.h"
#include "platformagent_wayland.h"
#include "prefsservices.h"
#include "text/text.h"

namespace quillara {

namespace {

class X11Agent : public PlatformAgent {
public:
    explicit X11Agent(const PlatformAgentContext& context)
        : m_platform(std::make_unique<desktop::x11::X11Platform>(
              prefsServices<desktop::x11::X11Services>(m_prefs, context.log))) {}

    bool start(const PlatformAgentContext& context) {
        if (!m_platform->open()) return false;
        m_agent = std::make_unique<desktop::DesktopAgent>(*m_platform, *context.messenger, context.executor);
        m_agent->setTextRecognizer([this](desktop::Bitmap picture) { return recognizeJob(std::move(picture)); });
        return true;
    }

    // The agent goes first (its tear-down stops the hook thread, ungrabs the keys and destroys the
    // overlays), then the X connection.
    ~X11Agent() override {
        m_agent.reset();
        m_platform.reset();
    }

    void handleDesktopCall(const channels::MethodCall& call, channels::Responder respond) override {
        m_agent->handleDesktopCall(call, std::move(respond));
    }

    void runShortcut(int id) override { m_agent->handleMessage(desktop::kMsgHotkey, static_cast<uint64_t>(id), 0); }

private:
    // Shortcut 3's recognition in the languages of the pair that have a model here (read now, on
    // the UI thread); the job runs on the agent's worker thread.
    desktop::RecognizeJob recognizeJob(desktop::Bitmap picture) {
        // The partner's language first: what is read off the screen is mostly what the partner sent
        // (and the first language leads the recogniser's layout analysis).
        std::vector<std::string> codes;
        for (const char* key : {kPrefPartnerLang, kPrefMyLang}) {
            if (const auto value = m_prefs.value(QString::fromLatin1(key)))
                codes.push_back(value->toString().toStdString());
        }
        std::vector<std::string> languages = ocr::installedLanguages(codes);
        if (languages.empty()) languages = ocr::installedLanguages({"ja", "ko"});
        return [this, picture = std::move(picture), languages = std::move(languages)] {
            desktop::RecognizedText out;
            if (languages.empty()) {
                out.problem = "no recognition model installed";
                return out;
            }
            const ocr::ImageView view{picture.pixels.data(), picture.width, picture.height, picture.width * 4,
                                      ocr::PixelFormat::Rgb32};
            const ocr::Result result = m_screenText.recognize(view, languages);
            out.ok = result.status == ocr::Status::Ok;
            out.text = text::fromUtf8(result.text);
            out.problem = result.problem;
            return out;
        };
    }

    Prefs m_prefs;
    // Before the agent: the agent's worker finishes its recognition before this goes.
    ocr::ScreenText m_screenText;
    std::unique_ptr<desktop::x11::X11Platform> m_platform;
    std::unique_ptr<desktop::DesktopAgent> m_agent;
};

}  // namespace

std::unique_ptr<PlatformAgent> makePlatformAgent(const PlatformAgentContext& context) {
    const desktop::SideChoice choice = desktop::chooseDesktopSide(desktop::sessionVariables());
    if (context.log && !choice.note.empty()) context.log(QString::fromStdString("desktop agent: " + choice.note));
    if (choice.side == desktop::DesktopSide::wayland) return makeWaylandAgent(context);
    auto agent = std::make_unique<X11Agent>(context);
    if (!agent->start(context)) {
        if (context.log) context.log(QStringLiteral("desktop agent: no X11 display, global shortcuts off"));
        return nullptr;
    }
    if (context.log) context.log(QStringLiteral("desktop agent: x11"));
    return agent;
}

DisplayCheck checkDisplay() {
    // Only where the toolkit will use X11: its xcb platform, chosen or the default without Wayland.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool xcb = platform.isEmpty() ? qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") : platform.startsWith(QLatin1String("xcb"));
    const QString display = qEnvironmentVariable("DISPLAY");
    if (!xcb || display.isEmpty()) return {};
    DisplayCheck check;
    check.hold = desktop::x11::X11Platform::openDisplayProbe();
    if (!check.hold) check.problem = QStringLiteral("cannot open display ") + display;
    return check;
}

QString platformAgentMissingReason() {
    return qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("x11") : QString();
}

}  // namespace quillara
