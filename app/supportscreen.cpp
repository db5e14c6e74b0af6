/*
 * Draws the support entry button and runs the form behind it, whose input is checked, packed into
 * one body and handed to ServiceApi. Three SupportField widgets each wrap an editor with its
 * label, counter and error line; send() reads them, writes errors back and goes on when all three
 * pass. m_sending holds off a second request until the answer's callback runs, and m_closed keeps
 * that callback silent once Back was pressed. Success leaves through the sent signal, while a
 * failure stays on the screen in a bar that hides itself.
 */
#include "app/supportscreen.h"

#include "app/serviceapi.h"
#include "app/theme.h"
#include "app/widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace quillara {

namespace {

// Lengths are counted in QString units (UTF-16), so an emoji outside the basic plane uses two of
// the 100; the counter, the trimming and QLineEdit's own limit all count this way.
constexpr int kMaxSubject = 100;
constexpr int kMaxMessage = 3000;
constexpr int kMaxEmail = 120;
const QColor kError(0xB3, 0x26, 0x1E);  // the error line and border of an invalid field

struct Variants {
    const char* ko;
    const char* ja;
    const char* en;
};

// The switch has no default, so a compiler that warns about unhandled enumerators points at a
// SupportText added without its texts. The return after it is for a value outside the enum's
// names.
Variants variants(SupportText which) {
    switch (which) {
        case SupportText::title:
            return {"문의하기", "お問い合わせ", "Contact us"};
        case SupportText::intro:
            return {
                "불편한 점이나 번역이 이상한 곳을 알려 주세요. 사진(화면 캡처)을 붙이면 더 빨리 고칠 수 "
                "있어요.",
                "不便な点や翻訳がおかしい箇所を教えてください。写真(スクリーンショット)"
                "を添付すると早く直せます。",
                "Tell us what went wrong or which translation looks off. Attaching a screenshot helps us fix "
                "it "
                "faster."};
        case SupportText::subject:
            return {"제목", "件名", "Subject"};
        case SupportText::message:
            return {"내용", "内容", "Message"};
        case SupportText::email:
            return {"답장 받을 이메일 (선택)", "返信先メールアドレス(任意)", "Email for a reply (optional)"};
        case SupportText::required:
            return {"입력해 주세요", "入力してください", "Required"};
        case SupportText::badEmail:
            return {"이메일 주소를 확인해 주세요", "メールアドレスを確認してください",
                    "Check the email address"};
        case SupportText::send:
            return {"보내기", "送信", "Send"};
        case SupportText::note:
            return {"보낸 내용은 답변에만 쓰고 1년 뒤 지워요(사진은 30일).",
                    "送信内容は返信にのみ使用し、1年後に削除します(写真は30日)。",
                    "We use this only to reply and delete it after a year (photos after 30 days)."};
        case SupportText::sent:
            return {"문의를 보냈어요. 이메일을 남기셨다면 답장을 드릴게요.",
                    "お問い合わせを送信しました。メールアドレスを入力した場合は返信します。",
                    "Sent. If you left an email, we will reply there."};
        case SupportText::tryAgain:
            return {"잠시 뒤 다시 보내 주세요.", "しばらくしてからもう一度送信してください。",
                    "Please try again in a moment."};
        case SupportText::sendFailed:
            return {"보내지 못했어요. 인터넷 연결을 확인해 주세요.",
                    "送信できませんでした。インターネット接続を確認してください。",
                    "Couldn't send. Check your internet connection."};
    }
    return {"", "", ""};
}

void drawMail(QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF env = r.adjusted(1, 4, -1, -4);
    p.drawRoundedRect(env, 2.5, 2.5);
    QPainterPath flap;
    flap.moveTo(env.topLeft() + QPointF(1.5, 1.5));
    flap.lineTo(env.center().x(), env.center().y() + 1);
    flap.lineTo(env.topRight() + QPointF(-1.5, 1.5));
    p.drawPath(flap);
}

void drawChevron(QPainter& p, const QRectF& r, const QColor& c, bool left) {
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double cx = r.center().x(), cy = r.center().y(), d = r.width() / 5;
    QPainterPath path;
    if (left) {
        path.moveTo(cx + d / 2, cy - d);
        path.lineTo(cx - d / 2, cy);
        path.lineTo(cx + d / 2, cy + d);
    } else {
        path.moveTo(cx - d / 2, cy - d);
        path.lineTo(cx + d / 2, cy);
        path.lineTo(cx - d / 2, cy + d);
    }
    p.drawPath(path);
}

// The top bar's back action: a left-pointing arrow.
class BackButton : public QAbstractButton {
public:
    explicit BackButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("supportBack"));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xE6, 0xEA, 0xF3));
            p.drawEllipse(rect());
        }
        p.setPen(QPen(theme::text(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The QRectF centre of the 40 px button is (20, 20), where QRect's integer centre would be
        // (19, 19) and put the arrow off the circle's middle. The tip then falls at (13, 20).
        const QPointF c = QRectF(rect()).center();
        p.drawLine(c + QPointF(-7, 0), c + QPointF(7, 0));
        p.drawLine(c + QPointF(-7, 0), c + QPointF(-1, -6));
        p.drawLine(c + QPointF(-7, 0), c + QPointF(-1, 6));
    }
};

// A multi-line field that moves focus on Tab instead of typing it.
class MessageEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
            e->ignore();
            focusNextPrevChild(e->key() == Qt::Key_Tab);
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
};

}  // namespace

