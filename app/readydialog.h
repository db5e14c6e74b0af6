// The dialog that greets the user once the model has been downloaded and verified, with its
// confetti. It is an overlay inside the main window: a dimmed backdrop that takes all input, a
// white card in its centre, and the confetti layer above the card, which takes none.
#pragma once

#include "app/uitexts.h"

#include <QColor>
#include <QPointF>
#include <QRandomGenerator>
#include <QSizeF>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;
class QPushButton;

namespace quillara {

// Whether the system asks programs to turn animations off (the desktop's "reduce animation"
// setting; QUILLARA_REDUCED_MOTION=1 or 0 overrides it).
bool systemReducedMotion();

// One confetti piece; everything is fixed when the piece is made.
struct Bit {
    bool left = true;  // starts from the left edge (else the right one)
    double vx = 0, vy = 0, spin = 0, phase = 0, size = 0, delay = 0;
    QColor color;
};

// Where the pieces are at a time t (seconds since the start) and how they are drawn.
class ConfettiPainter {
public:
    static constexpr double kDuration = 3.2;
    static constexpr int kPieces = 160;

    // `kPieces` pieces from `rng`; even ones start at the left edge, odd ones at the right.
    static std::vector<Bit> makeBits(QRandomGenerator& rng, int count = kPieces);
    // Opacity of the whole layer: 1 until 2.6 s, then down to 0 at 3.2 s.
    static double opacity(double t);

    struct Placement {
        bool visible = false;  // false until the piece's delay has passed
        QPointF centre;
        double angle = 0;   // radians
        double squash = 1;  // vertical factor
    };
    static Placement place(const Bit& bit, QSizeF area, double t);

    // Draws every visible piece at time `t` over `area`.
    static void paint(QPainter& p, const std::vector<Bit>& bits, QSizeF area, double t);
};

// The confetti layer: one 3.2-second animation that starts when the layer is first shown; only
// its ticks repaint. Transparent for input.
class Confetti : public QWidget {
public:
    explicit Confetti(QWidget* parent = nullptr);
    bool running() const { return m_animation.state() == QAbstractAnimation::Running; }
    const std::vector<Bit>& bits() const { return m_bits; }

protected:
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QVariantAnimation m_animation;
    std::vector<Bit> m_bits;
    double m_t = 0;
    bool m_started = false;
};

class ReadyDialog : public QWidget {
public:
    // Over `window` (which it covers and follows when resized). `trusted` false shows the
    // permission variant, whose button also runs `ask`. `animate` false shows no confetti.
    ReadyDialog(const T& t, const QString& key1, const QString& key2, bool trusted, bool animate,
                std::function<void()> ask, QWidget* window);

    // Shows the dialog over `window` with the system's animation setting; it deletes itself
    // when closed.
    static ReadyDialog* celebrate(QWidget* window, const T& t, const QString& key1, const QString& key2,
                                  bool trusted, std::function<void()> ask);

    QPushButton* button() const { return m_button; }
    Confetti* confetti() const { return m_confetti; }
    QWidget* card() const { return m_card; }
    QString body() const { return m_body; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool) override { return true; }  // focus stays in the dialog

private:
    void layoutCard();

    QWidget* m_card;
    QPushButton* m_button;
    Confetti* m_confetti = nullptr;
    QString m_body;
};

}  // namespace quillara
