/*
 * Builds the top of the home screen and carries a language choice from a click to the application
 * state. A click on a LangPick opens a LangMenu; the menu emits picked with a code, and the picker
 * queues pickLang(), which changes the pair in AppState. The way back is separate: rebuild() reads
 * the state and hands each picker its language through setLang(). The constructor of Header sets
 * no visible texts, so rebuild() has to run before the header is of use, and again after a change.
 */
#include "app/header.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/appstate.h"
#include "app/icons.h"
#include "app/languages.h"
#include "app/qtext.h"
#include "app/theme.h"
#include "app/uitexts.h"

namespace quillara {

namespace {

// A code without a table row gives an empty string, which langMenuText() takes as no native name
// to add.
QString nativeName(const QString& code) {
    const Lang* row = langByCode(u16view(code));
    if (!row) return {};
    return toQString(row->nativeName);
}

// One line of text, cut with an ellipsis when it does not fit.
class ElidedLabel : public QWidget {
public:
    // The Ignored width policy lets the layout make the title narrower than its text; paintEvent()
    // then cuts the text to the width it got.
    ElidedLabel(QFont font, QColor color, QWidget* parent) : QWidget(parent), m_color(color) {
        setFont(font);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void setText(const QString& text) {
        m_text = text;
        // The widget paints its text itself, so the accessible name is what gives a screen reader
        // the full, uncut text.
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height() + 2};
    }
    QSize minimumSizeHint() const override { return {10, fontMetrics().height() + 2}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(m_color);
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
    QColor m_color;
};

class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }
    void setColor(QColor c) {
        m_color = c;
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(rect());
    }

private:
    // Shown until the first rebuild() sets the colour for the real state.
    QColor m_color = theme::warning();
};

QFrame* vline(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFixedWidth(1);
    f->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(theme::css(theme::line())));
    return f;
}

}  // namespace

// `code` is a copy: callers pass a holder's own code (the swap button passes the partner's), which
// changes on the way.
void pickLang(AppState& state, bool isMine, QString code) {
    LangPref& self = isMine ? state.myLang() : state.partnerLang();
    LangPref& other = isMine ? state.partnerLang() : state.myLang();
    const QString old = self.code();
    // With mine A and partner B, picking B for mine first gives the partner A, then sets mine to
    // B. Picking C leaves the partner alone. `old` has to be read before either side is set.
    if (other.code() == code) other.set(old);
    self.set(code);
}

// A UI name "German" with the native name "Deutsch" gives "German · Deutsch"; identical names
// appear once. LangMenu measures this text, so a longer format widens the menu.
QString langMenuText(const T& t, const QString& code) {
    QString text = t.langName(code);
    const QString native = nativeName(code);
    if (!native.isEmpty() && native != text) text += QStringLiteral(" · ") + native;
    if (isWeakLang(code)) text += QStringLiteral("  ⚠");
    return text;
}

// The button gets no text of its own: paintEvent() draws label, name and arrow over the styled
// background.
LangPick::LangPick(AppState& state, bool isMine, QWidget* parent)
    : QPushButton(parent), m_state(state), m_isMine(isMine) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setStyleSheet(
        QStringLiteral("QPushButton{border:none;background:transparent;}"
                       "QPushButton:hover{background:#f4f6fb;}"));
    connect(this, &QPushButton::clicked, this, &LangPick::open);
}

// Caches the texts for paintEvent() and the code for open(), which marks it as the current
// language in the menu.
void LangPick::setLang(const T& t, const QString& code) {
    m_code = code;
    m_label = m_isMine ? t.me() : t.them();
    m_name = t.langName(code);
    setToolTip(m_label);
    setAccessibleName(m_label + QLatin1Char(' ') + m_name);
    updateGeometry();
    update();
}

// The hint does not depend on the name, so a long name does not push the row wider; paintEvent()
// cuts it instead.
QSize LangPick::sizeHint() const {
    return {160, 44};
}
QSize LangPick::minimumSizeHint() const {
    return {80, 44};
}

