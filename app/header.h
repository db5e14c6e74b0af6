// The top of the home screen: the title with the licence button, the status line and the language
// row with the two pickers and the swap button.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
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

// Whether the language `code` matches what the user typed into the menu's search field: its name
// in the UI language, its own (native) name, its English name or its code contains the typed text,
// ignoring case; an empty text matches every language.
bool langMatches(const T& t, const QString& code, const QString& typed);

// The picker's menu: a search field over the list of languages (table order, the current one
// marked). Typing filters the list; Up and Down move in it, Enter takes the highlighted language,
// Esc or a click elsewhere closes it. A weak language's item explains its "⚠" in a tooltip. It
// opens below its picker (above only when the screen has no room below).
class LangMenu : public QFrame {
    Q_OBJECT

public:
    LangMenu(const T& t, const QString& current, QWidget* parent);
    // Shows the menu below `anchor`, as wide as it at least, with the search field focused.
    void popup(QWidget* anchor);
    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    // The codes of the items the filter leaves, in order.
    QStringList shownCodes() const;
    // Takes the item of `code` (as a click on it does).
    void choose(const QString& code);

signals:
    void picked(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter(const QString& typed);

    QString m_uiLang;
    QLineEdit* m_search;
    QListWidget* m_list;
    QLabel* m_noMatch;
    QString m_current;
};

// One language picker: label, language name and a drop-down arrow; a click opens the menu.
class LangPick : public QPushButton {
    Q_OBJECT

public:
    LangPick(AppState& state, bool isMine, QWidget* parent = nullptr);
    // Shows `code` with the texts `t`.
    void setLang(const T& t, const QString& code);
    bool isMine() const { return m_isMine; }
    // The open menu, while one is shown (for tests and screenshots).
    LangMenu* openMenu() const { return m_menu; }

signals:
    void menuShown(quillara::LangMenu* menu);

protected:
    void paintEvent(QPaintEvent*) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void open();

    AppState& m_state;
    bool m_isMine;
    QString m_label, m_name, m_code;
    QPointer<LangMenu> m_menu;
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
    QString statusText() const;

signals:
    void licencesRequested();

private:
    AppState& m_state;
    QWidget* m_title;
    QToolButton* m_licence;
    QWidget* m_dot;
    QLabel* m_status;
    LangPick* m_mine;
    LangPick* m_partner;
    QToolButton* m_swap;
};

}  // namespace quillara
