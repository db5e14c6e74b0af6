// The desktop shortcuts panel's pieces: `KeyRow`, one shortcut with its key caps (or the box that
// asks for a new combination while it is recorded), title, Change/Cancel button and explanation;
// and `AxPanel`, the warning panel that asks for the accessibility permission.
#pragma once

#include "app/uitexts.h"

#include <QAbstractButton>
#include <QFrame>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;

namespace quillara {

class Paragraph;

// The clickable keys area of a row: one key cap per key name, or the "press a new shortcut" box.
class KeyCaps : public QAbstractButton {
public:
    explicit KeyCaps(QWidget* parent = nullptr);
    void set(const QStringList& keys, bool recording, const QString& pressText);
    const QStringList& keys() const { return m_keys; }
    bool recording() const { return m_recording; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The width the area needs for `keys`, or for the press box with `pressText` when recording.
    static int needed(const QStringList& keys, bool recording, const QString& pressText);
    // Reserves at least `width`, so that the rows' texts line up and do not move while recording.
    void setAreaWidth(int width);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_areaWidth = 0;
    QStringList m_keys;
    bool m_recording = false;
    QString m_press;
};

class KeyRow : public QWidget {
public:
    // `action` runs when the keys area or the button is pressed (the row's `record`).
    explicit KeyRow(std::function<void()> action, QWidget* parent = nullptr);

    void rebuild(const T& t, const QStringList& keys, const QString& title, const QString& explanation,
                 bool recording);

    KeyCaps* caps() const { return m_caps; }
    QPushButton* button() const { return m_button; }
    QString explanation() const;

private:
    KeyCaps* m_caps;
    QLabel* m_title;
    QPushButton* m_button;
    Paragraph* m_body;
};

class AxPanel : public QFrame {
public:
    // `ask` runs when the Allow button is pressed.
    explicit AxPanel(std::function<void()> ask, QWidget* parent = nullptr);
    // `noX11`: the session has no X11 display, so the global shortcuts cannot work at all; the
    // panel then explains that instead of asking for a permission.
    void rebuild(const T& t, bool noX11 = false);
    QPushButton* button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* m_title;
    Paragraph* m_body;
    QPushButton* m_button;
};

}  // namespace quillara
