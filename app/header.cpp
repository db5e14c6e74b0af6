#include "app/header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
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

QString nativeName(const QString& code) {
    const Lang* row = langByCode(u16view(code));
    if (!row) return {};
    return toQString(row->nativeName);
}

// One line of text, cut with an ellipsis when it does not fit.
class ElidedLabel : public QWidget {
public:
    ElidedLabel(QFont font, QColor color, QWidget* parent) : QWidget(parent), m_color(color) {
        setFont(font);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void setText(const QString& text) {
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height() + 2}; }
    QSize minimumSizeHint() const override { return {10, fontMetrics().height() + 2}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(m_color);
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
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
    if (other.code() == code) other.set(old);
    self.set(code);
}

QString langMenuText(const T& t, const QString& code) {
    QString text = t.langName(code);
    const QString native = nativeName(code);
    if (!native.isEmpty() && native != text) text += QStringLiteral(" · ") + native;
    if (isWeakLang(code)) text += QStringLiteral("  ⚠");
    return text;
}

LangPick::LangPick(AppState& state, bool isMine, QWidget* parent)
    : QPushButton(parent), m_state(state), m_isMine(isMine) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"
                                 "QPushButton:hover{background:#f4f6fb;}"));
    connect(this, &QPushButton::clicked, this, &LangPick::open);
}

void LangPick::setLang(const T& t, const QString& code) {
    m_code = code;
    m_label = m_isMine ? t.me() : t.them();
    m_name = t.langName(code);
    setToolTip(m_label);
    setAccessibleName(m_label + QLatin1Char(' ') + m_name);
    updateGeometry();
    update();
}

QSize LangPick::sizeHint() const { return {160, 44}; }
QSize LangPick::minimumSizeHint() const { return {80, 44}; }

void LangPick::paintEvent(QPaintEvent* e) {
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
    const int nameW = std::max(0, r.right() - arrow - nameLeft);
    p.setFont(nameFont);
    p.setPen(theme::primary());
    const QString name = QFontMetrics(nameFont).elidedText(m_name, Qt::ElideRight, nameW);
    const int drawnW = QFontMetrics(nameFont).horizontalAdvance(name);
    p.drawText(QRect(nameLeft, r.top(), nameW, r.height()), Qt::AlignVCenter | Qt::AlignLeft, name);
    const QPixmap pm = icons::dropDown(theme::primary(), arrow).pixmap(arrow, arrow, QIcon::Normal);
    p.drawPixmap(nameLeft + drawnW, r.center().y() - arrow / 2 + 1, pm);
}

void LangPick::open() {
    const T t(m_state.myLang().code());
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("langMenu"));
    QAction* current = nullptr;
    for (const QString& code : langs()) {
        QAction* a = menu.addAction(langMenuText(t, code));
        a->setData(code);
        a->setCheckable(true);
        if (code == m_code) {
            a->setChecked(true);
            current = a;
        }
    }
    // One scrolling column of about ten items, below the picker.
    menu.setMaximumHeight(10 * 48 + 8);
    menu.setMinimumWidth(width());
    m_menu = &menu;
    emit menuShown(&menu);
    QAction* chosen = menu.exec(mapToGlobal(QPoint(0, height())), current);
    m_menu = nullptr;
    if (!chosen) return;
    // The menu has closed: picking may rebuild this widget's texts.
    pickLang(m_state, m_isMine, chosen->data().toString());
}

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
    m_licence->setStyleSheet(QStringLiteral("QToolButton{border:none;padding:4px;border-radius:6px;}"
                                            "QToolButton:hover{background:#e6eaf3;}"));
    connect(m_licence, &QToolButton::clicked, this, &Header::licencesRequested);
    m_history = new QToolButton(this);
    m_history->setObjectName(QStringLiteral("history"));
    m_history->setIcon(icons::history(theme::secondary(), 22));
    m_history->setIconSize({22, 22});
    m_history->setAutoRaise(true);
    m_history->setCursor(Qt::PointingHandCursor);
    m_history->setStyleSheet(m_licence->styleSheet());
    connect(m_history, &QToolButton::clicked, this, &Header::historyRequested);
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
    row->setStyleSheet(QStringLiteral("QFrame#langRow{background:white;border:1px solid %1;border-radius:12px;}")
                           .arg(theme::css(theme::outline())));
    auto* rowLayout = new QHBoxLayout(row);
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
    m_swap->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"
                                         "QToolButton:hover{background:#f4f6fb;}"));
    connect(m_swap, &QToolButton::clicked, this, [this] { pickLang(m_state, true, m_state.partnerLang().code()); });
    rowLayout->addWidget(m_mine, 1);
    rowLayout->addWidget(vline(row));
    rowLayout->addWidget(m_swap);
    rowLayout->addWidget(vline(row));
    rowLayout->addWidget(m_partner, 1);
    col->addWidget(row);
}

void Header::rebuild(const T& t, bool modelReady, bool trusted) {
    static_cast<ElidedLabel*>(m_title)->setText(t.title());
    m_licence->setToolTip(t.licenses());
    m_licence->setAccessibleName(t.licenses());
    m_history->setToolTip(t.historyTitle());
    m_history->setAccessibleName(t.historyTitle());
    m_swap->setToolTip(t.swap());
    m_swap->setAccessibleName(t.swap());
    QString text;
    QColor dot, color;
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

QString Header::statusText() const { return m_status->text(); }

}  // namespace quillara
