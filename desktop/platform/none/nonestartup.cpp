// The program's start-up in a build without a desktop backend: the main window works alone, the
// global shortcuts are off and the accessibility panel says why (as in a session without X11).
#include "desktop/program/posixstartup.h"
#include "desktop/program/programbackend.h"

namespace quillara {

namespace {

class NoneBackend : public ProgramBackend {
public:
    std::optional<int> beforeToolkit(int shortcut) override {
        if (auto code = m_posix.handShortcut(shortcut)) return code;
        return PosixStartup::checkAnyDisplay();
    }
    std::optional<int> afterToolkit() override { return m_posix.claimSingleInstance(); }
    std::unique_ptr<PlatformAgent> makeAgent(const PlatformAgentContext& context) override {
        if (context.log)
            context.log(QStringLiteral("desktop agent: none in this build, global shortcuts off"));
        return nullptr;
    }
    QString agentMissingReason() const override { return QStringLiteral("x11"); }
    void attachMainWindow(QWidget* window, std::function<void()> show,
                          std::function<void(int)> runShortcut) override {
        m_posix.attachMainWindow(window, std::move(show), std::move(runShortcut));
    }

private:
    PosixStartup m_posix;
};

}  // namespace

std::unique_ptr<ProgramBackend> makeProgramBackend() {
    return std::make_unique<NoneBackend>();
}

}  // namespace quillara