void LangPick::paintEvent(QPaintEvent* e) {
    // The base class goes first, because its background would otherwise cover the texts.
    QPushButton::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect().adjusted(12, 0, -6, 0);
    const QFont labelFont = theme::font(theme::kCaption);
    const QFont nameFont = theme::font(theme::kLangName, 600);
    const int labelW = QFontMetrics(labelFont).horizontalAdvance(m_label);
    p.setFont(labelFont);
    p.setPen(theme::secondary());
    p.drawText(QRect(r.left(), r.top(), labelW, r.height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    const int arrow = 20;
    const int nameLeft = r.left() + labelW + 6;
    // What is left for the name after label, gap and arrow. In a 200 px wide button with a 30 px
    // label, r runs from 12 to 193, nameLeft is 48 and nameW is 193 - 20 - 48 = 125. The lower
    // bound 0 covers a button too narrow for a name.
    const int nameW = std::max(0, r.right() - arrow - nameLeft);
    p.setFont(nameFont);
    p.setPen(theme::primary());
    const QString name = QFontMetrics(nameFont).elidedText(m_name, Qt::ElideRight, nameW);
    const int drawnW = QFontMetrics(nameFont).horizontalAdvance(name);
    p.drawText(QRect(nameLeft, r.top(), nameW, r.height()), Qt::AlignVCenter | Qt::AlignLeft, name);
    const QPixmap pm = icons::dropDown(theme::primary(), arrow).pixmap(arrow, arrow, QIcon::Normal);
    // The arrow follows the drawn name, not the right edge: with nameLeft 48 and a 60 px name it
    // starts at x = 108.
    p.drawPixmap(nameLeft + drawnW, r.center().y() - arrow / 2 + 1, pm);
}

void LangPick::open() {
    // m_menu is a QPointer and turns null once the closed menu is deleted; until then another
    // click opens nothing.
    if (m_menu) return;
    // Both pickers show their menu in my language. The T is a temporary, so LangMenu stores its
    // language code and keeps no reference to it.
    auto* menu = new LangMenu(T(m_state.myLang().code()), m_code, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    // Picking may rebuild this widget's texts; it runs once the menu has closed.
    connect(menu, &LangMenu::picked, this, [this](const QString& code) {
        // Queued, so the languages change from the event loop after choose() has returned. With
        // `this` as context the call is dropped if the picker is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, code] { pickLang(m_state, m_isMine, code); }, Qt::QueuedConnection);
    });
    menu->popup(this);
    emit menuShown(menu);
}

// Spaces around the typed text are ignored, so a blank entry counts as no filter. A code without a
// table row can still match by its UI name or the code itself.
bool langMatches(const T& t, const QString& code, const QString& typed) {
    const QString needle = typed.trimmed();
    if (needle.isEmpty()) return true;
    const Lang* row = langByCode(u16view(code));
    QStringList hay{t.langName(code), code};
    if (row) hay << toQString(row->nativeName) << toQString(row->englishName);
    for (const QString& h : hay)
        if (h.contains(needle, Qt::CaseInsensitive)) return true;
    return false;
}

namespace {

// Serves as the row height and as the unit for the menu height in popup(), so the two stay in
// step.
constexpr int kItemHeight = 48;
constexpr int kVisibleItems = 10;
// Items carry their language code under this role, since the visible text holds added names and
// marks.
constexpr int kCodeRole = Qt::UserRole;

}  // namespace

// Creates one item per entry of langs(); applyFilter() later hides and shows these items and never
// removes them, which keeps the table order.
LangMenu::LangMenu(const T& t, const QString& current, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_uiLang(t.lang()), m_current(current) {
    setObjectName(QStringLiteral("langMenu"));
    setStyleSheet(QStringLiteral(
                      "QFrame#langMenu{background:white;border:1px solid %1;border-radius:8px;}"
                      "QListWidget{border:none;background:white;outline:none;}"
                      "QListWidget::item{padding-left:10px;border:none;background:white;color:%2;}"
                      "QListWidget::item:selected{padding-left:10px;border:none;background:#e6eaf3;color:%2;}"
                      "QListWidget::item:hover{padding-left:10px;border:none;background:#f4f6fb;}")
                      .arg(theme::css(theme::outline()), theme::css(theme::text())));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(6, 6, 6, 6);
    col->setSpacing(4);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("langSearch"));
    m_search->setPlaceholderText(t.langSearch());
    m_search->setAccessibleName(t.langSearch());
    m_search->setClearButtonEnabled(true);
    theme::mark(m_search, "field");
    // Lets eventFilter() see the keys before the field handles them.
    m_search->installEventFilter(this);
    col->addWidget(m_search);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("langList"));
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFocusPolicy(Qt::NoFocus);  // typing stays in the search field
    m_list->setMouseTracking(true);
    const QFont font = theme::font(theme::kBody);
    int widest = 0;
    for (const QString& code : langs()) {
        auto* item = new QListWidgetItem(langMenuText(t, code), m_list);
        item->setData(kCodeRole, code);
        item->setSizeHint(QSize(0, kItemHeight));
        item->setFont(code == current ? theme::font(theme::kBody, 700) : font);
        if (isWeakLang(code)) item->setToolTip(t.weakTip());
        // Measured with the item's own font, because the current language is bold and so may be
        // the widest.
        widest = std::max(widest, QFontMetrics(item->font()).horizontalAdvance(item->text()));
        if (code == current) m_list->setCurrentItem(item);
    }
    col->addWidget(m_list, 1);
    m_noMatch = new QLabel(t.langNoMatch(), this);
    m_noMatch->setObjectName(QStringLiteral("langNoMatch"));
    theme::mark(m_noMatch, "secondary");
    m_noMatch->setContentsMargins(10, 12, 10, 12);
    m_noMatch->hide();
    col->addWidget(m_noMatch);
    // The list gets 48 px more than its widest text, at most 440: 300 gives 348, 420 gives 440.
    // popup() picks this up through minimumSizeHint().
    m_list->setMinimumWidth(std::min(widest + 48, 440));
    connect(m_search, &QLineEdit::textChanged, this, &LangMenu::applyFilter);
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(item->data(kCodeRole).toString()); });
}

