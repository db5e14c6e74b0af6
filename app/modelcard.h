// The model card: the state of the model file and the one action that fits it (download, resume,
// retry with what made the download fail, or cancel), and the choice of a model file already on
// this computer. It follows the model state on its own; `rebuild` gives it the texts of a new UI
// language.
#pragma once

#include "app/plamomodel.h"
#include "app/uitexts.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

namespace quillara {

class LinearProgress;
class ModelStatus;
class Paragraph;

// "1.8GB": the size in 10^9 bytes with one decimal.
QString modelSizeText(qint64 bytes = kPlamoBytes);
// "0.8 / 1.8GB": the part received of `bytes` at `progress`, then the size.
QString modelAmountText(double progress, qint64 bytes = kPlamoBytes);
// The whole percentage of `progress`, rounded down (0.999 gives 99).
int modelPercent(double progress);

class ModelCard : public QWidget {
public:
    explicit ModelCard(ModelStatus& model, QWidget* parent = nullptr,
                       const QString& uiLang = QStringLiteral("en"));

    // Shows the current state in the texts of `t`.
    void rebuild(const T& t);
    // Replaces the file dialog of "Use a model file on this computer…": returns the chosen path,
    // or empty when the user cancelled.
    void setFilePicker(std::function<QString()> picker) { m_picker = std::move(picker); }
    // The body text for a failed download, by what ended it.
    static QString failureText(const T& t, PlamoFailure failure, int httpStatus);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void setGap(QSpacerItem* gap, int height);
    void chooseFile();

    ModelStatus& m_model;
    T m_t;
    QVBoxLayout* m_layout;
    QLabel* m_title;
    QSpacerItem* m_barGap;
    LinearProgress* m_bar;
    QSpacerItem* m_amountGap;
    QLabel* m_amount;
    QSpacerItem* m_bodyGap;
    Paragraph* m_body;
    QSpacerItem* m_buttonGap;
    QPushButton* m_download;
    QPushButton* m_cancel;
    QSpacerItem* m_useFileGap;
    QPushButton* m_useFile;
    Paragraph* m_rejected;
    QString m_rejection;  // why the file chosen last was refused; cleared by a state change
    std::function<QString()> m_picker;
};

}  // namespace quillara
