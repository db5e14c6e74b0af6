// The three shortcut rows and the restore button of the home screen's desktop section, with what
// they do over the desktop program's channel: record a new combination for a row, cancel a
// recording, restore the defaults. The recording itself happens in the desktop program.
#pragma once

#include "app/home.h"
#include "app/uitexts.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quillara {

class DesktopHotkey;
class KeyRow;
class Paragraph;

// How the shortcuts reach the program: keys it takes itself (X11, Windows), commands the desktop's
// own keyboard settings run (`quillara --shortcut N`, Wayland), or the desktop's global shortcuts
// portal, which holds the keys (Wayland: KDE, GNOME, Hyprland).
enum class ShortcutRoute { keys, command, portal };

class ShortcutsPanel : public QWidget {
public:
    // `hotkey` must outlive the panel; its answers arrive on the UI thread.
    explicit ShortcutsPanel(DesktopHotkey& hotkey, QWidget* parent = nullptr);

    // Texts for the UI language of `t` and the partner language `partner` (row 1's explanation).
    void rebuild(const T& t, const QString& partner);

    // The route in use, and the desktop (XDG_CURRENT_DESKTOP's first name) whose steps the command
    // route shows. On the command and portal routes the desktop owns the keys: the rows cannot
    // record, and the panel says what to bind or where to change them; `clipboardOnly` adds that
    // shortcut 2 reads the clipboard there.
    void setRoute(ShortcutRoute route, const QString& desktop, bool clipboardOnly = false);
    ShortcutRoute route() const { return m_route; }
    QString routeText() const;

    // Asks the desktop program for the current shortcuts (once, when the home screen starts).
    void loadKeys();
    // The row action: starts recording row `id` (1, 2 or 3), or, while a recording runs, cancels it.
    void record(int id);
    // Restores the default shortcuts (the restore button).
    void resetKeys();
    // Ends a running recording, as when the application becomes inactive.
    void cancelRecording();

    const KeyList& keys() const { return m_keys; }
    int recording() const { return m_recording; }
    KeyRow* row(int id) const { return id == 3 ? m_row3 : id == 2 ? m_row2 : m_row1; }
    QPushButton* resetButton() const { return m_reset; }

    // Runs after the keys changed (e.g. for the ready dialog's texts).
    std::function<void(const KeyList&)> onKeysChanged;

private:
    void apply(const std::optional<KeyList>& keys);
    void refresh();

    DesktopHotkey& m_hotkey;
    T m_t{QStringLiteral("en")};
    QString m_partner = QStringLiteral("ja");
    KeyList m_keys = kDefaultKeys;
    int m_recording = 0;
    KeyRow* m_row1;
    KeyRow* m_row2;
    KeyRow* m_row3;
    QPushButton* m_reset;
    ShortcutRoute m_route = ShortcutRoute::keys;
    QString m_desktop;
    bool m_clipboardOnly = false;
    QLabel* m_routeTitle;
    Paragraph* m_routeBody;
};

}  // namespace quillara