QString supportText(const QString& lang, SupportText which) {
    const Variants v = variants(which);
    if (lang == QLatin1String("ko")) return QString::fromUtf8(v.ko);
    if (lang == QLatin1String("ja")) return QString::fromUtf8(v.ja);
    return QString::fromUtf8(v.en);
}

bool validSupportEmail(const QString& value) {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral(R"([A-Za-z0-9._+-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+)")));
    const QString v = value.trimmed();
    return v.isEmpty() || re.match(v).hasMatch();
}

// ---- SupportTile ----------------------------------------------------------------------------

SupportTile::SupportTile(QWidget* parent, const QString& uiLang) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("supportTile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rebuild(T(uiLang));
}

void SupportTile::rebuild(const T& t) {
    setText(supportText(t.lang(), SupportText::title));
    setAccessibleName(text());
    updateGeometry();
}

QSize SupportTile::sizeHint() const {
    return {240, 56};
}

void SupportTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse() || hasFocus())
        p.fillRect(rect(), QColor(0x27, 0x40, 0x7A, isDown() ? 28 : 14));
    const int h = height();
    drawMail(p, QRectF(0, (h - 24) / 2.0, 24, 24), theme::primary());
    p.setPen(theme::text());
    p.setFont(theme::font(theme::kBody + 2, 500));
    // The text starts after the 24 px icon and a 16 px gap and ends 8 px before the 24 px chevron:
    // on a tile 240 wide it runs from 40 to 208, and the chevron starts at 216.
    p.drawText(QRect(40, 0, width() - 40 - 32, h), Qt::AlignVCenter | Qt::AlignLeft, text());
    drawChevron(p, QRectF(width() - 24, (h - 24) / 2.0, 24, 24), theme::secondary(), false);
}

// ---- SupportField ---------------------------------------------------------------------------

