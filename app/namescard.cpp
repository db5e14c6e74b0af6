/*
 * Shows the names list as removable chips in a wrapping layout, with a dialog for adding a pair.
 * The card never edits its chips to match a change: adding and removing go to Names, whose changed
 * signal makes rebuildChips throw the chips away and create them again. Chips are made in batches,
 * and scrolling near the end of those present adds the next batch. The flow's item count therefore
 * doubles as the index of the next pair to show, which holds only while chips are appended in list
 * order.
 */
#include "app/namescard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/appstate.h"
#include "app/icons.h"
#include "app/names.h"
#include "app/theme.h"
#include "app/uitexts.h"

namespace quillara {

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), m_h(hSpacing), m_v(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// Deletes the remaining layout items, which the layout owns; the widgets in them belong to their
// parent widget.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.push_back(item);
}

// Qt walks a layout by asking for rising indexes until it gets null, so an index out of range must
// return null and not fail.
QLayoutItem* FlowLayout::itemAt(int i) const {
    return i >= 0 && i < count() ? m_items[std::size_t(i)] : nullptr;
}

// The caller takes over the item. Null once the layout is empty is what ends the loops that drain
// it.
QLayoutItem* FlowLayout::takeAt(int i) {
    if (i < 0 || i >= count()) return nullptr;
    QLayoutItem* item = m_items[std::size_t(i)];
    m_items.erase(m_items.begin() + i);
    return item;
}

// A dry run of the same code that places the items, so the height reported and the rows really
// laid out agree.
int FlowLayout::heightForWidth(int width) const {
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    // Large enough for the widest and the tallest single item; the height of wrapped rows depends
    // on the width and comes from heightForWidth.
    QSize size;
    for (QLayoutItem* item : m_items) size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

// Places items left to right and returns the height used; with apply false it only measures. For
// width 200, gaps of 8 and items 90, 90 and 60 wide, all 30 high, the first two end at 188, the
// third would reach 256 and wraps to y 38, and the result is 68.
int FlowLayout::doLayout(const QRect& rect, bool apply) const {
    int x = rect.x(), y = rect.y(), lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        const QSize hint = item->sizeHint();
        int w = std::min(hint.width(), rect.width());
        // QRect::right() is the last column inside, hence the + 1. The first test stops an item at
        // the start of a row from wrapping, which would leave an empty row above an item as wide
        // as the layout.
        if (x > rect.x() && x + w > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + m_v;
            lineHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), QSize(w, hint.height())));
        x += w + m_h;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
}

// The label is rich text, so the name and the spellings are escaped; a typed "<" would otherwise
// be read as markup. At most two derived spellings are shown: with three, the first two are
// followed by an ellipsis.
QString chipText(const NamePair& pair) {
    const QStringList derived = derivedSpellings(pair);
    QString html = QStringLiteral("<b>%1</b>").arg(pair.name.toHtmlEscaped());
    if (!derived.isEmpty()) {
        QString rest = QStringLiteral("&nbsp;&nbsp;&nbsp;") +
                       derived.mid(0, 2).join(QStringLiteral("\u00A0\u00A0")).toHtmlEscaped();
        if (derived.size() > 2) rest += QStringLiteral(" …");
        html +=
            QStringLiteral("<span style=\"color:%1\">%2</span>").arg(theme::css(theme::secondary()), rest);
    }
    return html;
}

NameDialog::NameDialog(const T& t, QWidget* parent) : QDialog(parent) {
    setWindowTitle(t.namesAdd());
    setObjectName(QStringLiteral("nameDialog"));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog#nameDialog{background:white;border:1px solid %1;}")
                      .arg(theme::css(theme::outline())));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 18);
    col->setSpacing(8);
    auto* title = new QLabel(t.namesAdd(), this);
    theme::mark(title, "heading");
    col->addWidget(title);
    col->addSpacing(6);
    auto* nameLabel = new QLabel(t.namesName(), this);
    theme::mark(nameLabel, "secondary");
    col->addWidget(nameLabel);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameField"));
    theme::mark(m_name, "field");
    nameLabel->setBuddy(m_name);
    col->addWidget(m_name);
    col->addSpacing(4);
    auto* otherLabel = new QLabel(t.namesOther(), this);
    theme::mark(otherLabel, "secondary");
    col->addWidget(otherLabel);
    m_other = new QLineEdit(this);
    m_other->setObjectName(QStringLiteral("otherField"));
    theme::mark(m_other, "field");
    otherLabel->setBuddy(m_other);
    col->addWidget(m_other);
    auto* help = new QLabel(t.namesOtherHelp(), this);
    help->setWordWrap(true);
    help->setFont(theme::font(theme::kCaption));
    theme::mark(help, "secondary");
    // Up to three lines of help text.
    help->setMaximumHeight(QFontMetrics(help->font()).lineSpacing() * 3 + 2);
    col->addWidget(help);
    col->addSpacing(10);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(t.cancel(), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    theme::mark(m_cancel, "text");
    m_save = new QPushButton(t.namesSave(), this);
    m_save->setObjectName(QStringLiteral("save"));
    theme::mark(m_save, "filled");
    // Lets Enter in either field save the dialog.
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addSpacing(8);
    buttons->addWidget(m_save);
    col->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(380);
    m_name->setFocus();
}

