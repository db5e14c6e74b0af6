/*
 * Shows one of several model states in a single column of widgets that are created once and then
 * shown, hidden and retitled. Each change signal from ModelStatus runs rebuild, which reads the
 * state afresh, picks texts and visible rows in a switch, and then applies them all together.
 * Clicks go the other way: download and cancel are passed straight to the model, and a chosen file
 * goes through chooseFile. The only state the card keeps between rebuilds is the current texts and
 * the reason the last chosen file was refused.
 */
#include "app/modelcard.h"

#include "app/appstate.h"
#include "app/theme.h"
#include "app/widgets.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cmath>

namespace quillara {

QString modelSizeText(qint64 bytes) {
    // Units are decimal, not binary: 1840000000 bytes give "1.8GB".
    return QString::number(double(bytes) / 1e9, 'f', 1) + QStringLiteral("GB");
}

QString modelAmountText(double progress, qint64 bytes) {
    // Progress is clamped first, so a value outside 0 to 1 cannot show a negative amount or more
    // than the total. With 1840000000 bytes, 0.5 gives "0.9 / 1.8GB".
    return QString::number(std::clamp(progress, 0.0, 1.0) * double(bytes) / 1e9, 'f', 1) +
           QStringLiteral(" / ") + modelSizeText(bytes);
}

// Because of the rounding down, 100 appears only when progress is 1 or within about 1e-11 of it,
// so an unfinished download does not read as complete.
int modelPercent(double progress) {
    // The tiny allowance keeps binary fractions such as 0.29 * 100 = 28.999... at 29.
    return int(std::floor(std::clamp(progress, 0.0, 1.0) * 100.0 + 1e-9));
}

// Adds the rows in their fixed top-to-bottom order. Every widget and spacer must exist before the
// rebuild at the end, which touches them all.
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

    // The layout's own spacing is 0 and each gap is a separate spacer that starts at height 0.
    // That way rebuild can collapse the gap of a hidden row, which ordinary fixed spacing would
    // leave behind.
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

    m_useFileGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->addSpacerItem(m_useFileGap);
    m_useFile = new QPushButton(this);
    m_useFile->setObjectName(QStringLiteral("modelUseFile"));
    m_useFile->setCursor(Qt::PointingHandCursor);
    theme::mark(m_useFile, "text");
    m_layout->addWidget(m_useFile, 0, Qt::AlignLeft);
    m_rejected = new Paragraph(this);
    m_rejected->setObjectName(QStringLiteral("modelRejected"));
    m_rejected->setFont(theme::font(theme::kSmall));
    m_rejected->setColor(theme::warning());
    m_layout->addWidget(m_rejected);

