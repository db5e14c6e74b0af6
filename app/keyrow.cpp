/*
 * Builds the widgets for viewing and changing a shortcut, and the warning panel beside them. The
 * constructors only lay out controls and wire clicks to a callback; texts stay empty until
 * `rebuild` is called, and it must be called again when the language or the state changes. A row
 * doesn't decide whether it is recording: a click runs the callback, and the owner passes the new
 * state back through `rebuild`. The key caps are painted by hand, with one width formula shared
 * between measuring and painting.
 */
#include "app/keyrow.h"

#include "app/theme.h"
#include "app/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillara {

namespace {
constexpr int kCapHeight = 38;
constexpr int kCapPad = 8;
constexpr int kCapGap = 5;
constexpr int kCapEdge = 3;  // the solid edge below a cap
// Padding at each side of the text in the press box.
constexpr int kBoxPad = 14;

QFont capFont() {
    return theme::font(theme::kOutput, 600);
}
QFont pressFont() {
    return theme::font(theme::kSmall, 600);
}
}  // namespace

KeyCaps::KeyCaps(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("keyCaps"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Fixed in both directions, so the layout gives the caps exactly their size hint and the texts
    // beside them take the remaining width.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyCaps::set(const QStringList& keys, bool recording, const QString& pressText) {
    m_keys = keys;
    m_recording = recording;
    m_press = pressText;
    // The caps are painted, not made of labels, so a screen reader learns the combination only
    // from this name.
    setAccessibleName(recording ? pressText : keys.join(QLatin1Char('+')));
    // The hint depends on the keys and the mode, so the layout must ask for it again; `update` is
    // still needed for a change that leaves the size alone.
    updateGeometry();
    update();
}

int KeyCaps::needed(const QStringList& keys, bool recording, const QString& pressText) {
    if (recording) return QFontMetrics(pressFont()).horizontalAdvance(pressText) + 2 * kBoxPad;
    const QFontMetrics fm(capFont());
    int w = 0;
    // A cap is at least as wide as it is high. With texts 30 and 10 pixels wide the caps are 46
    // and 38, and with the gap between them the result is 89.
    for (const QString& k : keys) w += std::max(kCapHeight, fm.horizontalAdvance(k) + 2 * kCapPad) + kCapGap;
    // The loop adds a gap after each cap, so the last one is taken off; an empty list still gives
    // the width of one cap.
    return std::max(kCapHeight, w - kCapGap);
}

void KeyCaps::setAreaWidth(int width) {
    m_areaWidth = width;
    updateGeometry();
}

QSize KeyCaps::sizeHint() const {
    // The reserved width is only a minimum: a longer combination widens the area instead of being
    // cut off. The height includes the edge below the caps.
    return {std::max(m_areaWidth, needed(m_keys, m_recording, m_press)), kCapHeight + kCapEdge};
}

void KeyCaps::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_recording) {
        QColor fill = theme::line();
        fill.setAlphaF(0.5);
        // The box takes the width its text needs, not the widget's, so reserved space to its right
        // stays blank. The inset is half the pen width, which keeps the whole stroke inside.
        const QRectF box =
            QRectF(0, 0, needed(m_keys, true, m_press), kCapHeight).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(QPen(theme::primary(), 1.5));
        p.setBrush(fill);
        p.drawRoundedRect(box, theme::kKeyRadius, theme::kKeyRadius);
        p.setFont(pressFont());
        p.setPen(theme::primary());
        p.drawText(box, Qt::AlignCenter, m_press);
        return;
    }
    const QFontMetrics fm(capFont());
    p.setFont(capFont());
    double x = 0;
    for (const QString& k : m_keys) {
        // Must stay the same formula as in `needed`, or the caps would no longer fit the size the
        // layout gave them.
        const double w = std::max(kCapHeight, fm.horizontalAdvance(k) + 2 * kCapPad);
        const QRectF cap(x + 0.5, 0.5, w - 1, kCapHeight - 1);
        // The edge: the cap's shape again, 3 pixels lower, solid.
        p.setPen(Qt::NoPen);
        // Painted before the cap, which then covers all but the lowest strip of it.
        p.setBrush(theme::outline());
        p.drawRoundedRect(cap.translated(0, kCapEdge), theme::kKeyRadius, theme::kKeyRadius);
        p.setPen(QPen(theme::outline(), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(cap, theme::kKeyRadius, theme::kKeyRadius);
        p.setPen(theme::text());
        p.drawText(cap, Qt::AlignCenter, k);
        x += w + kCapGap;
    }
    if (hasFocus()) {
        p.setPen(QPen(theme::primary(), 1.5, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // `x` already stands one gap past the last cap, so the gap is taken off to end the focus
        // ring at that cap's right edge.
        p.drawRoundedRect(QRectF(0, 0, x - kCapGap, height()).adjusted(1, 1, -1, -1), theme::kKeyRadius,
                          theme::kKeyRadius);
    }
}

KeyRow::KeyRow(std::function<void()> action, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    m_caps = new KeyCaps(this);
    row->addWidget(m_caps, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("keyTitle"));
    m_title->setWordWrap(true);
    theme::mark(m_title, "heading");
    line->addWidget(m_title, 1);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("keyButton"));
    m_button->setCursor(Qt::PointingHandCursor);
    theme::mark(m_button, "outlined");
    line->addWidget(m_button, 0, Qt::AlignTop);
    column->addLayout(line);
    m_body = new Paragraph(this);
    m_body->setObjectName(QStringLiteral("keyBody"));
    m_body->setFont(theme::font(theme::kBody));
    column->addWidget(m_body);
    row->addLayout(column, 1);

    // Caps and button run the same action, so a click on either while recording reaches the owner
    // as well. `action` must not be empty, as it is called unchecked.
    connect(m_caps, &QAbstractButton::clicked, this, [action] { action(); });
    connect(m_button, &QPushButton::clicked, this, [action] { action(); });
}

void KeyRow::rebuild(const T& t, const QStringList& keys, const QString& title, const QString& explanation,
                     bool recording) {
    m_caps->set(keys, recording, t.keysPress());
    m_caps->setToolTip(t.keysChange());
    m_title->setText(title);
    m_button->setText(recording ? t.cancel() : t.keysChange());
    // The body shows the rule for valid combinations while recording, so `explanation` then
    // returns that rule.
    m_body->setPlainText(recording ? t.keysRule() : explanation);
}

QString KeyRow::explanation() const {
    return m_body->plainText();
}

AxPanel::AxPanel(std::function<void()> ask, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("axPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setWordWrap(true);
    m_title->setFont(theme::font(theme::kSection, 700));
    m_title->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::warning())));
    column->addWidget(m_title);
    column->addSpacing(6);
    m_body = new Paragraph(this);
    m_body->setColor(theme::warning());
    m_body->setFont(theme::font(theme::kBody));
    column->addWidget(m_body);
    column->addSpacing(10);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("axAllow"));
    m_button->setCursor(Qt::PointingHandCursor);
    theme::mark(m_button, "warning");
    column->addWidget(m_button, 0, Qt::AlignLeft);
    connect(m_button, &QPushButton::clicked, this, [ask] {
        // Unlike a row's action, `ask` may be empty; the button then does nothing.
        if (ask) ask();
    });
}

void AxPanel::rebuild(const T& t, bool noX11) {
    m_title->setText(noX11 ? t.axX11Title() : t.axTitle());
    m_body->setPlainText(noX11 ? t.axX11Need() : t.axNeed());
    m_button->setText(t.axAllow());
    m_button->setVisible(!noX11);  // nothing to allow: the session itself lacks X11
}

// Replaces QFrame's own painting, so no frame is drawn; the labels and the button paint themselves
// on top.
void AxPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::warningBg());
    p.drawRoundedRect(rect(), theme::kPanelRadius, theme::kPanelRadius);
}

}  // namespace quillara
