// Small pieces the screens share: a wrapped paragraph with a line height, a thin progress bar
// (filled or running), the 18 x 18 busy spinner of filled buttons, and a gap above an item.
#pragma once

#include <QColor>
#include <QLabel>
#include <QTimer>
#include <QWidget>

class QPlainTextEdit;

namespace quillara {

// A word-wrapped text block drawn with `lineHeight` (1.5: one and a half times the font's height).
// `plainText` is the text as given; the label itself holds it as rich text.
class Paragraph : public QLabel {
public:
    explicit Paragraph(QWidget* parent = nullptr, double lineHeight = 1.5);
    void setPlainText(const QString& text);
    QString plainText() const { return m_text; }
    void setColor(const QColor& color);
    void setCentered(bool centered);

private:
    void render();
    QString m_text;
    double m_lineHeight;
    QColor m_color;
    bool m_centered = false;
};

// The height of the first `maxLines` laid-out lines of `edit`'s text, at least `minLines` lines of
// its font: the height a field needs to show its text without scrolling, up to `maxLines`. Lines
// are measured as laid out (text in a fallback font, such as Hangul or kana, has taller lines than
// the field's own font), and paragraphs the field has not laid out yet (after a paste of several)
// are laid out first.
int textLinesHeight(QPlainTextEdit& edit, int minLines, int maxLines);

// A wrapper that shows `item` with `gap` logical pixels of space above it; hiding the wrapper hides
// both. The wrapper is a child of `parent` and owns `item`.
QWidget* gapped(QWidget* item, int gap, QWidget* parent);

// A thin rounded bar: filled to `value` (0 to 1), or, when indeterminate, a running segment.
class LinearProgress : public QWidget {
public:
    explicit LinearProgress(QWidget* parent = nullptr, int height = 6);
    void setValue(double value);
    double value() const { return m_value; }
    void setIndeterminate(bool on);
    bool indeterminate() const { return m_indeterminate; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    double m_value = 0;
    bool m_indeterminate = false;
    int m_phase = 0;
    QTimer m_timer;
};

// An 18 x 18 turning arc in `color`, shown in place of a busy button's label.
class BusySpinner : public QWidget {
public:
    explicit BusySpinner(QWidget* parent = nullptr, QColor color = Qt::white);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QColor m_color;
    QTimer m_timer;
    int m_angle = 0;
};

}  // namespace quillara