void LangMenu::popup(QWidget* anchor) {
    const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
    const QPoint aboveEdge = anchor->mapToGlobal(QPoint(0, 0));
    QScreen* screen = anchor->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
    // Ten rows, the search field and 20 px that cover margins and spacing (6 + 6 + 4). A 36 px
    // high field gives 480 + 36 + 20 = 536.
    const int wanted = kVisibleItems * kItemHeight + m_search->sizeHint().height() + 20;
    // QRect::bottom() is the last pixel row inside the area, hence the + 1.
    const int roomBelow = area.bottom() + 1 - below.y();
    const int roomAbove = aboveEdge.y() - area.top();
    // Below the picker, cut to the screen; above it only when far more room is there.
    const bool up = roomBelow < std::min(wanted, 5 * kItemHeight) && roomAbove > roomBelow;
    // With 536 wanted, 200 px below and 700 above, the menu opens upwards at 536. With 300 below
    // it stays below, cut to 300, because the limit for moving up is five rows, 240 px.
    const int height = std::min(wanted, up ? roomAbove : roomBelow);
    const int width = std::max(anchor->width(), minimumSizeHint().width());
    int x = std::min(below.x(), area.right() + 1 - width);
    // The left edge is applied last and wins, so a menu wider than the screen still shows its
    // start.
    x = std::max(x, area.left());
    setGeometry(x, up ? aboveEdge.y() - height : below.y(), width, height);
    show();
    // The list refuses focus, so the field takes all keys; those that move in the list reach it
    // through eventFilter().
    m_search->setFocus();
    if (QListWidgetItem* item = m_list->currentItem())
        m_list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
}

QStringList LangMenu::shownCodes() const {
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        if (!m_list->item(i)->isHidden()) out << m_list->item(i)->data(kCodeRole).toString();
    return out;
}

// With WA_DeleteOnClose, close() only schedules the deletion, so the menu still exists when it
// emits. `code` is passed on without a check against the list.
void LangMenu::choose(const QString& code) {
    close();
    emit picked(code);
}

void LangMenu::applyFilter(const QString& typed) {
    // Built from the stored code, so matching uses the same names as the items show.
    const T t(m_uiLang);
    QListWidgetItem* first = nullptr;
    QListWidgetItem* current = nullptr;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        const QString code = item->data(kCodeRole).toString();
        const bool show = langMatches(t, code, typed);
        item->setHidden(!show);
        if (!show) continue;
        if (!first) first = item;
        if (code == m_current) current = item;
    }
    // With a filter the first match is highlighted, so Enter takes it; without one the current
    // language again.
    QListWidgetItem* highlight = typed.trimmed().isEmpty() && current ? current : first;
    // Null when nothing matches; the list then has no current item and Enter takes nothing. If the
    // current language is not in the list, an empty filter highlights the first item.
    m_list->setCurrentItem(highlight);
    if (highlight) m_list->scrollToItem(highlight);
    // The list and the no-match label take turns in the same place.
    m_list->setVisible(first != nullptr);
    m_noMatch->setVisible(first == nullptr);
}

// Steers the list while focus stays in the search field. Returning true ends a key here; keys not
// named in the switch go on to the field as typing.
bool LangMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                QApplication::sendEvent(m_list, event);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Enter takes a language only if the filter still shows it, and is swallowed
                // either way.
                if (QListWidgetItem* item = m_list->currentItem(); item && !item->isHidden())
                    choose(item->data(kCodeRole).toString());
                return true;
            case Qt::Key_Escape:
                close();
                return true;
            default:
                break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Lays out the title, status and language rows from top to bottom. Both pickers work on the same
