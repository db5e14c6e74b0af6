#include "app/modelcard.h"

#include "app/appstate.h"
#include "app/theme.h"
#include "app/widgets.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>

namespace quillara {

QString modelSizeText(qint64 bytes) { return QString::number(double(bytes) / 1e9, 'f', 1) + QStringLiteral("GB"); }

QString modelAmountText(double progress, qint64 bytes) {
    return QString::number(std::clamp(progress, 0.0, 1.0) * double(bytes) / 1e9, 'f', 1) + QStringLiteral(" / ") +
           modelSizeText(bytes);
}

int modelPercent(double progress) {
    // The tiny allowance keeps binary fractions such as 0.29 * 100 = 28.999... at 29.
    return int(std::floor(std::clamp(progress, 0.0, 1.0) * 100.0 + 1e-9));
}

ModelCard::ModelCard(ModelStatus& model, QWidget* parent, const QString& uiLang)
    : QWidget(parent), m_model(model), m_t(uiLang) {
    setObjectName(QStringLiteral("modelCard"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(20, 20, 20, 20);
    m_layout->setSpacing(0);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("modelTitle"));
    m_title->setWordWrap(true);
    theme::mark(m_title, "heading");
    m_layout->addWidget(m_title);

    m_barGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->addSpacerItem(m_barGap);
    m_bar = new LinearProgress(this, 6);
    m_bar->setObjectName(QStringLiteral("modelBar"));
    m_layout->addWidget(m_bar);

    m_amountGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->addSpacerItem(m_amountGap);
    m_amount = new QLabel(this);
    m_amount->setObjectName(QStringLiteral("modelAmount"));
    m_amount->setFont(theme::font(theme::kCaption));
    m_amount->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::secondary())));
    m_layout->addWidget(m_amount);

    m_bodyGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->addSpacerItem(m_bodyGap);
    m_body = new Paragraph(this);
    m_body->setObjectName(QStringLiteral("modelBody"));
    m_body->setFont(theme::font(theme::kBody));
    m_layout->addWidget(m_body);

    m_buttonGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->addSpacerItem(m_buttonGap);
    m_download = new QPushButton(this);
    m_download->setObjectName(QStringLiteral("modelDownload"));
    m_download->setCursor(Qt::PointingHandCursor);
    theme::mark(m_download, "filled");
    m_layout->addWidget(m_download, 0, Qt::AlignLeft);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("modelCancel"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    theme::mark(m_cancel, "text");
    m_layout->addWidget(m_cancel, 0, Qt::AlignLeft);

    connect(m_download, &QPushButton::clicked, this, [this] { m_model.download(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model.cancel(); });
    connect(&m_model, &ModelStatus::changed, this, [this] { rebuild(); });
    rebuild();
}

void ModelCard::rebuild(const T& t) {
    m_t = t;
    rebuild();
}

void ModelCard::setGap(QSpacerItem* gap, int height) { gap->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed); }

void ModelCard::rebuild() {
    const PlamoModelState s = m_model.state();
    const QString size = modelSizeText(kPlamoBytes);
    QString title;
    bool bar = false, amount = false, body = false, download = false, cancel = false;
    switch (s.status) {
        case PlamoStatus::checking:
            bar = true;
            m_bar->setIndeterminate(true);
            break;
        case PlamoStatus::ready:
            title = m_t.modelReady();
            break;
        case PlamoStatus::verifying:
            title = m_t.verifying();
            bar = true;
            m_bar->setIndeterminate(true);
            break;
        case PlamoStatus::downloading:
            title = m_t.downloading(modelPercent(s.progress));
            bar = amount = body = cancel = true;
            m_bar->setIndeterminate(false);
            m_bar->setValue(s.progress);
            m_amount->setText(modelAmountText(s.progress, kPlamoBytes));
            m_body->setPlainText(m_t.downloadingBody());
            m_cancel->setText(m_t.cancel());
            break;
        case PlamoStatus::absent:
        case PlamoStatus::failed:
            title = s.status == PlamoStatus::absent ? m_t.needModelTitle() : m_t.failedTitle();
            body = download = true;
            m_body->setPlainText(s.status == PlamoStatus::absent ? m_t.needModel(size) : m_t.failed());
            m_download->setText(s.progress > 0 ? m_t.resume() : m_t.getModel(size));
            break;
    }
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    const bool titled = !title.isEmpty();
    m_bar->setVisible(bar);
    setGap(m_barGap, bar && titled ? 12 : 0);
    m_amount->setVisible(amount);
    setGap(m_amountGap, amount ? 8 : 0);
    m_body->setVisible(body);
    setGap(m_bodyGap, body ? 8 : 0);
    m_download->setVisible(download);
    m_cancel->setVisible(cancel);
    setGap(m_buttonGap, download ? 16 : cancel ? 4 : 0);
    m_layout->invalidate();
}

void ModelCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::primary(), theme::kModelCardBorder));
    p.setBrush(Qt::white);
    const double inset = theme::kModelCardBorder / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), theme::kCardRadius, theme::kCardRadius);
}

}  // namespace quillara
