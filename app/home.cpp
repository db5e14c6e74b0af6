#include "app/home.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/appstate.h"
#include "app/header.h"
#include "app/icons.h"
#include "app/languages.h"
#include "app/namescard.h"
#include "app/theme.h"
#include "app/uitexts.h"
#include "text/text.h"

namespace quillara {

namespace {

std::u16string_view view(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

QString fromU16(const std::u16string& s) {
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

// An item with `gap` logical pixels of space above it; hiding the wrapper hides both.
QWidget* gapped(QWidget* item, int gap, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, gap, 0, 0);
    l->setSpacing(0);
    l->addWidget(item);
    return w;
}

QFrame* divider(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFixedHeight(1);
    f->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(theme::css(theme::line())));
    return f;
}

// An 18 x 18 turning arc: the busy Translate button.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(18, 18);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_timer.setInterval(16);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 12) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Qt::white, 2.2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawArc(QRectF(2, 2, 14, 14), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

QToolButton* iconButton(const QIcon& icon, const char* name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(icon);
    b->setIconSize({22, 22});
    b->setFixedSize(40, 40);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:20px;background:transparent;}"
                                    "QToolButton:hover{background:#e6eaf3;}"));
    return b;
}

// ---------------------------------------------------------------------------------------------
// PLACEHOLDERS. The model card, the accessibility panel, the shortcut rows and the support entry
// are built in their own modules; until those are part of the program these stand-ins show the
// same texts in the same places, so the home screen can be laid out and tried. Each is replaced
// by the real widget once it exists.
// ---------------------------------------------------------------------------------------------

QString sizeText(double bytes) { return QString::number(bytes / 1e9, 'f', 1) + QStringLiteral("GB"); }

class PlaceholderModelCard : public QFrame {
public:
    explicit PlaceholderModelCard(ModelStatus& model, QWidget* parent) : QFrame(parent), m_model(model) {
        setObjectName(QStringLiteral("modelCard"));
        setStyleSheet(QStringLiteral("QFrame#modelCard{background:white;border:2px solid %1;border-radius:14px;}")
                          .arg(theme::css(theme::primary())));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(20, 20, 20, 20);
        col->setSpacing(8);
        m_title = new QLabel(this);
        theme::mark(m_title, "heading");
        m_title->setWordWrap(true);
        col->addWidget(m_title);
        m_bar = new QProgressBar(this);
        m_bar->setTextVisible(false);
        m_bar->setFixedHeight(6);
        m_bar->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:3px;}"
                                            "QProgressBar::chunk{background:%2;border-radius:3px;}")
                                 .arg(theme::css(theme::line()), theme::css(theme::primary())));
        col->addWidget(m_bar);
        m_amount = new QLabel(this);
        m_amount->setFont(theme::font(theme::kCaption));
        theme::mark(m_amount, "secondary");
        col->addWidget(m_amount);
        m_body = new QLabel(this);
        m_body->setWordWrap(true);
        theme::mark(m_body, "secondary");
        col->addWidget(m_body);
        m_button = new QPushButton(this);
        m_button->setObjectName(QStringLiteral("modelButton"));
        col->addWidget(m_button, 0, Qt::AlignLeft);
        connect(m_button, &QPushButton::clicked, this, [this] {
            if (m_model.state().status == PlamoStatus::downloading)
                m_model.cancel();
            else
                m_model.download();
        });
    }
    void rebuild(const T& t) {
        const PlamoModelState s = m_model.state();
        const QString size = sizeText(double(kPlamoBytes));
        const int percent = int(s.progress * 100.0);
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(s.progress * 1000));
        m_bar->setVisible(s.status == PlamoStatus::downloading || s.status == PlamoStatus::verifying ||
                          s.status == PlamoStatus::checking);
        if (s.status != PlamoStatus::downloading) m_bar->setRange(0, 0);
        m_amount->setVisible(s.status == PlamoStatus::downloading);
        m_amount->setText(QString::number(s.progress * double(kPlamoBytes) / 1e9, 'f', 1) + QStringLiteral(" / ") + size);
        m_button->setVisible(s.status == PlamoStatus::absent || s.status == PlamoStatus::failed ||
                             s.status == PlamoStatus::downloading);
        theme::mark(m_button, s.status == PlamoStatus::downloading ? "text" : "filled");
        m_button->setText(s.status == PlamoStatus::downloading ? t.cancel()
                          : s.progress > 0                     ? t.resume()
                                                               : t.getModel(size));
        m_body->setVisible(true);
        switch (s.status) {
        case PlamoStatus::checking: m_title->setText({}); m_body->setVisible(false); break;
        case PlamoStatus::ready: m_title->setText(t.modelReady()); m_body->setVisible(false); break;
        case PlamoStatus::verifying: m_title->setText(t.verifying()); m_body->setVisible(false); break;
        case PlamoStatus::downloading: m_title->setText(t.downloading(percent)); m_body->setText(t.downloadingBody()); break;
        case PlamoStatus::absent: m_title->setText(t.needModelTitle()); m_body->setText(t.needModel(size)); break;
        case PlamoStatus::failed: m_title->setText(t.failedTitle()); m_body->setText(t.failed()); break;
        }
        m_title->setVisible(!m_title->text().isEmpty());
    }

