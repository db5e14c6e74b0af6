// The names card of the home screen: heading with the add button, the explanation, and one
// removable chip per name with the spellings derived for it; the add dialog with two fields.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace quillara {

class AppState;
class T;
struct NamePair;

// Lays its items out left to right, wrapping onto as many rows as needed.
class FlowLayout : public QLayout {
public:
    FlowLayout(QWidget* parent, int hSpacing, int vSpacing);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int doLayout(const QRect& rect, bool apply) const;
    std::vector<QLayoutItem*> m_items;
    int m_h, m_v;
};

// The chip label's text as rich text: the name in bold, then three spaces and the first two
// derived spellings in the secondary colour, with " …" when there are more.
QString chipText(const NamePair& pair);

class NameDialog : public QDialog {
    Q_OBJECT

public:
    NameDialog(const T& t, QWidget* parent);
    QString name() const;
    QString other() const;
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* otherField() const { return m_other; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QLineEdit* m_name;
    QLineEdit* m_other;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

// A long list shows its first chips at once and the rest in batches while the user scrolls
// towards the end of the card, so a list of thousands of names neither delays the window nor
// fills the memory with widgets nobody looks at.
class NamesCard : public QFrame {
    Q_OBJECT

public:
    // Chips made at once, and added each time the end of the chips comes into view.
    static constexpr int kChipBatch = 60;

    explicit NamesCard(AppState& state, QWidget* parent = nullptr);
    void rebuild(const T& t);
    QPushButton* addButton() const { return m_add; }
    // The chips' remove buttons, in list order (of the chips made so far).
    QList<QPushButton*> removeButtons() const;
    QStringList chipTexts() const;
    // How many chips have been made (the first names of the list).
    int chipCount() const;
    // The open add dialog, while one is shown.
    NameDialog* dialog() const { return m_dialog; }

signals:
    // A short message for the bottom of the window.
    void notice(const QString& text);
    void dialogShown(quillara::NameDialog* dialog);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void openDialog();
    void rebuildChips();
    // Makes chips for the list's next `count` names.
    void addChips(int count);
    // Makes the next batch when the end of the chips is (nearly) in view of the scroll area.
    void loadMoreIfInView();

    AppState& m_state;
    QString m_lang;
    QLabel* m_title;
    QPushButton* m_add;
    QLabel* m_body;
    QWidget* m_chips;
    FlowLayout* m_flow;
    NameDialog* m_dialog = nullptr;
    QPointer<QScrollArea> m_scroll;  // the scroll area the card sits in, once it is shown
};

}  // namespace quillara