class SupportField : public QWidget {
public:
    // Makes exactly one editor, m_edit when `multiLine` is set and m_line otherwise; value() and
    // editor() choose by whether m_line is null. The counter label exists either way, and
    // `counter` decides whether it is shown.
    SupportField(const QString& label, int maxLength, bool multiLine, bool counter, QWidget* parent)
        : QWidget(parent), m_max(maxLength) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        m_label = new QLabel(label, this);
        m_label->setFont(theme::font(theme::kCaption, 600));
        m_label->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::secondary())));
        column->addWidget(m_label);
        if (multiLine) {
            m_edit = new MessageEdit(this);
            theme::mark(m_edit, "field");
            // QPlainTextEdit declines focusNextPrevChild while Tab counts as text, so
            // MessageEdit's key handler depends on this being set.
            m_edit->setTabChangesFocus(true);
            m_edit->setAccessibleName(label);
            const int line = QFontMetrics(m_edit->font()).lineSpacing();
            // The part of the editor's height that is not text: 20 px plus the document margin
            // twice. With Qt's default margin of 4 that is 28, so six lines of 20 px give a height
            // of 148.
            const int frame = 2 * 2 + 2 * 8 + int(m_edit->document()->documentMargin() * 2);
            m_edit->setMinimumHeight(6 * line + frame);
            m_edit->setMaximumHeight(12 * line + frame);
            connect(m_edit, &QPlainTextEdit::textChanged, this, [this, frame] {
                // Enforce the limit on typing and pasting alike.
                const QString text = m_edit->toPlainText();
                if (text.size() > m_max) {
                    // setPlainText emits textChanged, and the blocker keeps that from running this
                    // handler inside itself.
                    const QSignalBlocker block(m_edit);
                    QTextCursor c = m_edit->textCursor();
                    // setPlainText sends the cursor to the start, so its place is saved first and
                    // capped at the new end. Pasting 50 characters at position 100 of a 2990
                    // character message makes 3040: the last 40 go, and the cursor stays at 150.
                    // Pasted at the end, they leave it at 3040, which becomes 3000.
                    const int pos = std::min<int>(c.position(), m_max);
                    m_edit->setPlainText(text.left(m_max));
                    c = m_edit->textCursor();
                    c.setPosition(pos);
                    m_edit->setTextCursor(c);
                }
                // Grow with the text from 6 to 12 lines; longer text scrolls inside.
                m_edit->setFixedHeight(textLinesHeight(*m_edit, 6, 12) + frame);
                updateCounter();
            });
            m_edit->setFixedHeight(6 * line + frame);
            column->addWidget(m_edit);
        } else {
            m_line = new QLineEdit(this);
            theme::mark(m_line, "field");
            m_line->setMaxLength(maxLength);
            m_line->setAccessibleName(label);
            connect(m_line, &QLineEdit::textChanged, this, [this] { updateCounter(); });
            column->addWidget(m_line);
        }
        auto* under = new QHBoxLayout;
        under->setContentsMargins(12, 0, 12, 0);
        m_error = new QLabel(this);
        m_error->setFont(theme::font(theme::kCaption));
        m_error->setStyleSheet(QStringLiteral("color:%1;").arg(kError.name()));
        m_error->setWordWrap(true);
        under->addWidget(m_error, 1);
        m_counter = new QLabel(this);
        m_counter->setFont(theme::font(theme::kCaption));
        m_counter->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::secondary())));
        m_counter->setVisible(counter);
        under->addWidget(m_counter, 0, Qt::AlignRight | Qt::AlignTop);
        column->addLayout(under);
        updateCounter();
        setError({});
    }

    QString value() const { return m_line ? m_line->text() : m_edit->toPlainText(); }
    // Null in a multi-line field, as edit() is in a single-line one; callers must know which kind
    // they built.
    QLineEdit* line() const { return m_line; }
    QPlainTextEdit* edit() const { return m_edit; }
    QWidget* editor() const { return m_line ? static_cast<QWidget*>(m_line) : m_edit; }
    QString error() const { return m_error->text(); }

    // An empty `error` clears the field: the message goes, the border override is removed and the
    // label returns to its normal colour. send() calls this for valid fields too, which wipes
    // marks left by an earlier try.
    void setError(const QString& error) {
        m_error->setText(error);
        // The empty line stays beside a visible counter. isVisible() is false until the screen is
        // shown, so the constructor's own call starts with the line hidden.
        m_error->setVisible(!error.isEmpty() || m_counter->isVisible());
        // An invalid field shows its border in the error colour.
        editor()->setStyleSheet(
            error.isEmpty() ? QString()
                            : QStringLiteral("border: 2px solid %1; padding: 7px 9px;").arg(kError.name()));
        m_label->setStyleSheet(QStringLiteral("color:%1;")
                                   .arg(error.isEmpty() ? theme::css(theme::secondary()) : kError.name()));
    }

private:
    void updateCounter() { m_counter->setText(QStringLiteral("%1/%2").arg(value().size()).arg(m_max)); }

    int m_max;
    QLabel* m_label;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_edit = nullptr;
    QLabel* m_error;
    QLabel* m_counter;
};

// ---- SupportScreen --------------------------------------------------------------------------

