// The History page of the main window: the kept translations newest first, grouped by day, with
// a search over both sides as the user types, and for the chosen entry copy (either side), put
// back into the translator, star and delete; the "Keep history" switch, an export to CSV or JSON
// and "Clear history" behind a confirmation.
//
// Keyboard: the arrows move through the entries (day headings are skipped), Enter puts the entry
// back, Delete deletes it, Ctrl+F focuses the search field, Down in the search field goes to the
// list.
#pragma once

#include <QIcon>
#include <QWidget>

#include "app/historystore.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

namespace quillara {

class AppState;
class History;
class T;

class HistoryView : public QWidget {
    Q_OBJECT

public:
    // Entries read at a time; scrolling to the end reads the next page.
    static constexpr std::size_t kPage = 200;

    HistoryView(AppState& state, QWidget* parent = nullptr);

    // Re-reads the entries for the current search and rebuilds every text in the UI language.
    void reload();
    // Actions on the current entry; each does nothing without one.
    void putBack();
    void copySource();
    void copyTranslation();
    void toggleStar();
    void deleteCurrent();
    // Asks, then deletes every entry.
    void clearAll();
    // The switch: turning it off asks whether to delete what is kept.
    void setKeep(bool keep);
    // Writes the whole history to `file` (CSV, or JSON when the name ends in .json); false on failure.
    bool exportTo(const QString& file);

    // For the program, tests and screenshots.
    QLineEdit* searchField() const { return m_search; }
    QTreeWidget* list() const { return m_list; }
    QCheckBox* keepSwitch() const { return m_keep; }
    // The text shown in place of the list when it is empty; empty when entries show.
    QString emptyText() const;
    // The entry the list's cursor is on.
    std::optional<HistoryEntry> current() const;
    int shownEntries() const;

signals:
    void backRequested();
    // Put back into the translator: the original as input and the translation as output.
    void putBackRequested(const QString& input, const QString& output, const QString& outputLang);
    // A short message for the window's message bar.
    void message(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retext();
    void fill(const std::vector<HistoryEntry>& entries, bool append);
    void loadMore();
    void updateActions();
    void chooseExport();
    void addDayHeading(std::int64_t timeMs);

    AppState& m_state;
    History& m_history;
    QToolButton* m_back;
    QLabel* m_title;
    QLineEdit* m_search;
    QPushButton* m_export;
    QPushButton* m_clear;
    QCheckBox* m_keep;
    QLabel* m_keepNote;
    QLabel* m_notice;
    QStackedWidget* m_stack;
    QTreeWidget* m_list;
    QLabel* m_empty;
    QWidget* m_actions;
    QPushButton* m_copySource;
    QPushButton* m_copyTranslation;
    QPushButton* m_putBack;
    QPushButton* m_star;
    QPushButton* m_delete;
    QIcon m_starOn, m_starOff;  // drawn once, shared by every entry
    std::size_t m_loaded = 0;
    bool m_more = false;
    QString m_lastDay;
};

}  // namespace quillara