// state, and their bool says which side each one changes.
Header::Header(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    QFont titleFont = theme::font(theme::kHeaderTitle, 800);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    auto* title = new ElidedLabel(titleFont, theme::text(), this);
    title->setObjectName(QStringLiteral("title"));
    m_title = title;
    titleRow->addWidget(title, 1);
    m_licence = new QToolButton(this);
    m_licence->setObjectName(QStringLiteral("licences"));
    m_licence->setIcon(icons::info(theme::secondary(), 22));
    m_licence->setIconSize({22, 22});
    m_licence->setAutoRaise(true);
    m_licence->setCursor(Qt::PointingHandCursor);
    m_licence->setStyleSheet(
        QStringLiteral("QToolButton{border:none;padding:4px;border-radius:6px;}"
                       "QToolButton:hover{background:#e6eaf3;}"));
    connect(m_licence, &QToolButton::clicked, this, &Header::licencesRequested);
    m_history = new QToolButton(this);
    m_history->setObjectName(QStringLiteral("history"));
    m_history->setIcon(icons::history(theme::secondary(), 22));
    m_history->setIconSize({22, 22});
    m_history->setAutoRaise(true);
    m_history->setCursor(Qt::PointingHandCursor);
    // Copied from the licence button, whose style sheet therefore has to be set earlier.
    m_history->setStyleSheet(m_licence->styleSheet());
    connect(m_history, &QToolButton::clicked, this, &Header::historyRequested);
    // Added before the licence button although created after it; the order of these calls decides
    // the order on screen.
    titleRow->addWidget(m_history, 0, Qt::AlignVCenter);
    titleRow->addWidget(m_licence, 0, Qt::AlignVCenter);
    col->addLayout(titleRow);

    col->addSpacing(4);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    m_dot = new Dot(this);
    statusRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setFont(theme::font(theme::kSmall));
    m_status->setWordWrap(true);
    statusRow->addWidget(m_status, 1);
    col->addLayout(statusRow);

    col->addSpacing(14);
    auto* row = new QFrame(this);
    row->setObjectName(QStringLiteral("langRow"));
    row->setMinimumHeight(44);
    row->setStyleSheet(
        QStringLiteral("QFrame#langRow{background:white;border:1px solid %1;border-radius:12px;}")
            .arg(theme::css(theme::outline())));
    auto* rowLayout = new QHBoxLayout(row);
    // The 1 px margin keeps the pickers and the swap button from painting over the row's border.
    rowLayout->setContentsMargins(1, 1, 1, 1);
    rowLayout->setSpacing(0);
    m_mine = new LangPick(state, true, row);
    m_mine->setObjectName(QStringLiteral("pickMine"));
    m_partner = new LangPick(state, false, row);
    m_partner->setObjectName(QStringLiteral("pickPartner"));
    m_swap = new QToolButton(row);
    m_swap->setObjectName(QStringLiteral("swap"));
    m_swap->setIcon(icons::swap(theme::secondary(), 20));
    m_swap->setIconSize({20, 20});
    m_swap->setFixedSize(44, 44);
    m_swap->setCursor(Qt::PointingHandCursor);
    m_swap->setStyleSheet(
        QStringLiteral("QToolButton{border:none;background:transparent;}"
                       "QToolButton:hover{background:#f4f6fb;}"));
    // A swap is picking the partner's code for my side: pickLang() sees the clash and gives the
    // partner my old code.
    connect(m_swap, &QToolButton::clicked, this,
            [this] { pickLang(m_state, true, m_state.partnerLang().code()); });
    rowLayout->addWidget(m_mine, 1);
    rowLayout->addWidget(vline(row));
    rowLayout->addWidget(m_swap);
    rowLayout->addWidget(vline(row));
    rowLayout->addWidget(m_partner, 1);
    col->addWidget(row);
}

void Header::rebuild(const T& t, bool modelReady, bool trusted) {
    // ElidedLabel and Dot are local to this .cpp, so the members are plain QWidget pointers. The
    // casts here and below hold as long as the constructor creates these types.
    static_cast<ElidedLabel*>(m_title)->setText(t.title());
    m_licence->setToolTip(t.licenses());
    m_licence->setAccessibleName(t.licenses());
    m_history->setToolTip(t.historyTitle());
    m_history->setAccessibleName(t.historyTitle());
    m_swap->setToolTip(t.swap());
    m_swap->setAccessibleName(t.swap());
    QString text;
    QColor dot, color;
    // One message at a time: a missing model comes first, so with both flags false the text is
    // modelMissing(), and axMissing() appears once the model is ready.
    if (modelReady && trusted) {
        text = t.modelReady();
        dot = theme::primary();
        color = theme::secondary();
    } else {
        text = modelReady ? t.axMissing() : t.modelMissing();
        dot = color = theme::warning();
    }
    m_status->setText(text);
    m_status->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(color)));
    static_cast<Dot*>(m_dot)->setColor(dot);
    m_mine->setLang(t, m_state.myLang().code());
    m_partner->setLang(t, m_state.partnerLang().code());
}

QString Header::statusText() const {
    return m_status->text();
}

}  // namespace quillara
