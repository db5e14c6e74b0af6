/*
 * Shows the stored history as a searchable list under day headings, with buttons that act on the
 * current entry. reload() is the centre: it refreshes the texts, reads the first page for the
 * search field and picks between the list and a message, and edits, setting changes and signals
 * from the history lead back to it. List items carry only a preview and the entry's id; current()
 * fetches the full entry from the store when an action needs it. fill() adds a page of rows and
 * keeps the paging state (m_loaded, m_more, m_lastDay), which loadMore() continues when the list
 * is scrolled to its end.
 */
#include "app/historyview.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <sstream>

#include "app/appstate.h"
#include "app/history.h"
#include "app/icons.h"
#include "app/theme.h"
#include "app/uitexts.h"

namespace quillara {

namespace {

// Day headings hold no id and so read as 0, which SQLite does not hand out as an id here, since
// its numbering starts at 1.
constexpr int kIdRole = Qt::UserRole;
constexpr int kEntryRole = Qt::UserRole + 1;  // marks an entry (day headings have none)

// The first lines of a side, at most `chars` long, for the list.
QString preview(const std::u16string& text, int chars = 160) {
    // simplified() turns line breaks and runs of blanks into single spaces, so each side takes one
    // line of the row. A text of 200 characters becomes its first 159 and an ellipsis, 160 in all.
    QString s = QString::fromStdU16String(text).simplified();
    if (s.size() > chars) s = s.left(chars - 1) + QChar(0x2026);
    return s;
}

// The button gets no text here; retext() sets it, or a tooltip for the icon buttons, in the
// current language.
QPushButton* actionButton(QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    theme::mark(b, "outlined");
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Asks `question` with `yes` and `no` buttons (no is the default); true for yes.
bool ask(QWidget* parent, const QString& question, const QString& yes, const QString& no) {
    QMessageBox box(QMessageBox::Question, T(QString()).title(), question, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("historyQuestion"));
    QPushButton* y = box.addButton(yes, QMessageBox::DestructiveRole);
    QPushButton* n = box.addButton(no, QMessageBox::RejectRole);
    // Both Enter and Escape, and closing the box, thus answer no; the yes button must be chosen on
    // purpose.
    box.setDefaultButton(n);
    box.setEscapeButton(n);
    box.exec();
    return box.clickedButton() == y;
}

}  // namespace

// Builds the widgets without their texts, connects them and ends with reload(), which fills in
// both texts and entries. The view holds references to the state and its history, so both must
// outlive it. The widgets have parents and are deleted by Qt along with the view.
HistoryView::HistoryView(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_history(state.history()) {
    setObjectName(QStringLiteral("historyView"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::page());
    setPalette(pal);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(theme::kNarrowMargin, theme::kTopMargin, theme::kNarrowMargin,
                            theme::kBottomMargin);
    col->setSpacing(theme::kGapSmall);

    auto* top = new QHBoxLayout;
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("historyBack"));
    m_back->setArrowType(Qt::LeftArrow);
    m_back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back->setAutoRaise(true);
    m_back->setStyleSheet(QStringLiteral("QToolButton{border:none;color:%1;padding:4px;font-weight:600;}"
                                         "QToolButton:hover{background:#e6eaf3;border-radius:6px;}")
                              .arg(theme::css(theme::primary())));
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QToolButton::clicked, this, &HistoryView::backRequested);
    top->addWidget(m_back);
    m_title = new QLabel(this);
    theme::mark(m_title, "heading");
    top->addWidget(m_title, 1);
    m_export = actionButton(this, "historyExport");
    connect(m_export, &QPushButton::clicked, this, &HistoryView::chooseExport);
    top->addWidget(m_export);
    m_clear = actionButton(this, "historyClear");
    connect(m_clear, &QPushButton::clicked, this, &HistoryView::clearAll);
    top->addWidget(m_clear);
    col->addLayout(top);

    auto* keepRow = new QHBoxLayout;
    m_keep = new QCheckBox(this);
    m_keep->setObjectName(QStringLiteral("keepHistory"));
    m_keep->setCursor(Qt::PointingHandCursor);
    // Uses clicked and not toggled: retext() calls setChecked(), which emits toggled, and a mere
    // refresh would then change the setting and perhaps ask its question.
    connect(m_keep, &QCheckBox::clicked, this, &HistoryView::setKeep);
    keepRow->addWidget(m_keep);
    m_keepNote = new QLabel(this);
    theme::mark(m_keepNote, "secondary");
    keepRow->addWidget(m_keepNote, 1);
    col->addLayout(keepRow);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("historyNotice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:%3px;padding:10px;")
                                .arg(theme::css(theme::warningBg()), theme::css(theme::warning()))
                                .arg(theme::kPanelRadius));
    col->addWidget(m_notice);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("historySearch"));
    m_search->setClearButtonEnabled(true);
    theme::mark(m_search, "field");
    m_search->setMinimumHeight(40);
    // Lets eventFilter() take the Down key from the field to move into the list.
    m_search->installEventFilter(this);
    // Each change of the text starts again from the first page.
    connect(m_search, &QLineEdit::textChanged, this, &HistoryView::reload);
    col->addWidget(m_search);