private:
    ModelStatus& m_model;
    QLabel* m_title;
    QProgressBar* m_bar;
    QLabel* m_amount;
    QLabel* m_body;
    QPushButton* m_button;
};

class PlaceholderAxPanel : public QFrame {
public:
    PlaceholderAxPanel(std::function<void()> ask, QWidget* parent) : QFrame(parent) {
        setObjectName(QStringLiteral("axPanel"));
        setStyleSheet(QStringLiteral("QFrame#axPanel{background:%1;border-radius:12px;}").arg(theme::css(theme::warningBg())));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(16, 16, 16, 16);
        col->setSpacing(6);
        m_title = new QLabel(this);
        m_title->setFont(theme::font(theme::kSection, 700));
        m_title->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::warning())));
        m_title->setWordWrap(true);
        col->addWidget(m_title);
        m_body = new QLabel(this);
        m_body->setWordWrap(true);
        m_body->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::warning())));
        col->addWidget(m_body);
        col->addSpacing(4);
        m_button = new QPushButton(this);
        theme::mark(m_button, "warning");
        col->addWidget(m_button, 0, Qt::AlignLeft);
        connect(m_button, &QPushButton::clicked, this, [ask] { if (ask) ask(); });
    }
    void rebuild(const T& t) {
        m_title->setText(t.axTitle());
        m_body->setText(t.axNeed());
        m_button->setText(t.axAllow());
    }

private:
    QLabel* m_title;
    QLabel* m_body;
    QPushButton* m_button;
};

class PlaceholderKeyRow : public QWidget {
public:
    PlaceholderKeyRow(std::function<void()> action, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        m_keys = new QPushButton(this);
        m_keys->setMinimumHeight(38);
        m_keys->setFont(theme::font(theme::kOutput, 600));
        theme::mark(m_keys, "outlined");
        row->addWidget(m_keys, 0, Qt::AlignTop);
        auto* col = new QVBoxLayout;
        auto* line = new QHBoxLayout;
        m_title = new QLabel(this);
        theme::mark(m_title, "heading");
        m_title->setWordWrap(true);
        line->addWidget(m_title, 1);
        m_change = new QPushButton(this);
        theme::mark(m_change, "outlined");
        line->addWidget(m_change, 0, Qt::AlignTop);
        col->addLayout(line);
        m_body = new QLabel(this);
        m_body->setWordWrap(true);
        theme::mark(m_body, "secondary");
        col->addWidget(m_body);
        row->addLayout(col, 1);
        connect(m_keys, &QPushButton::clicked, this, [action] { action(); });
        connect(m_change, &QPushButton::clicked, this, [action] { action(); });
    }
    void rebuild(const T& t, const QStringList& keys, const QString& title, const QString& body, bool recording) {
        m_keys->setText(recording ? t.keysPress() : keys.join(QStringLiteral(" + ")));
        m_keys->setToolTip(t.keysChange());
        m_title->setText(title);
        m_change->setText(recording ? t.cancel() : t.keysChange());
        m_body->setText(recording ? t.keysRule() : body);
    }

private:
    QPushButton* m_keys;
    QLabel* m_title;
    QPushButton* m_change;
    QLabel* m_body;
};

class PlaceholderSupportTile : public QPushButton {
public:
    explicit PlaceholderSupportTile(QWidget* parent) : QPushButton(parent) {
        setObjectName(QStringLiteral("supportTile"));
        theme::mark(this, "text");
        setCursor(Qt::PointingHandCursor);
    }
    void rebuild(const T& t) {
        // The support screen keeps its own texts; this stand-in shows only its name.
        setText(t.set() == T::Set::ko ? QString::fromUtf8("문의하기")
                : t.set() == T::Set::ja ? QString::fromUtf8("お問い合わせ")
                                        : QStringLiteral("Contact support"));
    }
};