SupportScreen::SupportScreen(ServiceApi& api, QString uiLang, QWidget* parent)
    : QWidget(parent), m_api(api), m_lang(std::move(uiLang)) {
    setObjectName(QStringLiteral("supportScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Top bar: back and title.
    auto* bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 16, 0);
    barRow->setSpacing(8);
    m_back = new BackButton(bar);
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setAccessibleName(QStringLiteral("Back"));
    barRow->addWidget(m_back);
    auto* title = new QLabel(supportText(m_lang, SupportText::title), bar);
    title->setObjectName(QStringLiteral("supportTitle"));
    title->setFont(theme::font(20, 700));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::text())));
    barRow->addWidget(title, 1);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(scroll);
    column->setAutoFillBackground(true);
    column->setPalette(pal);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(0);

    auto* intro = new Paragraph(column);
    intro->setObjectName(QStringLiteral("supportIntro"));
    intro->setFont(theme::font(theme::kBody));
    intro->setPlainText(supportText(m_lang, SupportText::intro));
    col->addWidget(intro);
    col->addSpacing(16);
    m_subject = new SupportField(supportText(m_lang, SupportText::subject), kMaxSubject, false, true, column);
    m_subject->line()->setObjectName(QStringLiteral("supportSubject"));
    col->addWidget(m_subject);
    col->addSpacing(8);
    m_message = new SupportField(supportText(m_lang, SupportText::message), kMaxMessage, true, true, column);
    m_message->edit()->setObjectName(QStringLiteral("supportMessage"));
    col->addWidget(m_message);
    col->addSpacing(8);
    m_email = new SupportField(supportText(m_lang, SupportText::email), kMaxEmail, false, false, column);
    m_email->line()->setObjectName(QStringLiteral("supportEmail"));
    m_email->line()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                                         Qt::ImhNoPredictiveText);
    col->addWidget(m_email);
    col->addSpacing(20);
    m_send = new QPushButton(supportText(m_lang, SupportText::send), column);
    m_send->setObjectName(QStringLiteral("supportSend"));
    m_send->setCursor(Qt::PointingHandCursor);
    theme::mark(m_send, "filled");
    m_send->setStyleSheet(QStringLiteral("padding-top:12px; padding-bottom:12px;"));
    col->addWidget(m_send);
    // A child of the button, so it is drawn over it and its position is in the button's
    // coordinates.
    m_spinner = new BusySpinner(m_send);
    m_spinner->hide();
    col->addSpacing(12);
    auto* note = new QLabel(supportText(m_lang, SupportText::note), column);
    note->setObjectName(QStringLiteral("supportNote"));
    note->setWordWrap(true);
    note->setFont(theme::font(theme::kCaption));
    note->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::secondary())));
    col->addWidget(note);
    col->addStretch(1);
    scroll->setWidget(column);
    outer->addWidget(scroll, 1);

    // Message bar, over the bottom of the screen.
    m_bar = new QLabel(this);
    m_bar->setObjectName(QStringLiteral("supportMessageBar"));
    m_bar->setWordWrap(true);
    theme::mark(m_bar, "messageBar");
    m_bar->hide();
    m_barTimer = new QTimer(this);
    m_barTimer->setSingleShot(true);
    m_barTimer->setInterval(4000);
    connect(m_barTimer, &QTimer::timeout, m_bar, &QWidget::hide);

    connect(m_back, &QAbstractButton::clicked, this, [this] {
        // Set before the signal, since a directly connected host may act on it at once. It is
        // never set back, as each opening makes a new screen.
        m_closed = true;  // an answer arriving now is dropped
        emit backRequested();
    });
    // Return leads from the subject to the message and from the email to sending; in the message
    // it stays a line break.
    connect(m_subject->line(), &QLineEdit::returnPressed, this, [this] { m_message->edit()->setFocus(); });
    connect(m_email->line(), &QLineEdit::returnPressed, this, &SupportScreen::send);
    connect(m_send, &QPushButton::clicked, this, &SupportScreen::send);
}

SupportScreen::~SupportScreen() = default;

