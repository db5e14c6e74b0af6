// The top of the home screen: the title with the licence button, the status line and the language
// row with the two pickers and the swap button.
#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace quillara {

class AppState;
class T;

// The only way the screens change the language pair: sets one side to `code`, and when the other
// side holds `code` already it takes this side's old code (so the two sides never match).
void pickLang(AppState& state, bool isMine, QString code);
// The picker's menu text for `code`: its name in the UI language, " · " and its native name when
// they differ, and "  ⚠" for a weak language.
QString langMenuText(const T& t, const QString& code);

// One language picker: label, language name and a drop-down arrow; a click opens the menu.
class LangPick : public QPushButton {
    Q_OBJECT

public:
    LangPick(AppState& state, bool isMine, QWidget* parent = nullptr);
    // Shows `code` with the texts `t`.
    void setLang(const T& t, const QString& code);
    bool isMine() const { return m_isMine; }
    // The open menu, while one is shown (for tests and screenshots).
    QMenu* openMenu() const { return m_menu; }

signals:
    void menuShown(QMenu* menu);

protected:
    void paintEvent(QPaintEvent*) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void open();

    AppState& m_state;
    bool m_isMine;
    QString m_label, m_name, m_code;
    QMenu* m_menu = nullptr;
};

class Header : public QWidget {
    Q_OBJECT

public:
    explicit Header(AppState& state, QWidget* parent = nullptr);
    // Rebuilds every text and colour from the current languages and states.
    void rebuild(const T& t, bool modelReady, bool trusted);

    LangPick* minePicker() const { return m_mine; }
    LangPick* partnerPicker() const { return m_partner; }
    QToolButton* swapButton() const { return m_swap; }
    QToolButton* licenceButton() const { return m_licence; }
    QToolButton* historyButton() const { return m_history; }
    QString statusText() const;

signals:
    void licencesRequested();
    void historyRequested();

private:
    AppState& m_state;
    QWidget* m_title;
    QToolButton* m_licence;
    QToolButton* m_history;
    QWidget* m_dot;
    QLabel* m_status;
    LangPick* m_mine;
    LangPick* m_partner;
    QToolButton* m_swap;
};

}  // namespace quillara