// ---------------------------------------------------------------------------------------------

}  // namespace

QString keyText(const QStringList& keys) { return keys.join(QLatin1Char('+')); }

QString voiceLang(const QString& code) {
    if (code == QLatin1String("zh-hans") || code == QLatin1String("zh")) return QStringLiteral("zh-CN");
    if (code == QLatin1String("zh-hant")) return QStringLiteral("zh-TW");
    if (code == QLatin1String("tl")) return QStringLiteral("fil");
    return code;
}

Dim::Dim(QWidget* parent) : QWidget(parent) {}

void Dim::setDimmed(bool dimmed) {
    if (dimmed == m_dimmed && (graphicsEffect() != nullptr) == dimmed) return;
    m_dimmed = dimmed;
    if (dimmed) {
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.35);
        setGraphicsEffect(effect);
    } else {
        setGraphicsEffect(nullptr);
    }
    // A disabled section takes neither pointer nor keyboard input.
    setEnabled(!dimmed);
}

Home::Home(AppState& state, HomeLinks links, QWidget* parent)
    : QWidget(parent), m_state(state), m_links(std::move(links)) {
    setObjectName(QStringLiteral("home"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::page());
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("column"));
    m_column->setAutoFillBackground(true);
    m_column->setPalette(pal);
    m_scroll->setWidget(m_column);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(pal);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(theme::kNarrowMargin, theme::kTopMargin, theme::kNarrowMargin, theme::kBottomMargin);

    // 1. Header.
    m_header = new Header(state, m_column);
    connect(m_header, &Header::licencesRequested, this, &Home::licencesRequested);
    m_layout->addWidget(m_header);

    // 2. Translation panel.
    m_panel = new Dim(m_column);
    m_panel->setObjectName(QStringLiteral("panel"));
    auto* panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    m_typeTitle = new QLabel(m_panel);
    theme::mark(m_typeTitle, "heading");
    panel->addWidget(m_typeTitle);
    panel->addSpacing(theme::kGapSmall);
    m_input = new QPlainTextEdit(m_panel);
    m_input->setObjectName(QStringLiteral("input"));
    theme::mark(m_input, "field");
    m_input->setTabChangesFocus(true);
    m_input->setFont(theme::font(15));
    connect(m_input->document(), &QTextDocument::contentsChanged, this, &Home::fitInput);
    panel->addWidget(m_input);
    panel->addSpacing(theme::kGapSmall);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    m_translate = new QPushButton(m_panel);
    m_translate->setObjectName(QStringLiteral("translate"));
    theme::mark(m_translate, "filled");
    m_translate->setCursor(Qt::PointingHandCursor);
    m_translate->setMinimumWidth(96);
    connect(m_translate, &QPushButton::clicked, this, &Home::translate);
    m_spinner = new Spinner(m_translate);
    m_spinner->hide();
    buttonRow->addWidget(m_translate);
    panel->addLayout(buttonRow);
    m_weakNote = new QLabel(m_panel);
    m_weakNote->setObjectName(QStringLiteral("weakNote"));
    m_weakNote->setFont(theme::font(theme::kSmall));
    m_weakNote->setWordWrap(true);
    m_weakNote->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::secondary())));
    panel->addWidget(gapped(m_weakNote, theme::kGapSmall, m_panel));
    m_outputBox = new QFrame(m_panel);
    m_outputBox->setObjectName(QStringLiteral("outputBox"));
    QColor box = theme::line();
    box.setAlphaF(0.55);
    m_outputBox->setStyleSheet(QStringLiteral("QFrame#outputBox{background:%1;border-radius:12px;}").arg(theme::css(box)));
    auto* boxLayout = new QVBoxLayout(m_outputBox);
    boxLayout->setContentsMargins(16, 16, 16, 16);
    m_outputLabel = new QLabel(m_outputBox);
    m_outputLabel->setObjectName(QStringLiteral("output"));
    m_outputLabel->setWordWrap(true);
    m_outputLabel->setTextFormat(Qt::RichText);
    m_outputLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_outputLabel->setFont(theme::font(theme::kOutput));
    m_outputLabel->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(theme::css(theme::text())));
    boxLayout->addWidget(m_outputLabel);
    panel->addWidget(gapped(m_outputBox, theme::kGapOutput, m_panel));
    m_actions = new QWidget(m_panel);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 4, 0, 0);
    actions->setSpacing(4);
    actions->addStretch(1);
    m_listen = iconButton(icons::speaker(theme::primary()), "listen", m_actions);
    m_copy = iconButton(icons::copy(theme::primary()), "copy", m_actions);
    connect(m_listen, &QToolButton::clicked, this, &Home::speakOutput);
    connect(m_copy, &QToolButton::clicked, this, &Home::copyOutput);
    actions->addWidget(m_listen);
    actions->addWidget(m_copy);
    panel->addWidget(m_actions);
    m_layout->addWidget(gapped(m_panel, theme::kGapPanel, m_column));

    // 3. Model card.
    m_modelCardInner = new PlaceholderModelCard(state.model(), m_column);
    m_modelCard = gapped(m_modelCardInner, theme::kGapPanel, m_column);
    m_layout->addWidget(m_modelCard);

    // 4. Accessibility panel.
    m_axPanelInner = new PlaceholderAxPanel([this] { if (m_links.ask) m_links.ask(); }, m_column);
    m_axPanel = gapped(m_axPanelInner, theme::kGapSection, m_column);
    m_layout->addWidget(m_axPanel);

    // 5. Desktop section.
    m_desktop = new Dim(m_column);
    m_desktop->setObjectName(QStringLiteral("desktop"));
    auto* desktop = new QVBoxLayout(m_desktop);
    desktop->setContentsMargins(0, 0, 0, 0);
    desktop->setSpacing(0);
    m_keyRows = new QWidget(m_desktop);
    auto* rows = new QVBoxLayout(m_keyRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(gapped(new PlaceholderKeyRow([this] { record(1); }, m_keyRows), theme::kGapSection, m_keyRows));
    rows->addWidget(gapped(new PlaceholderKeyRow([this] { record(2); }, m_keyRows), theme::kGapRows, m_keyRows));
    desktop->addWidget(m_keyRows);
    m_keysReset = new QPushButton(m_desktop);
    m_keysReset->setObjectName(QStringLiteral("keysReset"));
    theme::mark(m_keysReset, "text");
    connect(m_keysReset, &QPushButton::clicked, this, &Home::resetKeys);
    desktop->addWidget(m_keysReset, 0, Qt::AlignLeft);
    desktop->addWidget(gapped(divider(m_desktop), theme::kGapSection, m_desktop));
    m_names = new NamesCard(state, m_desktop);
    connect(m_names, &NamesCard::notice, this, &Home::showMessage);
    desktop->addWidget(gapped(m_names, theme::kGapSection, m_desktop));
    m_layout->addWidget(m_desktop);

    // 6. Support entry.
    m_layout->addWidget(gapped(divider(m_column), theme::kGapSection, m_column));
    auto* support = new PlaceholderSupportTile(m_column);
    connect(support, &QPushButton::clicked, this, &Home::supportRequested);
    m_support = support;
    m_layout->addWidget(gapped(m_support, 12, m_column));

    // 7. Footer.
    m_footer = new QLabel(QStringLiteral("Built with PLaMo"), m_column);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setAlignment(Qt::AlignHCenter);
    m_footer->setFont(theme::font(theme::kCaption));
    m_footer->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::secondary())));
    m_layout->addWidget(gapped(m_footer, theme::kGapFooter, m_column));
    m_layout->addStretch(1);

    // Message bar, above the column at the bottom of the window.
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("messageBar"));
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("QLabel{background:%1;color:white;border-radius:8px;padding:12px 16px;}")
                                 .arg(theme::css(theme::text())));
    m_message->hide();
    m_messageTimer = new QTimer(this);
    m_messageTimer->setSingleShot(true);
    m_messageTimer->setInterval(4000);
    connect(m_messageTimer, &QTimer::timeout, m_message, &QWidget::hide);

    // Start: lifecycle, permission, names, pair, model, UI language, shortcuts.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) refresh();
        else if (m_recording != 0 && m_links.cancel) m_links.cancel();
    });
    refresh();
    state.names().build();
    auto pushPair = [this] {
        m_state.bridge().setPair(m_state.myLang().code().toStdU16String(), m_state.partnerLang().code().toStdU16String());
        rebuild();
    };
    connect(&state.myLang(), &LangPref::changed, this, pushPair);
    connect(&state.partnerLang(), &LangPref::changed, this, pushPair);
    auto sendLang = [this] { if (m_links.setLang) m_links.setLang(m_state.myLang().code()); };
    connect(&state.myLang(), &LangPref::changed, this, sendLang);
    connect(&state.model(), &ModelStatus::changed, this, &Home::onModelState);
    m_state.bridge().setPair(m_state.myLang().code().toStdU16String(), m_state.partnerLang().code().toStdU16String());
    m_lastStatus = state.model().state().status;
    onModelState(state.model().state());
    sendLang();
    if (m_links.keys) {
        QPointer<Home> self(this);
        m_links.keys([self](std::optional<KeyList> keys) {
            if (!self || !keys || keys->size() != 2) return;
            self->m_keys = *keys;
            self->rebuild();
        });
    }
    fitInput();
    rebuild();
}

