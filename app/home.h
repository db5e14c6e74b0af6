// The home screen: header, translation panel (translationpanel.h), model card, accessibility panel, desktop
// section with the shortcut rows and the names card, the support entry and the footer, in one scrolling
// column. It also keeps the bridge's pair, the desktop program's UI language and the engine's
// keep-loaded state in step with the user's choices.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/plamomodel.h"
#include "channels/shortcuts.h"

class QComboBox;
class QLabel;
class QVBoxLayout;
class QScrollArea;
class QTimer;

namespace quillara {

class AppState;
class Header;
class NamesCard;
class T;

using KeyList = std::vector<QStringList>;
// The shortcuts at their defaults (channels/shortcuts.h), shortcut 1 first.
inline const KeyList kDefaultKeys = [] {
    KeyList out;
    for (const auto& names : channels::defaultShortcutList()) {
        QStringList& keys = out.emplace_back();
        for (const std::string& name : names) keys.append(QString::fromStdString(name));
    }
    return out;
}();
// "Ctrl+J".
QString keyText(const QStringList& keys);

class DesktopHotkey;
class ShortcutsPanel;
class SpeechClient;
class TranslationPanel;

// What the home screen asks of the rest of the program. Every completion runs on the UI thread;
// a completion that never runs is allowed (the screen then waits no further).
struct HomeLinks {
    // The client of `vesk/desktop`; must outlive the screen.
    DesktopHotkey* hotkey = nullptr;
    // The client of the speech channel; must outlive the screen. Without it Listen does nothing.
    SpeechClient* speech = nullptr;
};

// A section that, when dimmed, shows at 35% opacity and takes no pointer or keyboard input.
class Dim : public QWidget {
public:
    explicit Dim(QWidget* parent = nullptr);
    void setDimmed(bool dimmed);
    bool dimmed() const { return m_dimmed; }

private:
    bool m_dimmed = false;
};

// The speech language for an output language.
QString voiceLang(const QString& code);

class Home : public QWidget {
    Q_OBJECT

public:
    Home(AppState& state, HomeLinks links, QWidget* parent = nullptr);
    ~Home() override;

    // Operations the screen's controls run.
    void translate();
    void copyOutput();
    // Reads the output aloud; while it is read, the Listen button shows that and a tap stops it.
    void speakOutput();
    void refresh();
    void record(int id);
    void resetKeys();
    // The ready dialog after a download has been verified.
    void celebrate();

    // State, for the program, tests and screenshots.
    bool busy() const;
    bool trusted() const { return m_trusted; }
    // The output is being read aloud (the Listen button shows its stop state).
    bool speaking() const;
    // The desktop side has answered the permission question at least once.
    bool trustedAnswered() const { return m_trustedAnswered; }
    std::optional<QString> output() const;
    QString outputLang() const;
    const KeyList& keys() const;
    int recording() const;
    ShortcutsPanel* shortcuts() const { return m_shortcuts; }
    QString messageText() const;
    int sideMargin() const;

    Header* header() const { return m_header; }
    NamesCard* namesCard() const { return m_names; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // A history entry put back: `input` in the input field and `output` as its translation.
    void putBack(const QString& input, const QString& output, const QString& outputLang);
    // Shows `text` as the output without translating (the program's development switch).
    void showDebugOutput(const QString& text);
    // Shows a message bar at the bottom of the window for a few seconds.
    void showMessage(const QString& text);
    // The session has no X11 display: the accessibility panel explains that the global shortcuts
    // need an X11 session instead of asking for a permission.
    void setNoX11Session(bool missing);
    bool noX11Session() const { return m_noX11; }

signals:
    void licencesRequested();
    void historyRequested();
    void supportRequested();
    // The model has just been downloaded and verified (the ready dialog is showing).
    void celebrated();
    // A translation started from this screen has ended and its output (or failure text) is shown.
    void translated(bool ok, int inputLength, int outputLength);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuild();
    void onModelState(PlamoModelState state);
    void rebuildThreads();

    AppState& m_state;
    HomeLinks m_links;

    bool m_trusted = false;
    bool m_noX11 = false;
    bool m_trustedAnswered = false;
    PlamoStatus m_lastStatus = PlamoStatus::checking;
    bool m_focusedOnce = false;

    QScrollArea* m_scroll;
    QWidget* m_column;
    QVBoxLayout* m_layout;
    Header* m_header;
    TranslationPanel* m_panel;
    QWidget* m_modelCard;  // wrapper with its top gap
    QWidget* m_modelCardInner;
    QWidget* m_axPanel;  // wrapper with its top gap
    QWidget* m_axPanelInner;
    Dim* m_desktop;
    ShortcutsPanel* m_shortcuts;
    NamesCard* m_names;
    QLabel* m_threadsTitle;
    QComboBox* m_threads;   // item 0: automatic; item n: n threads
    int m_autoThreads = 0;  // the automatic count, asked once
    QWidget* m_support;     // wrapper with its top gap
    QWidget* m_supportDivider;
    QLabel* m_footer;
    QLabel* m_message;
    QTimer* m_messageTimer;
};

}  // namespace quillara