QLineEdit* SupportScreen::subjectField() const {
    return m_subject->line();
}
QPlainTextEdit* SupportScreen::messageField() const {
    return m_message->edit();
}
QLineEdit* SupportScreen::emailField() const {
    return m_email->line();
}
QString SupportScreen::subjectError() const {
    return m_subject->error();
}
QString SupportScreen::messageError() const {
    return m_message->error();
}
QString SupportScreen::emailError() const {
    return m_email->error();
}
QString SupportScreen::messageText() const {
    // isVisible() also needs the screen itself to be shown, so a bar raised on a hidden screen
    // reads as empty.
    return m_bar->isVisible() ? m_bar->text() : QString();
}

void SupportScreen::send() {
    // Return in the email field gets here even while the button is disabled, so the flag, not the
    // button, stops a second request.
    if (m_sending) return;
    const QString required = supportText(m_lang, SupportText::required);
    const bool subjectOk = !m_subject->value().trimmed().isEmpty();
    const bool messageOk = !m_message->value().trimmed().isEmpty();
    const bool emailOk = validSupportEmail(m_email->value());
    // Every field is marked before the early return, so one press shows all the errors together
    // and clears those that were put right.
    m_subject->setError(subjectOk ? QString() : required);
    m_message->setError(messageOk ? QString() : required);
    m_email->setError(emailOk ? QString() : supportText(m_lang, SupportText::badEmail));
    if (!subjectOk || !messageOk || !emailOk) return;

    setSending(true);
    const QByteArray body = supportBody(m_subject->value(), m_message->value(), m_email->value(), m_lang, {});
    m_api.support(body, this, [this](const ServiceResult& result) {
        // Comes before the m_closed test and the outcome, so the flag and the button are restored
        // on each path.
        setSending(false);
        if (m_closed) return;
        if (result.ok()) {
            // The host may close the screen from this signal, so the callback touches nothing of
            // the object afterwards.
            emit sent(supportText(m_lang, SupportText::sent));
            return;
        }
        // The kind is tested first because the status belongs to an answer from the service. 429
        // means too many requests, so the text asks for patience instead of blaming the
        // connection.
        if (result.kind == ServiceResult::Kind::api && result.error.status == 429) {
            say(supportText(m_lang, SupportText::tryAgain));
        } else {
            // The log gets the detail, the user a general text. The fixed "%s" format keeps
            // percent signs in the message from being read as placeholders.
            qDebug("[support] %s",
                   qPrintable(result.kind == ServiceResult::Kind::api ? result.error.toString()
                                                                      : result.description));
            say(supportText(m_lang, SupportText::sendFailed));
        }
    });
}

// Switches the flag, the button and the spinner together, so they cannot disagree. The label is
// emptied to make room for the spinner and put back afterwards.
void SupportScreen::setSending(bool sending) {
    m_sending = sending;
    m_send->setEnabled(!sending);
    m_send->setText(sending ? QString() : supportText(m_lang, SupportText::send));
    if (sending) {
        m_spinner->move((m_send->width() - m_spinner->width()) / 2,
                        (m_send->height() - m_spinner->height()) / 2);
        m_spinner->show();
    } else {
        m_spinner->hide();
    }
}

void SupportScreen::say(const QString& text) {
    m_bar->setText(text);
    m_bar->show();
    m_bar->raise();
    // Called directly to measure and place the bar for the new text. The handler does not use its
    // event, which is what allows null here.
    resizeEvent(nullptr);
    // Restarting a running timer gives a second message its full 4 seconds.
    m_barTimer->start();
}

void SupportScreen::resizeEvent(QResizeEvent*) {
    // Leaves 16 px on each side up to a width of 560: a 400 px screen gives 368 at x 16, an 800 px
    // one 560 at x 120.
    const int w = std::min(width() - 32, 560);
    // The width comes first because the height of a wrapped label depends on it; adjustSize then
    // finds the height that move() needs to leave 16 px below.
    m_bar->setFixedWidth(w);
    m_bar->adjustSize();
    m_bar->move((width() - w) / 2, height() - m_bar->height() - 16);
    // The button may have changed size during a request. A hidden spinner can wait, because
    // setSending centres it before showing it.
    if (m_spinner->isVisible())
        m_spinner->move((m_send->width() - m_spinner->width()) / 2,
                        (m_send->height() - m_spinner->height()) / 2);
}

}  // namespace quillara