Home::~Home() { qApp->removeEventFilter(this); }

bool Home::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Enter in the input field translates; Enter alone makes a new line.
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            if (m_translate->isEnabled()) translate();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int Home::sideMargin() const { return m_layout->contentsMargins().left(); }

void Home::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int side = theme::sideMargin(width());
    m_layout->setContentsMargins(side, theme::kTopMargin, side, theme::kBottomMargin);
    if (m_message->isVisible()) showMessage(m_message->text());
}

void Home::showMessage(const QString& text) {
    m_message->setText(text);
    const int w = std::min(width() - 32, 560);
    m_message->setFixedWidth(w);
    m_message->adjustSize();
    m_message->move((width() - w) / 2, height() - m_message->height() - 16);
    m_message->raise();
    m_message->show();
    m_messageTimer->start();
}

QString Home::messageText() const { return m_message->isVisible() ? m_message->text() : QString(); }

void Home::fitInput() {
    // Between 3 and 8 visible lines; longer text scrolls inside the field.
    const int lines = std::clamp(int(m_input->document()->size().height()), 3, 8);
    const int line = QFontMetrics(m_input->font()).lineSpacing();
    const int frame = 2 * 2 + 2 * 8 + int(m_input->document()->documentMargin() * 2);
    m_input->setFixedHeight(lines * line + frame);
}