    // The default picker, which setFilePicker can replace. It reads m_t when it is called, so the
    // dialog title follows a later change of language.
    m_picker = [this] {
        // Where a file fetched by hand usually is: the downloads folder, else the home folder.
        QString start = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::homePath();
        return QFileDialog::getOpenFileName(window(), m_t.useFileTitle(), start,
                                            QStringLiteral("GGUF (*.gguf);;* (*)"));
    };
    connect(m_download, &QPushButton::clicked, this, [this] { m_model.download(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model.cancel(); });
    connect(m_useFile, &QPushButton::clicked, this, &ModelCard::chooseFile);
    // A refusal belongs to the state in which the file was chosen, so it is cleared before
    // rebuild, which would otherwise show it again.
    connect(&m_model, &ModelStatus::changed, this, [this] {
        m_rejection.clear();
        rebuild();
    });
    // The signal reports only later changes, so the state that already holds is shown here.
    rebuild();
}

// Failures without a text of their own are listed and fall through to the general one. There is no
// default label, so a compiler that checks enum switches can point out a newly added value.
QString ModelCard::failureText(const T& t, PlamoFailure failure, int httpStatus) {
    switch (failure) {
        case PlamoFailure::refused:
            return t.failedRefused(httpStatus);
        case PlamoFailure::space:
            // Names the size of the whole model, even if part of it has already been received.
            return t.failedSpace(modelSizeText(kPlamoBytes));
        case PlamoFailure::disk:
            return t.failedDisk();
        case PlamoFailure::verification:
            return t.failedVerify();
        case PlamoFailure::busy:
            return t.failedBusy();
        case PlamoFailure::none:
        case PlamoFailure::connection:
        case PlamoFailure::other:
            break;
    }
    return t.failed();
}

void ModelCard::chooseFile() {
    // An unset picker counts as a cancelled choice: the path is empty and nothing changes.
    const QString path = m_picker ? m_picker() : QString();
    if (path.isEmpty()) return;
    // A file that passes becomes the model: the state changes, which clears any earlier refusal.
    const QString problem = m_model.useFile(path);
    if (problem.isEmpty()) return;
    m_rejection = problem;
    rebuild();
}

// The texts are stored, not just used once, because later rebuilds started by the model's signal
// have no texts passed to them.
void ModelCard::rebuild(const T& t) {
    m_t = t;
    rebuild();
}

void ModelCard::setGap(QSpacerItem* gap, int height) {
    // Changing a spacer that is already in a layout does not make the layout recalculate; rebuild
    // calls invalidate after the last gap is set.
    gap->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
}

void ModelCard::rebuild() {
    const PlamoModelState s = m_model.state();
    const QString size = modelSizeText(kPlamoBytes);
    QString title;
    // Every flag starts false and each case turns on only what it needs. As all flags are applied
    // after the switch, a row left over from the previous state is hidden without the cases having
    // to know about it.
    bool bar = false, amount = false, body = false, download = false, cancel = false;
    switch (s.status) {
        case PlamoStatus::checking:
            // The title stays empty here, so the title row is hidden and the bar gets no gap above
            // it.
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
            body = download = true;
            if (m_model.unverifiedFile()) {
                // The download button verifies the file in place and downloads only when it is not the model.
                title = m_t.unverifiedTitle();
                m_body->setPlainText(m_t.unverifiedBody());
                m_download->setText(m_t.checkFile());
                break;
            }
            title = m_t.needModelTitle();
            m_body->setPlainText(m_t.needModel(size));
            // Progress above 0 while the model is absent means a part is already there, so the
            // button offers to resume and leaves out the size.
            m_download->setText(s.progress > 0 ? m_t.resume() : m_t.getModel(size));
            break;
        case PlamoStatus::failed:
            // What went wrong, and a retry (which resumes from the kept part when there is one).
            title = m_t.failedTitle();
            body = download = true;
            m_body->setPlainText(failureText(m_t, m_model.failure(), m_model.httpStatus()));
            m_download->setText(m_t.retry());
            break;
    }
    // Choosing a file is offered only beside the download button, so it disappears while checking,
    // verifying or downloading and once the model is ready.
    const bool useFile = download && m_model.canUseFile();
    m_useFile->setVisible(useFile);
    setGap(m_useFileGap, useFile ? 8 : 0);
    m_useFile->setText(m_t.useFile());
    m_rejected->setVisible(useFile && !m_rejection.isEmpty());
    m_rejected->setPlainText(m_t.fileRejected(m_rejection));
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    const bool titled = !title.isEmpty();
    m_bar->setVisible(bar);
    // This gap separates the bar from the title, so it is needed only when both are shown.
    setGap(m_barGap, bar && titled ? 12 : 0);
    m_amount->setVisible(amount);
    setGap(m_amountGap, amount ? 8 : 0);
    m_body->setVisible(body);
    setGap(m_bodyGap, body ? 8 : 0);
    m_download->setVisible(download);
    m_cancel->setVisible(cancel);
    // The two buttons share one gap. No state shows both: download takes 16, cancel takes 4, and
    // with neither the gap closes.
    setGap(m_buttonGap, download ? 16 : cancel ? 4 : 0);
    m_layout->invalidate();
}

void ModelCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::primary(), theme::kModelCardBorder));
    p.setBrush(Qt::white);
    // A pen is centred on the outline it draws, so the rectangle moves in by half the pen width to
    // keep the outer half of the border from being clipped at the widget's edge.
    const double inset = theme::kModelCardBorder / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), theme::kCardRadius,
                      theme::kCardRadius);
}

}  // namespace quillara