    m_stack = new QStackedWidget(this);
    m_list = new QTreeWidget(m_stack);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setIndentation(0);
    // Headings have one line and entries two, so the rows cannot share a height.
    m_list->setUniformRowHeights(false);
    // Each entry is two lines (text and translation), cut with an ellipsis: no wrapping to lay out.
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideRight);
    // Made once and shared by the rows that fill() adds.
    m_starOn = icons::star(theme::primary(), true, 16);
    m_starOff = icons::star(theme::outline(), false, 16);
    m_list->setIconSize({16, 16});
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setStyleSheet(
        QStringLiteral("QTreeWidget{background:white;border:1px solid %1;border-radius:%2px;}"
                       "QTreeWidget::item{padding:6px 4px;border-bottom:1px solid %1;}"
                       "QTreeWidget::item:selected{background:#e6eaf3;color:%3;}")
            .arg(theme::css(theme::line()))
            .arg(theme::kCardRadius)
            .arg(theme::css(theme::text())));
    m_list->installEventFilter(this);
    // The buttons follow the cursor, including when it is cleared.
    connect(m_list, &QTreeWidget::currentItemChanged, this, &HistoryView::updateActions);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &HistoryView::putBack);
    // Reaching the bottom fetches the next page. m_more is false after a short page, so the end of
    // the history is not asked for again and again.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (m_more && v == m_list->verticalScrollBar()->maximum()) loadMore();
    });
    m_empty = new QLabel(m_stack);
    m_empty->setObjectName(QStringLiteral("historyEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setMargin(24);
    theme::mark(m_empty, "secondary");
    // The stack shows one of the two at a time; reload() chooses which.
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    col->addWidget(m_stack, 1);

    m_actions = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    m_copySource = actionButton(m_actions, "historyCopySource");
    m_copyTranslation = actionButton(m_actions, "historyCopyTranslation");
    // Star and Delete are icons (their names are tooltips), so that the row fits the narrowest
    // window in every language.
    m_star = actionButton(m_actions, "historyStar");
    m_delete = actionButton(m_actions, "historyDelete");
    m_delete->setIcon(icons::close(theme::primary(), 14));
    for (QPushButton* b : {m_star, m_delete}) {
        b->setFixedWidth(44);
        b->setIconSize({18, 18});
    }
    m_putBack = new QPushButton(m_actions);
    m_putBack->setObjectName(QStringLiteral("historyPutBack"));
    theme::mark(m_putBack, "filled");
    connect(m_copySource, &QPushButton::clicked, this, &HistoryView::copySource);
    connect(m_copyTranslation, &QPushButton::clicked, this, &HistoryView::copyTranslation);
    connect(m_star, &QPushButton::clicked, this, &HistoryView::toggleStar);
    connect(m_delete, &QPushButton::clicked, this, &HistoryView::deleteCurrent);
    connect(m_putBack, &QPushButton::clicked, this, &HistoryView::putBack);
    for (QWidget* w : {static_cast<QWidget*>(m_star), static_cast<QWidget*>(m_delete),
                       static_cast<QWidget*>(m_copySource), static_cast<QWidget*>(m_copyTranslation)})
        actions->addWidget(w);
    actions->addStretch(1);
    actions->addWidget(m_putBack);
    col->addWidget(m_actions);

    // Works while the focus is in this view or one of its children, so it does not take the key
    // from other parts of the window.
    auto* find = new QShortcut(QKeySequence::Find, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });

    // Changes from anywhere (a translation from the desktop, a prune) come together into one re-read.
    auto* later = new QTimer(this);
    // An interval of 0 fires once the event loop has dealt with what is pending. Starting a
    // running timer only restarts it, so ten changes in a row cause one read.
    later->setSingleShot(true);
    later->setInterval(0);
    connect(later, &QTimer::timeout, this, [this] {
        // A hidden view does not query the store for these changes.
        if (isVisible()) reload();
    });
    connect(&m_history, &History::changed, later, qOverload<>(&QTimer::start));
    connect(&m_history, &History::keepChanged, this, [this] { reload(); });
    connect(&state.myLang(), &LangPref::changed, this, [this] { reload(); });
    reload();
}

