/*
 * Covers a window with a dimmed overlay that holds a card, and plays a short confetti shower above
 * it. celebrate() builds and shows a ReadyDialog; an event filter on the window then sends each
 * resize through layoutCard(), which places both the card and the confetti. Showing the Confetti
 * layer makes its bits and starts one animation, whose ticks store the elapsed seconds in m_t and
 * ask for a repaint. ConfettiPainter keeps no state: it computes every position from a bit's fixed
 * values and that time, so a frame does not depend on the frames before it.
 */
#include "app/readydialog.h"

#include "app/system.h"
#include "app/theme.h"
#include "app/widgets.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace quillara {

// The variable counts only when it is exactly "1" or "0"; with other values, or unset, the system
// is asked. If the system gives no answer, animations stay on.
bool systemReducedMotion() {
    const QByteArray forced = qgetenv("QUILLARA_REDUCED_MOTION");
    if (forced == "1") return true;
    if (forced == "0") return false;
    return system::animationsOff().value_or(false);
}

// Speeds are fractions of the layer's height per second, so bits can be made before the layer's
// size is known. The order of the draws matters for a seeded generator: moving one changes every
// value after it.
std::vector<Bit> ConfettiPainter::makeBits(QRandomGenerator& rng, int count) {
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * rng.generateDouble(); };
    std::vector<Bit> bits;
    bits.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        Bit b;
        b.left = i % 2 == 0;
        b.vx = uniform(0.25, 0.85);
        b.vy = uniform(0.8, 1.45);
        b.spin = uniform(-7, 7);
        b.phase = uniform(0, 2 * M_PI);
        b.size = uniform(6, 12);
        b.delay = uniform(0, 0.25);
        // bounded(6) gives 0 to 5, so kConfetti must hold at least six colours.
        b.color = QColor::fromRgb(theme::kConfetti[rng.bounded(6)]);
        bits.push_back(b);
    }
    return bits;
}

// At 2.9 s the result is 1 - 0.3 / 0.6 = 0.5. The clamp keeps later times at 0 instead of letting
// them go negative.
double ConfettiPainter::opacity(double t) {
    if (t < 2.6) return 1.0;
    return std::clamp(1.0 - (t - 2.6) / 0.6, 0.0, 1.0);
}

// A bit starts at the bottom corner of its side, rises, and falls back under the squared term.
// With vy = 1.1 it peaks at d = 1, where y is 0.45 h, and is back at the bottom edge at d = 2. The
// fastest bits return after about 2.64 s, so even with the longest delay they are down before the
// animation ends.
ConfettiPainter::Placement ConfettiPainter::place(const Bit& b, QSizeF area, double t) {
    Placement out;
    const double d = t - b.delay;
    if (d <= 0) return out;
    const double w = area.width(), h = area.height();
    // Sideways travel also scales with the height, which keeps the arc's shape in wide and narrow
    // windows. The factor (1 - d / 8) slows the bit; it would turn back only after d = 4, later
    // than the animation lasts.
    const double s = b.vx * h * d * (1 - d / 8);
    const double x = (b.left ? s : w - s) + 10 * std::sin(5 * d + b.phase);
    const double y = h + h * (-b.vy * d + 0.55 * d * d);
    out.visible = true;
    out.centre = {x, y};
    out.angle = b.spin * d + b.phase;
    // Runs from -1 to 1, so the piece seems to tumble: near 0 it is seen edge-on, and a negative
    // value mirrors a rectangle that looks the same either way.
    out.squash = std::cos(9 * d + b.phase);
    return out;
}

void ConfettiPainter::paint(QPainter& p, const std::vector<Bit>& bits, QSizeF area, double t) {
    const double alpha = opacity(t);
    if (alpha <= 0) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setOpacity(alpha);
    for (const Bit& b : bits) {
        const Placement at = place(b, area, t);
        if (!at.visible) continue;
        // Each bit needs its own save and restore, or its transform would add to the next one's.
        // Scaling comes after rotating so that the squash follows the piece's own axis, and the
        // rectangle is centred on the origin so that it turns about its middle.
        p.save();
        p.translate(at.centre);
        p.rotate(at.angle * 180.0 / M_PI);
        p.scale(1.0, at.squash);
        p.fillRect(QRectF(-b.size / 2, -0.3 * b.size, b.size, 0.6 * b.size), b.color);
        p.restore();
    }
}

Confetti::Confetti(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("confetti"));
    // The layer lies above the card, so clicks have to pass through it to reach the button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(ConfettiPainter::kDuration);
    // 3.2 units over 3200 ms with the default linear easing make the animated value equal to the
    // elapsed seconds.
    m_animation.setDuration(int(ConfettiPainter::kDuration * 1000));
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_t = v.toDouble();
        update();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        m_bits.clear();  // nothing more to draw
        m_bits.shrink_to_fit();
        update();
    });
}

