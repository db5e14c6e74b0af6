// The program's start-up on Linux with the X11 and Wayland backends: the session chooses the side
// (a Wayland session gets the agent on the Wayland backend, an X11 session the one on X11; no agent
// without either); the display checked before the toolkit starts; one copy per session and
// `--shortcut N` through the shared Linux start-up (posixstartup.h).
#include <QString>

#include <cstdio>

#include "app/prefs.h"
#include "desktop/core/desktopagent.h"
#include "desktop/platform/wayland/desktopside.h"
#include "desktop/platform/x11/x11platform.h"
#include "desktop/program/desktopagenthost.h"
#include "desktop/program/platformagent_wayland.h"
#include "desktop/program/posixstartup.h"
#include "desktop/program/prefsservices.h"
#include "desktop/program/programbackend.h"
#include "engine/text/text.h"
#include "ocr/screentext.h"

namespace quillara {

namespace {

class X11Agent : public DesktopAgentHost {
public:
    explicit X11Agent(const PlatformAgentContext& context)
        : m_platform(std::make_unique<desktop::x11::X11Platform>(
              prefsServices<desktop::x11::X11Services>(m_prefs, context.log))) {}

    bool start(const PlatformAgentContext& context) {
        if (!m_platform->open()) return false;
        m_agent = std::make_unique<desktop::DesktopAgent>(*m_platform, *context.messenger, context.executor);
        m_agent->setTextRecognizer(
            [this](desktop::Bitmap picture) { return recognizeJob(std::move(picture)); });
        return true;
    }

    // The agent goes first (its tear-down stops the hook thread, ungrabs the keys and destroys the
    // overlays), then the X connection.
    ~X11Agent() override {
        m_agent.reset();
        m_platform.reset();
    }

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
    // Goes after the agent (reset first in the destructor), whose worker may still be recognising.
    ocr::ScreenText m_screenText;
    std::unique_ptr<desktop::x11::X11Platform> m_platform;
};

class X11Backend : public ProgramBackend {
public:
    std::optional<int> beforeToolkit(int shortcut) override {
        if (auto code = m_posix.handShortcut(shortcut)) return code;
        if (auto code = PosixStartup::checkAnyDisplay()) return code;
        // Only where the toolkit will use X11 (its xcb platform, chosen, or the default without
        // Wayland): a display that is named but cannot be reached would make it abort. The probe's
        // connection stays open until the toolkit has its own: an X server whose only client
        // leaves resets itself, and a connection made during the reset fails.
        const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
        const bool xcb = platform.isEmpty() ? qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                            : platform.startsWith(QLatin1String("xcb"));
        const QString display = qEnvironmentVariable("DISPLAY");
        if (!xcb || display.isEmpty()) return std::nullopt;
        m_probe = desktop::x11::X11Platform::openDisplayProbe();
        if (!m_probe) {
            std::fprintf(stderr, "quillara: cannot open display %s\n", qPrintable(display));
            return 1;
        }
        return std::nullopt;
    }

    std::optional<int> afterToolkit() override {
        m_probe.reset();  // the toolkit has its own connection now
        return m_posix.claimSingleInstance();
    }

    std::unique_ptr<PlatformAgent> makeAgent(const PlatformAgentContext& context) override {
        // The session chooses the side (desktop/platform/wayland/desktopside.h).
        const desktop::SideChoice choice = desktop::chooseDesktopSide(desktop::sessionVariables());
        if (context.log && !choice.note.empty())
            context.log(QString::fromStdString("desktop agent: " + choice.note));
        if (choice.side == desktop::DesktopSide::wayland) return makeWaylandAgent(context);
        auto agent = std::make_unique<X11Agent>(context);
        if (!agent->start(context)) {
            if (context.log)
                context.log(QStringLiteral("desktop agent: no X11 display, global shortcuts off"));
            return nullptr;
        }
        if (context.log) context.log(QStringLiteral("desktop agent: x11"));
        return agent;
    }

    QString agentMissingReason() const override {
        return qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("x11") : QString();
    }

    void attachMainWindow(QWidget* window, std::function<void()> show,
                          std::function<void(int)> runShortcut) override {
        m_posix.attachMainWindow(window, std::move(show), std::move(runShortcut));
    }

private:
    std::shared_ptr<void> m_probe;
    PosixStartup m_posix;
};

}  // namespace

std::unique_ptr<ProgramBackend> makeProgramBackend() {
    return std::make_unique<X11Backend>();
}

}  // namespace quillara
