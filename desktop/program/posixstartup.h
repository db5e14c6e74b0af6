// The start-up the Linux backends share: the check for any display at all, one copy per session
// (SingleInstance's socket in the user's runtime folder) and the XDG state folder
// (userStateFolder()). The x11 and none backends hold one each and forward to it.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quillara {

class SingleInstance;

class PosixStartup {
public:
    PosixStartup();
    ~PosixStartup();
    PosixStartup(const PosixStartup&) = delete;
    PosixStartup& operator=(const PosixStartup&) = delete;

    // Before the toolkit: with no display named at all (no DISPLAY, WAYLAND_DISPLAY or
    // QT_QPA_PLATFORM) the toolkit would abort, so the program ends with 1 after saying so.
    static std::optional<int> checkAnyDisplay();
    // Before the toolkit, for `--shortcut N`: 0 when a running copy took shortcut `shortcut`
    // straight away (the key press shows its result without this process starting the toolkit).
    std::optional<int> handShortcut(int shortcut);
    // After the toolkit: claims the session's single instance (QUILLARA_INSTANCE names it, for
    // tests); 0 when another copy runs and now shows its window or runs the shortcut. What the
    // claim had to take over goes to the log and stderr.
    std::optional<int> claimSingleInstance();
    // A later copy's show request calls `show`, its shortcut request `runShortcut`.
    void attachMainWindow(QWidget* window, std::function<void()> show, std::function<void(int)> runShortcut);

private:
    QString instanceName() const;

    std::unique_ptr<SingleInstance> m_single;
    int m_shortcut = 0;
};

}  // namespace quillara