// A widget gets a show event each time it is shown again; m_started keeps the shower from
// repeating.
void Confetti::showEvent(QShowEvent*) {
    if (m_started) return;
    m_started = true;
    QRandomGenerator rng = QRandomGenerator::securelySeeded();  // a different shower each time
    m_bits = ConfettiPainter::makeBits(rng);
    m_animation.start();
}

void Confetti::paintEvent(QPaintEvent*) {
    if (m_bits.empty()) return;
    QPainter p(this);
    ConfettiPainter::paint(p, m_bits, size(), m_t);
}

ReadyDialog::ReadyDialog(const T& t, const QString& key1, const QString& key2, bool trusted, bool animate,
                         std::function<void()> ask, QWidget* window)
    : QWidget(window) {
    setObjectName(QStringLiteral("readyDialog"));
    setAccessibleName(t.start());  // the backdrop's label
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("readyCard"));
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(28, 26, 28, 22);
    column->setSpacing(0);
    auto* emoji = new QLabel(QString::fromUtf8("🎉"), m_card);
    QFont emojiFont = theme::font(theme::kEmoji);
    emojiFont.setFamilies(
        {QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji"), emojiFont.family()});
    emoji->setFont(emojiFont);
    emoji->setAlignment(Qt::AlignCenter);
    column->addWidget(emoji);
    column->addSpacing(10);
    auto* title = new QLabel(t.doneTitle(), m_card);
    title->setObjectName(QStringLiteral("readyTitle"));
    title->setFont(theme::font(theme::kDialogTitle, 800));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::text())));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(10);
    m_body = trusted ? t.doneMac(key1, key2) : t.doneAx();
    auto* body = new Paragraph(m_card);
    body->setObjectName(QStringLiteral("readyBody"));
    body->setFont(theme::font(theme::kBody));
    body->setCentered(true);
    body->setPlainText(m_body);
    column->addWidget(body);
    column->addSpacing(20);
    m_button = new QPushButton(trusted ? t.start() : t.axAllow(), m_card);
    m_button->setObjectName(QStringLiteral("readyButton"));
    m_button->setCursor(Qt::PointingHandCursor);
    theme::mark(m_button, "filled");
    column->addWidget(m_button);
    // The dialog closes before `ask` runs. Delete-on-close defers the deletion to the event loop,
    // so the captured values are still there after close().
    connect(m_button, &QPushButton::clicked, this, [this, trusted, ask] {
        close();
        if (!trusted && ask) ask();
    });

    if (animate) {
        m_confetti = new Confetti(this);
        m_confetti->raise();
    }
    window->installEventFilter(this);
    setGeometry(window->rect());
    // Comes last because it needs the overlay's size, the filled card and, if there is one, the
    // confetti layer.
    layoutCard();
}

// Without a window there is nothing to cover and the result is null. Otherwise the returned
// pointer must not be used once the dialog has closed.
ReadyDialog* ReadyDialog::celebrate(QWidget* window, const T& t, const QString& key1, const QString& key2,
                                    bool trusted, std::function<void()> ask) {
    if (!window) return nullptr;
    auto* dialog = new ReadyDialog(t, key1, key2, trusted, !systemReducedMotion(), std::move(ask), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->m_button->setFocus();
    return dialog;
}

void ReadyDialog::layoutCard() {
    // Leaves 24 pixels on each side until the card reaches its full width: a window 1000 wide
    // gives 380, one 400 wide gives 352, and one under 48 gives 0.
    const int width = std::min(380, std::max(0, this->width() - 48));
    m_card->setFixedWidth(width);
    // The wrapped texts grow taller as the card narrows, so the height is derived from the width;
    // the size hint serves when the layout reports no such height.
    const int height = m_card->layout()->heightForWidth(width) > 0 ? m_card->layout()->heightForWidth(width)
                                                                   : m_card->sizeHint().height();
    m_card->setFixedHeight(height);
    m_card->move((this->width() - width) / 2, (this->height() - height) / 2);
    if (m_confetti) m_confetti->setGeometry(rect());
}

bool ReadyDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutCard();
    }
    // The event is passed on, not consumed, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void ReadyDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 138));  // the dimmed backdrop
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(m_card->geometry(), theme::kDialogRadius, theme::kDialogRadius);
}

// Returning early leaves the Escape event accepted, so it does not travel on to the window either.
void ReadyDialog::keyPressEvent(QKeyEvent* e) {
    // The dialog stays until its button is pressed: Escape does not close it.
    if (e->key() == Qt::Key_Escape) return;
    QWidget::keyPressEvent(e);
}

}  // namespace quillara