void Home::onModelState(PlamoModelState s) {
    const PlamoStatus before = m_lastStatus;
    m_lastStatus = s.status;
    if (before == PlamoStatus::verifying && s.status == PlamoStatus::ready) emit celebrate();
    if (s.status == PlamoStatus::ready) {
        m_state.engine().keepLoaded(true);
        m_state.engine().warmUp([](PlamoReply<bool>) {});
    }
    rebuild();
}

void Home::refresh() {
    if (!m_links.trusted) return;
    QPointer<Home> self(this);
    m_links.trusted([self](bool trusted) {
        if (!self) return;
        self->m_trusted = trusted;
        self->rebuild();
    });
}

void Home::translate() {
    const QString text = fromU16(text::trim(view(m_input->toPlainText())));
    if (text.isEmpty() || m_busy) return;
    setBusy(true);
    QPointer<Home> self(this);
    m_state.bridge().translateAuto(text.toStdU16String(), std::nullopt, [self, text](PlamoReply<std::u16string> r) {
        if (!self) return;
        if (r.ok()) {
            const QString my = self->m_state.myLang().code();
            self->m_outputLang = writtenIn(view(text), view(my)) ? self->m_state.partnerLang().code() : my;
            self->m_output = fromU16(*r.value);
        } else {
            qDebug().noquote() << "[translate]" << QString::fromStdString(plamoErrorText(r.error));
            self->m_output = QStringLiteral("⚠️ ") + T(self->m_state.myLang().code()).translateFailed();
        }
        self->setBusy(false);
        self->rebuildOutput();
        emit self->translated(r.ok(), int(text.size()), int(self->m_output->size()));
    });
}

void Home::setBusy(bool busy) {
    m_busy = busy;
    if (busy) {
        m_translate->setMinimumWidth(m_translate->width());
        m_translate->setText(QString());
        m_spinner->move((m_translate->width() - m_spinner->width()) / 2, (m_translate->height() - m_spinner->height()) / 2);
        m_spinner->show();
    } else {
        m_spinner->hide();
        m_translate->setMinimumWidth(96);
    }
    rebuild();
}

void Home::showDebugOutput(const QString& text) {
    m_output = text;
    rebuildOutput();
}

void Home::copyOutput() {
    if (!m_output) return;
    QGuiApplication::clipboard()->setText(*m_output);
    showMessage(T(m_state.myLang().code()).copied());
}