// Returns the text as typed; Names::add does the trimming.
QString NameDialog::name() const {
    return m_name->text();
}
QString NameDialog::other() const {
    return m_other->text();
}

NamesCard::NamesCard(AppState& state, QWidget* parent) : QFrame(parent), m_state(state) {
    setObjectName(QStringLiteral("namesCard"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* row = new QHBoxLayout;
    m_title = new QLabel(this);
    theme::mark(m_title, "heading");
    row->addWidget(m_title, 1);
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("namesAdd"));
    m_add->setIcon(icons::add(theme::primary()));
    m_add->setCursor(Qt::PointingHandCursor);
    theme::mark(m_add, "outlined");
    connect(m_add, &QPushButton::clicked, this, &NamesCard::openDialog);
    row->addWidget(m_add);
    col->addLayout(row);
    m_body = new QLabel(this);
    m_body->setWordWrap(true);
    theme::mark(m_body, "secondary");
    col->addWidget(m_body);
    m_chips = new QWidget(this);
    m_flow = new FlowLayout(m_chips, 8, 8);
    col->addSpacing(4);
    col->addWidget(m_chips);
    connect(&m_state.names(), &Names::changed, this, &NamesCard::rebuildChips);
    // Names already in the list raise no signal, so their chips are made here. The title, body and
    // button texts stay empty until rebuild is called.
    rebuildChips();
}

// The remove buttons carry the only translated texts on a chip, so a new language updates them in
// place and the chips, with the scroll position, are kept.
void NamesCard::rebuild(const T& t) {
    const bool langChanged = t.lang() != m_lang;
    m_lang = t.lang();
    m_title->setText(t.namesTitle());
    m_add->setText(t.namesAdd());
    m_body->setText(t.namesBody());
    if (!langChanged) return;
    for (QPushButton* remove : removeButtons()) {
        remove->setToolTip(t.namesRemove());
        remove->setAccessibleName(t.namesRemove());
    }
}

void NamesCard::rebuildChips() {
    // As many chips as were shown before (at least a batch), so the view does not jump back.
    const int keep = std::max(kChipBatch, chipCount());
    // A layout item does not own its widget, so both are deleted; deleting the item alone would
    // leave the old chip as a child of m_chips.
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    addChips(keep);
    m_chips->setVisible(!m_state.names().pairs().empty());
}

int NamesCard::chipCount() const {
    return m_flow->count();
}

// Appends up to count chips after those present, stopping at the end of the list: with 45 pairs,
// 40 chips and a count of 20, five are added. A negative count adds none.
void NamesCard::addChips(int count) {
    const T t(m_lang);
    const auto& pairs = m_state.names().pairs();
    const int from = chipCount();
    const int to =
        int(std::min<std::size_t>(pairs.size(), std::size_t(from) + std::size_t(std::max(count, 0))));
    for (int i = from; i < to; ++i) {
        // A copy, because the remove handler keeps it and the list it came from is replaced on
        // every change.
        const NamePair pair = pairs[std::size_t(i)];
        auto* chip = new QFrame(m_chips);
        chip->setObjectName(QStringLiteral("chip"));
        chip->setStyleSheet(
            QStringLiteral("QFrame#chip{background:white;border:1px solid %1;border-radius:8px;}")
                .arg(theme::css(theme::outline())));
        auto* h = new QHBoxLayout(chip);
        h->setContentsMargins(12, 4, 4, 4);
        h->setSpacing(4);
        auto* label = new QLabel(chipText(pair), chip);
        label->setObjectName(QStringLiteral("chipLabel"));
        label->setTextFormat(Qt::RichText);
        label->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::text())));
        h->addWidget(label);
        auto* remove = new QPushButton(chip);
        remove->setObjectName(QStringLiteral("chipRemove"));
        remove->setIcon(icons::close(theme::secondary(), 12));
        remove->setToolTip(t.namesRemove());
        remove->setAccessibleName(t.namesRemove());
        remove->setFixedSize(26, 26);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setStyleSheet(
            QStringLiteral("QPushButton{border:none;border-radius:13px;background:transparent;}"
                           "QPushButton:hover{background:#e6eaf3;}"));
        connect(remove, &QPushButton::clicked, this, [this, pair] { m_state.names().remove(pair); });
        h->addWidget(remove);
        m_flow->addWidget(chip);
        // Shown now rather than on the next turn of the event loop, so the flow counts its size.
        chip->show();
    }
    if (to > from) m_chips->updateGeometry();
}