// Sets the texts, and also the state of the keep box and the notice, from the current language and
// history. Called by reload(), so a language change needs no separate path.
void HistoryView::retext() {
    const T t(m_state.myLang().code());
    m_back->setText(t.historyBack());
    m_back->setToolTip(t.historyBack());
    m_back->setAccessibleName(t.historyBack());
    m_title->setText(t.historyTitle());
    m_search->setPlaceholderText(t.historySearch());
    m_export->setText(t.historyExport());
    m_clear->setText(t.historyClear());
    m_keep->setText(t.keepHistory());
    // Reads the setting back from the history, so the box returns to the true state after a click
    // that had no effect.
    m_keep->setChecked(m_history.available() && m_history.keep());
    m_keep->setEnabled(m_history.available());
    m_keepNote->setText(t.keepHistoryNote());
    m_notice->setText(t.historyUnavailable());
    m_notice->setVisible(!m_history.available());
    m_copySource->setText(t.historyCopySource());
    m_copyTranslation->setText(t.historyCopyTranslation());
    m_putBack->setText(t.historyPutBack());
    m_delete->setToolTip(t.historyDelete());
    m_delete->setAccessibleName(t.historyDelete());
}

// Day headings and entries are siblings in one flat list: a heading is not enabled, so the cursor
// keys step over it (a disabled parent would disable its entries too).
void HistoryView::addDayHeading(std::int64_t timeMs) {
    // The day is in local time although the store holds UTC: 16:30 UTC on 1 January is 01:30 on 2
    // January at UTC+9 and goes under that day.
    const QDate day = QDateTime::fromMSecsSinceEpoch(timeMs).date();
    const QString key = day.toString(Qt::ISODate);
    // m_lastDay outlives a single fill(), so a page that continues the day of the one before gets
    // no second heading. This relies on entries arriving in order of time.
    if (key == m_lastDay) return;
    m_lastDay = key;
    const T t(m_state.myLang().code());
    const QDate today = QDate::currentDate();
    QString label;
    if (day == today)
        label = t.historyToday();
    else if (day == today.addDays(-1))
        label = t.historyYesterday();
    else
        label = QLocale(t.set() == T::Set::ko   ? QLocale::Korean
                        : t.set() == T::Set::ja ? QLocale::Japanese
                                                : QLocale::English)
                    .toString(day, QLocale::LongFormat);
    auto* item = new QTreeWidgetItem(m_list, {label});
    // Its colour is set so that it does not look disabled.
    item->setFlags(Qt::NoItemFlags);
    // Given as explicit values because the disabled item would otherwise be drawn in the disabled
    // colour.
    item->setFont(0, theme::font(theme::kCaption, 700));
    item->setForeground(0, theme::secondary());
}

// Replaces the list or adds to it. When it replaces, m_lastDay is cleared as well, or the first
// day would lose its heading. m_loaded is not reset here; reload() does that beforehand.
void HistoryView::fill(const std::vector<HistoryEntry>& entries, bool append) {
    if (!append) {
        m_list->clear();
        m_lastDay.clear();
    }
    for (const HistoryEntry& e : entries) {
        addDayHeading(e.time);
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, preview(e.sourceText) + QLatin1Char('\n') + preview(e.translation));
        // Long translations are limited to 2000 characters to keep the tooltip within bounds.
        item->setToolTip(0, QString::fromStdU16String(e.translation).left(2000));
        item->setData(0, kIdRole, QVariant::fromValue<qlonglong>(e.id));
        item->setData(0, kEntryRole, true);
        item->setIcon(0, e.starred ? m_starOn : m_starOff);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    // Counts entries and not headings, because loadMore() passes it to the store as the offset.
    m_loaded += entries.size();
    // A full page suggests that more follow. If the total is an exact multiple of kPage, one
    // further read returns nothing and sets this to false.
    m_more = entries.size() == kPage;
}

