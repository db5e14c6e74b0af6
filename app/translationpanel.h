// The home screen's translation panel: the "type here" title, the input field, the Translate
// button with its spinner, the note for weakly supported languages, the output box and the Listen
// and Copy buttons under it. It runs the translations typed in the window (through the bridge)
// and reads the output aloud (through the speech client of the home screen's links). Everything runs on the
// UI thread.
#pragma once

#include <QString>

#include <optional>

#include "app/home.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace quillara {

class AppState;

class TranslationPanel : public Dim {
    Q_OBJECT

public:
    // `links.speech` reads the output aloud (none: Listen does nothing); the panel keeps a copy.
    TranslationPanel(AppState& state, HomeLinks links, QWidget* parent = nullptr);
    ~TranslationPanel() override;

    // Translates the input (trimmed; nothing happens while busy or when it is empty).
    void translate();
    void copyOutput();
    // Reads the output aloud; while it is read, the Listen button shows that and a tap stops it.
    void speakOutput();
    // A history entry put back: `input` in the field and `output` as its translation.
    void putBack(const QString& input, const QString& output, const QString& outputLang);
    // Shows `text` as the output without translating.
    void showDebugOutput(const QString& text);
    // Texts in the UI language and the Translate button's state, from the app state.
    void rebuild();
    void focusInput();

    bool busy() const { return m_busy; }
    bool speaking() const { return m_speaking; }
    std::optional<QString> output() const { return m_output; }
    QString outputLang() const { return m_outputLang; }

signals:
    // A translation started here has ended and its output (or failure text) is shown.
    void translated(bool ok, int inputLength, int outputLength);
    // A short notice for the window's message bar ("Copied", no voice for the language).
    void message(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildOutput();
    void setBusy(bool busy);
    void setSpeaking(bool speaking);
    void fitInput();
    // The input no longer holds the text being translated: that translation is stopped.
    void onInputChanged();

    AppState& m_state;
    HomeLinks m_links;

    std::optional<QString> m_output;
    QString m_outputLang = QStringLiteral("ja");
    bool m_busy = false;
    QString m_running;        // the text being translated while busy
    quint64 m_requestId = 0;  // the latest translation's number; replies of older ones are dropped
    bool m_speaking = false;
    QTimer* m_speechPoll;

    QLabel* m_typeTitle;
    QPlainTextEdit* m_input;
    QPushButton* m_translate;
    QWidget* m_spinner;
    QLabel* m_weakNote;
    QWidget* m_outputBox;
    QLabel* m_outputLabel;
    QWidget* m_actions;
    QToolButton* m_listen;
    QToolButton* m_copy;
};

}  // namespace quillara