void NamesCard::showEvent(QShowEvent* e) {
    QFrame::showEvent(e);
    // The scroll area is looked up when the card is shown, since it may not yet be an ancestor
    // during construction. Once it is found, later shows return here and the signals are not
    // connected twice; if none is found, the next show tries again.
    if (m_scroll) return;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            m_scroll = area;
            break;
        }
    if (!m_scroll) return;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &NamesCard::loadMoreIfInView);
    // The column grows after a batch has been laid out; the view may still show the end.
    connect(bar, &QScrollBar::rangeChanged, this, &NamesCard::loadMoreIfInView, Qt::QueuedConnection);
}

void NamesCard::loadMoreIfInView() {
    // Stops once every pair has its chip, which also ends the chain in which a new batch changes
    // the scroll range and so calls this again.
    if (!m_scroll || !isVisible() || chipCount() >= int(m_state.names().pairs().size())) return;
    QWidget* viewport = m_scroll->viewport();
    // The bottom of the visible area in the coordinates of m_chips. With chips 1000 high and a
    // viewport of 400, the next batch loads once this reaches 600.
    const int viewBottom = m_chips->mapFrom(viewport, QPoint(0, viewport->height())).y();
    // Within a screenful of the last chip.
    if (viewBottom + viewport->height() >= m_chips->height()) addChips(kChipBatch);
}

// Relies on every item in the flow being a chip made by addChips; the buttons come back in chip
// order.
QList<QPushButton*> NamesCard::removeButtons() const {
    QList<QPushButton*> out;
    for (int i = 0; i < m_flow->count(); ++i)
        out << m_flow->itemAt(i)->widget()->findChild<QPushButton*>(QStringLiteral("chipRemove"));
    return out;
}

QStringList NamesCard::chipTexts() const {
    QStringList out;
    for (int i = 0; i < m_flow->count(); ++i) {
        auto* label = m_flow->itemAt(i)->widget()->findChild<QLabel*>(QStringLiteral("chipLabel"));
        // The label holds HTML, so it is passed through a document to get the text as it reads on
        // screen.
        QTextDocument doc;
        doc.setHtml(label->text());
        out << doc.toPlainText();
    }
    return out;
}

void NamesCard::openDialog() {
    const T t(m_lang);
    QPointer<NamesCard> self(this);
    auto* dialog = new NameDialog(t, window());
    m_dialog = dialog;
    // finished is emitted for saving and cancelling alike, so the dialog is disposed of on both
    // paths, and only an accepted one goes on to add the pair.
    connect(dialog, &QDialog::finished, this, [this, self, dialog](int result) {
        const QString name = dialog->name(), other = dialog->other();
        dialog->deleteLater();
        if (!self) return;
        m_dialog = nullptr;
        if (result != QDialog::Accepted) return;
        // A pair that yields no entry is refused and the list stays as it was; the notice tells
        // the user that another spelling is needed.
        if (!m_state.names().add(name, other)) emit notice(T(m_lang).namesNeedOther());
    });
    // open returns at once, unlike exec, so the lines below run while the dialog is on screen and
    // the result arrives through finished.
    dialog->open();
    dialog->nameField()->setFocus();
    emit dialogShown(dialog);
}

}  // namespace quillara
