/*
 * Builds the small shared pieces from Qt widgets: a spacing wrapper, a rich-text label, a text
 * measurer and two animated indicators. The label keeps its plain text, colour and centring as
 * state and regenerates its HTML when a setter changes one. The indicators advance a counter on a
 * 16 ms timer and paint purely from it; show and hide events start and stop that timer, so a
 * hidden one causes no wake-ups.
 */
#include "app/widgets.h"

#include "app/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

namespace quillara {

QWidget* gapped(QWidget* item, int gap, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, gap, 0, 0);
    l->setSpacing(0);
    l->addWidget(item);
    return w;
}

Paragraph::Paragraph(QWidget* parent, double lineHeight)
    : QLabel(parent), m_lineHeight(lineHeight), m_color(theme::secondary()) {
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void Paragraph::setPlainText(const QString& text) {
    m_text = text;
    // The label's own text is markup, so assistive technology is given the plain text instead.
    setAccessibleName(text);
    render();
}

void Paragraph::setColor(const QColor& color) {
    m_color = color;
    render();
}

void Paragraph::setCentered(bool centered) {
    m_centered = centered;
    setAlignment(centered ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    render();
}

void Paragraph::render() {
    // Escaping comes before the line breaks are inserted; the other way round, the <br> tags would
    // be escaped and shown as text.
    const QString body = m_text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
    setText(QStringLiteral("<div style=\"line-height:%1%; color:%2;\"%3>%4</div>")
                .arg(int(m_lineHeight * 100))
                .arg(m_color.name(), m_centered ? QStringLiteral(" align=\"center\"") : QString(), body));
}

int textLinesHeight(QPlainTextEdit& edit, int minLines, int maxLines) {
    QAbstractTextDocumentLayout* layout = edit.document()->documentLayout();
    int lines = 0;
    qreal height = 0;
    for (QTextBlock b = edit.document()->firstBlock(); b.isValid() && lines < maxLines; b = b.next()) {
        layout->blockBoundingRect(b);  // lays the paragraph out when it is not yet
        const QTextLayout* text = b.layout();
        for (int i = 0; i < text->lineCount() && lines < maxLines; ++i, ++lines)
            height += text->lineAt(i).height() + std::max<qreal>(0, text->lineAt(i).leading());
    }
    // Missing lines count at the field font's spacing: one laid-out line of 20 with minLines 3 and
    // a spacing of 16 gives 20 + 2 * 16 = 52.
    if (lines < minLines) height += (minLines - lines) * QFontMetrics(edit.font()).lineSpacing();
    return int(std::ceil(height));
}

LinearProgress::LinearProgress(QWidget* parent, int height) : QWidget(parent) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % 120;
        update();
    });
}

void LinearProgress::setValue(double value) {
    m_value = std::clamp(value, 0.0, 1.0);
    update();
}

void LinearProgress::setIndeterminate(bool on) {
    m_indeterminate = on;
    // While hidden only the flag is kept; showEvent starts the timer later.
    if (on && isVisible()) m_timer.start();
    if (!on) m_timer.stop();
    update();
}

QSize LinearProgress::sizeHint() const {
    return {200, height()};
}

void LinearProgress::showEvent(QShowEvent*) {
    if (m_indeterminate) m_timer.start();
}

void LinearProgress::hideEvent(QHideEvent*) {
    m_timer.stop();
}

void LinearProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const double radius = r.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(theme::line());
    p.drawRoundedRect(r, radius, radius);
    p.setBrush(theme::primary());
    if (m_indeterminate) {
        // A segment a third of the width running from left to right and back in from the left.
        const double w = r.width() / 3;
        // At width 300, w is 100: phase 0 puts x at -100, just outside the left edge, phase 60 at
        // 100, and phase 119 at about 298, so the wrap to 0 is barely seen.
        const double x = (r.width() + w) * (m_phase / 120.0) - w;
        QPainterPath clip;
        clip.addRoundedRect(r, radius, radius);
        p.setClipPath(clip);
        p.drawRoundedRect(QRectF(x, 0, w, r.height()), radius, radius);
    } else if (m_value > 0) {
        // Never narrower than the bar is high, so a tiny value still shows round ends: 1% of 200
        // is 2, drawn as 6 in a bar 6 high.
        p.drawRoundedRect(QRectF(0, 0, std::max(r.height(), r.width() * m_value), r.height()), radius,
                          radius);
    }
}

BusySpinner::BusySpinner(QWidget* parent, QColor color) : QWidget(parent), m_color(std::move(color)) {
    setFixedSize(18, 18);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void BusySpinner::showEvent(QShowEvent*) {
    m_timer.start();
}
void BusySpinner::hideEvent(QHideEvent*) {
    m_timer.stop();
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // turns the three-quarter arc clockwise.
    p.drawArc(QRectF(2, 2, 14, 14), -m_angle * 16, 270 * 16);
}

}  // namespace quillara