void HistoryView::reload() {
    retext();
    // Taken before fill() clears the list and with it the current item. It is empty if the entry
    // has since left the store.
    const std::optional<HistoryEntry> before = current();
    m_loaded = 0;
    const std::u16string q = m_search->text().toStdU16String();
    // A blank search field makes search() behave as list(), so one call serves both cases.
    fill(m_history.store().search(q, kPage), false);
    const T t(m_state.myLang().code());
    if (m_loaded == 0) {
        // The most specific reason comes first: a search without a match says so even while
        // keeping is off.
        if (!m_search->text().trimmed().isEmpty())
            m_empty->setText(t.historyNoMatch());
        else if (!m_history.available())
            m_empty->setText(t.historyUnavailable());
        else if (!m_history.keep())
            m_empty->setText(t.historyOff());
        else
            m_empty->setText(t.historyEmpty());
        m_stack->setCurrentWidget(m_empty);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
    // The cursor stays on the entry it was on, when that entry is still listed.
    if (before) {
        // Only the first page has been read again, so an entry from a later page loses the cursor.
        for (QTreeWidgetItemIterator it(m_list); *it; ++it)
            if ((*it)->data(0, kIdRole).toLongLong() == before->id) m_list->setCurrentItem(*it);
    }
    m_actions->setVisible(m_loaded > 0);
    // Asks for the whole store and not for the rows shown, so that clearing and exporting stay
    // possible while a search finds nothing.
    m_clear->setEnabled(m_history.available() && m_history.store().count() > 0);
    m_export->setEnabled(m_clear->isEnabled());
    updateActions();
}

void HistoryView::loadMore() {
    if (!m_search->text().trimmed().isEmpty()) return;  // a search shows its best page only
    // Continues after the entries already listed; append keeps them and the last day.
    fill(m_history.store().list(kPage, m_loaded), true);
}

// Reads from the store on each call, so the star and the full texts are up to date. It gives
// nothing when there is no current item, when that is a heading, or when the entry has been
// deleted elsewhere.
std::optional<HistoryEntry> HistoryView::current() const {
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item || !item->data(0, kEntryRole).toBool()) return std::nullopt;
    return m_history.store().get(item->data(0, kIdRole).toLongLong());
}

int HistoryView::shownEntries() const {
    int n = 0;
    for (QTreeWidgetItemIterator it(m_list); *it; ++it)
        if ((*it)->data(0, kEntryRole).toBool()) ++n;
    return n;
}

// Empty while the list is shown, even though the label still holds its last text.
QString HistoryView::emptyText() const {
    return m_stack->currentWidget() == m_empty ? m_empty->text() : QString();
}

// Disables the entry buttons when there is no current entry and shows the star button in the state
// of the current one.
void HistoryView::updateActions() {
    const auto entry = current();
    for (QWidget* w :
         {static_cast<QWidget*>(m_copySource), static_cast<QWidget*>(m_copyTranslation),
          static_cast<QWidget*>(m_star), static_cast<QWidget*>(m_delete), static_cast<QWidget*>(m_putBack)})
        w->setEnabled(entry.has_value());
    const T t(m_state.myLang().code());
    const bool starred = entry && entry->starred;
    m_star->setIcon(icons::star(theme::primary(), starred, 18));
    m_star->setToolTip(starred ? t.historyUnstar() : t.historyStar());
    m_star->setAccessibleName(m_star->toolTip());
}

// Leaves the store as it is and only emits the full texts and the target language; the receiver
// decides what to do with them.
void HistoryView::putBack() {
    const auto entry = current();
    if (!entry) return;
    emit putBackRequested(QString::fromStdU16String(entry->sourceText),
                          QString::fromStdU16String(entry->translation),
                          QString::fromStdU16String(entry->targetLang));
}

void HistoryView::copySource() {
    if (const auto entry = current()) {
        QApplication::clipboard()->setText(QString::fromStdU16String(entry->sourceText));
        emit message(T(m_state.myLang().code()).copied());
    }
}

void HistoryView::copyTranslation() {
    if (const auto entry = current()) {
        QApplication::clipboard()->setText(QString::fromStdU16String(entry->translation));
        emit message(T(m_state.myLang().code()).copied());
    }
}

void HistoryView::toggleStar() {
    // Flips the value just read from the store, not the one drawn in the row. reload() then
    // redraws the star and puts the cursor back by id.
    if (const auto entry = current()) m_history.setStarred(entry->id, !entry->starred);
    reload();
}