void Home::speakOutput() {
    if (!m_output || !m_links.speak) return;
    const QString lang = voiceLang(m_outputLang);
    const auto stored = m_state.prefs().value(QString::fromLatin1(kPrefVoiceGender));
    const QString gender = stored && stored->typeId() == QMetaType::QString ? stored->toString() : QStringLiteral("female");
    QPointer<Home> self(this);
    m_links.speak(*m_output, lang, gender, [self](HomeLinks::Speech answer) {
        if (!self || answer != HomeLinks::Speech::noVoice) return;
        self->showMessage(T(self->m_state.myLang().code()).noVoice());
    });
}

void Home::record(int id) {
    if (m_recording != 0) {
        if (m_links.cancel) m_links.cancel();
        return;
    }
    if (!m_links.record) return;
    m_recording = id;
    rebuild();
    QPointer<Home> self(this);
    m_links.record(id, [self](std::optional<KeyList> keys) {
        if (!self) return;
        self->m_recording = 0;
        if (keys && keys->size() == 2) self->m_keys = *keys;
        self->rebuild();
    });
}

void Home::resetKeys() {
    if (m_recording != 0 || !m_links.reset) return;
    QPointer<Home> self(this);
    m_links.reset([self](std::optional<KeyList> keys) {
        if (!self || !keys || keys->size() != 2) return;
        self->m_keys = *keys;
        self->rebuild();
    });
}

void Home::rebuildOutput() {
    const T t(m_state.myLang().code());
    const bool has = m_output.has_value();
    const bool weak = isWeakLang(m_state.myLang().code()) || isWeakLang(m_state.partnerLang().code());
    m_weakNote->parentWidget()->setVisible(has && weak);
    m_weakNote->setText(t.weakNote());
    m_outputBox->parentWidget()->setVisible(has);
    if (has) {
        QString html = m_output->toHtmlEscaped();
        html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        m_outputLabel->setText(QStringLiteral("<div style=\"line-height:150%\">%1</div>").arg(html));
    }
    m_actions->setVisible(has && !m_output->startsWith(QStringLiteral("⚠️")));
    m_listen->setToolTip(t.listen());
    m_listen->setAccessibleName(t.listen());
    m_copy->setToolTip(t.copy());
    m_copy->setAccessibleName(t.copy());
}

void Home::rebuild() {
    const T t(m_state.myLang().code());
    const bool ready = m_state.model().ready();
    m_header->rebuild(t, ready, m_trusted);
    m_panel->setDimmed(!ready || !m_trusted);
    // The first time the panel can be used, the input field takes the focus, so typing can start.
    if (!m_panel->dimmed() && !m_focusedOnce) {
        m_focusedOnce = true;
        m_input->setFocus();
    }
    m_typeTitle->setText(t.typeTitle());
    m_input->setPlaceholderText(t.typeHint(m_state.partnerLang().code()));
    if (!m_busy) m_translate->setText(t.translate());
    m_translate->setEnabled(ready && !m_busy);
    rebuildOutput();

    m_modelCard->setVisible(!ready);
    static_cast<PlaceholderModelCard*>(m_modelCardInner)->rebuild(t);
    m_axPanel->setVisible(!m_trusted);
    static_cast<PlaceholderAxPanel*>(m_axPanelInner)->rebuild(t);
    if (auto* dim = qobject_cast<QWidget*>(m_axPanelInner)) {
        // The accessibility panel is dimmed while the model is not ready.
        if (!ready) {
            auto* effect = new QGraphicsOpacityEffect(dim);
            effect->setOpacity(0.35);
            dim->setGraphicsEffect(effect);
        } else {
            dim->setGraphicsEffect(nullptr);
        }
        dim->setEnabled(ready);
    }

    m_desktop->setDimmed(!ready || !m_trusted);
    const auto rows = m_keyRows->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    int id = 0;
    for (QWidget* wrap : rows) {
        auto* row = wrap->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        auto* keyRow = dynamic_cast<PlaceholderKeyRow*>(row);
        if (!keyRow) continue;
        ++id;
        const QStringList& keys = m_keys[std::size_t(id - 1)];
        if (id == 1)
            keyRow->rebuild(t, keys, t.jTitle(), t.jBody(m_state.partnerLang().code()), m_recording == 1);
        else
            keyRow->rebuild(t, keys, t.kTitle(), t.kBody(keyText(m_keys[1])), m_recording == 2);
    }
    m_keysReset->setText(t.keysReset());
    m_keysReset->setVisible(m_keys != kDefaultKeys);
    m_keysReset->setEnabled(m_recording == 0);
    m_names->rebuild(t);
    static_cast<PlaceholderSupportTile*>(m_support)->rebuild(t);
}

}  // namespace quillara