// Chooses where the cursor goes while the old rows still exist, then removes the entry, reloads
// and looks for that row again.
void HistoryView::deleteCurrent() {
    QTreeWidgetItem* item = m_list->currentItem();
    const auto entry = current();
    if (!item || !entry) return;
    // The cursor moves on to the next entry (or the one before when this was the last).
    QTreeWidgetItem* next = m_list->itemBelow(item);
    while (next && !next->data(0, kEntryRole).toBool()) next = m_list->itemBelow(next);
    // Headings are skipped in both directions, so deleting the last entry of a day moves on to the
    // first of the next day listed.
    if (!next) {
        next = m_list->itemAbove(item);
        while (next && !next->data(0, kEntryRole).toBool()) next = m_list->itemAbove(next);
    }
    // The id is kept and not the item, because reload() deletes the items. 0 stands for no
    // neighbour and is excluded in the loop below.
    const qlonglong nextId = next ? next->data(0, kIdRole).toLongLong() : 0;
    m_history.remove(entry->id);
    // With no current item, reload() has no cursor to restore and the loop after it sets the new
    // one.
    m_list->setCurrentItem(nullptr);
    reload();
    for (QTreeWidgetItemIterator it(m_list); *it; ++it)
        if ((*it)->data(0, kIdRole).toLongLong() == nextId && nextId) m_list->setCurrentItem(*it);
}

void HistoryView::clearAll() {
    const T t(m_state.myLang().code());
    // The question waits for an answer, and anything but the yes button leaves the history as it
    // is.
    if (!ask(this, t.historyClearAsk(), t.historyClearYes(), t.cancel())) return;
    m_history.clear();
    reload();
}

void HistoryView::setKeep(bool keep) {
    // The click has already changed the box; reload() sets it back through retext().
    if (!m_history.available()) return reload();
    // Keeping is switched before the question, so the answer decides only about the stored
    // entries: with no, history is off and the old entries remain.
    m_history.setKeep(keep);
    if (!keep && m_history.store().count() > 0) {
        const T t(m_state.myLang().code());
        if (ask(this, t.historyOffAsk(), t.historyOffDelete(), t.historyOffKeep())) m_history.clear();
    }
    reload();
}

bool HistoryView::exportTo(const QString& file) {
    // The ending of the name alone decides, in any case: notes.JSON gives JSON, and other names
    // give CSV.
    const HistoryExportFormat format = file.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)
                                           ? HistoryExportFormat::json
                                           : HistoryExportFormat::csv;
    // The export is built in memory first, so a failure there leaves an existing file of that name
    // untouched.
    std::ostringstream out;
    bool ok = exportHistory(m_history.store(), format, out);
    if (ok) {
        QFile f(file);
        const std::string bytes = out.str();
        // A short write, as on a full disk, counts as a failure: the number of bytes written must
        // equal the size.
        ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
             f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
        // flush() stands first so that it runs whatever ok holds; errors of buffered data can
        // surface only here.
        ok = f.flush() && ok;
        f.close();
        if (!ok) f.remove();
    }
    const T t(m_state.myLang().code());
    emit message(ok ? t.historyExported() : t.historyExportFailed());
    return ok;
}

void HistoryView::chooseExport() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString file = QFileDialog::getSaveFileName(this, T(m_state.myLang().code()).historyExport(),
                                                      folder + QLatin1String("/quillara-history.csv"),
                                                      QStringLiteral("CSV (*.csv);;JSON (*.json)"));
    // An empty name means that the dialog was cancelled.
    if (!file.isEmpty()) exportTo(file);
}

// Handles keys for the search field and the list before the widgets see them. Returning true
// consumes the key; other events go on to the base class.
bool HistoryView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_search && key->key() == Qt::Key_Down) {
        m_list->setFocus(Qt::TabFocusReason);
        // An entry that is already current keeps the cursor; otherwise it goes to the first entry,
        // passing over the day heading above it.
        if (!current()) {
            for (QTreeWidgetItemIterator it(m_list); *it; ++it)
                if ((*it)->data(0, kEntryRole).toBool()) {
                    m_list->setCurrentItem(*it);
                    break;
                }
        }
        return true;
    }
    if (watched == m_list) {
        // Key_Return is the main key and Key_Enter the one on the number pad, so both are needed.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            putBack();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            deleteCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillara
