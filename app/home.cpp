#include "app/home.h"

#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>
#include <QThread>
#include <QClipboard>
#include <QDebug>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/appstate.h"
#include "app/desktophotkey.h"
#include "app/header.h"
#include "app/icons.h"
#include "app/keyrow.h"
#include "app/languages.h"
#include "app/modelcard.h"
#include "app/namescard.h"
#include "app/qtext.h"
#include "app/readydialog.h"
#include "app/serviceapi.h"
#include "app/shortcutspanel.h"
#include "app/speechclient.h"
#include "app/supportscreen.h"
#include "app/theme.h"
#include "app/uitexts.h"
#include "app/widgets.h"
#include "text/text.h"

namespace quillara {

namespace {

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
    connect(m_header, &Header::historyRequested, this, &Home::historyRequested);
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
    connect(m_input->document(), &QTextDocument::contentsChanged, this, &Home::onInputChanged);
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
    m_spinner = new BusySpinner(m_translate);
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
    // While a text is read aloud, the speech service is asked now and then whether it still is.
    m_speechPoll = new QTimer(this);
    m_speechPoll->setInterval(300);
    connect(m_speechPoll, &QTimer::timeout, this, [this] {
        if (!m_links.speech) return setSpeaking(false);
        QPointer<Home> self(this);
        m_links.speech->speaking([self](bool now) {
            if (self && !now) self->setSpeaking(false);
        });
    });
    connect(m_copy, &QToolButton::clicked, this, &Home::copyOutput);
    actions->addWidget(m_listen);
    actions->addWidget(m_copy);
    panel->addWidget(m_actions);
    m_layout->addWidget(gapped(m_panel, theme::kGapPanel, m_column));

    // 3. Model card.
    m_modelCardInner = new ModelCard(state.model(), m_column, state.myLang().code());
    m_modelCard = gapped(m_modelCardInner, theme::kGapPanel, m_column);
    m_layout->addWidget(m_modelCard);

    // 4. Accessibility panel.
    m_axPanelInner = new AxPanel([this] { if (m_links.hotkey) m_links.hotkey->ask(); }, m_column);
    m_axPanel = gapped(m_axPanelInner, theme::kGapSection, m_column);
    m_layout->addWidget(m_axPanel);

    // 5. Desktop section.
    m_desktop = new Dim(m_column);
    m_desktop->setObjectName(QStringLiteral("desktop"));
    auto* desktop = new QVBoxLayout(m_desktop);
    desktop->setContentsMargins(0, 0, 0, 0);
    desktop->setSpacing(0);
    m_shortcuts = new ShortcutsPanel(*m_links.hotkey, m_desktop);
    m_shortcuts->onKeysChanged = [this](const KeyList&) { rebuild(); };
    desktop->addWidget(gapped(m_shortcuts, theme::kGapSection, m_desktop));
    desktop->addWidget(gapped(divider(m_desktop), theme::kGapSection, m_desktop));
    m_names = new NamesCard(state, m_desktop);
    connect(m_names, &NamesCard::notice, this, &Home::showMessage);
    desktop->addWidget(gapped(m_names, theme::kGapSection, m_desktop));
    m_layout->addWidget(m_desktop);

    // CPU threads of the model: automatic (the machine's performance cores) or a number.
    auto* threadsRow = new QWidget(m_column);
    auto* threadsLayout = new QHBoxLayout(threadsRow);
    threadsLayout->setContentsMargins(0, 0, 0, 0);
    m_threadsTitle = new QLabel(threadsRow);
    m_threadsTitle->setFont(theme::font(theme::kCaption));
    m_threadsTitle->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::secondary())));
    m_threads = new QComboBox(threadsRow);
    m_threads->setObjectName(QStringLiteral("threads"));
    const int cpus = std::max(1, QThread::idealThreadCount());
    m_threads->addItem(QString());
    for (int n = 1; n <= cpus; ++n) m_threads->addItem(QString::number(n));
    threadsLayout->addWidget(m_threadsTitle);
    threadsLayout->addStretch(1);
    threadsLayout->addWidget(m_threads);
    m_layout->addWidget(gapped(threadsRow, theme::kGapSection, m_column));
    {
        QPointer<Home> self(this);
        state.prefs().read(QString::fromLatin1(kPrefThreads), [self, cpus](std::optional<QVariant> v) {
            if (!self || !v) return;
            const int n = v->toInt();
            if (n < 1 || n > cpus) return;
            const QSignalBlocker quiet(self->m_threads);
            self->m_threads->setCurrentIndex(n);
            self->m_state.engine().setThreads(n);
        });
    }
    connect(m_threads, &QComboBox::currentIndexChanged, this, [this](int index) {
        const int n = std::max(0, index);
        m_state.engine().setThreads(n);
        m_state.prefs().write(QString::fromLatin1(kPrefThreads), n);
    });

    // 6. Support entry.
    auto* support = new SupportTile(m_column, state.myLang().code());
    support->setObjectName(QStringLiteral("supportTile"));
    connect(support, &QAbstractButton::clicked, this, &Home::supportRequested);
    // Without a support service address there is no support entry.
    m_support = gapped(support, 12, m_column);
    m_support->setVisible(!supportBaseUrl(state.prefs().value(QStringLiteral("supportUrl")).value_or(QVariant())).isEmpty());
    m_supportDivider = gapped(divider(m_column), theme::kGapSection, m_column);
    m_supportDivider->setVisible(!m_support->isHidden());
    m_layout->addWidget(m_supportDivider);
    m_layout->addWidget(m_support);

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
    m_input->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) refresh();
        else if (m_shortcuts->recording() != 0) m_shortcuts->cancelRecording();
    });
    state.names().build();
    auto pushPair = [this] {
        m_state.bridge().setPair(m_state.myLang().code().toStdU16String(), m_state.partnerLang().code().toStdU16String());
        rebuild();
    };
    connect(&state.myLang(), &LangPref::changed, this, pushPair);
    connect(&state.partnerLang(), &LangPref::changed, this, pushPair);
    auto sendLang = [this] { if (m_links.hotkey) m_links.hotkey->setLang(m_state.myLang().code().toStdU16String()); };
    connect(&state.myLang(), &LangPref::changed, this, sendLang);
    connect(&state.model(), &ModelStatus::changed, this, &Home::onModelState);
    // Names, shortcuts and languages that cannot be stored hold for this run only: say so. What the
    // program keeps on its own (the window's place) is not worth a notice at every move.
    connect(&PrefsProblems::instance(), &PrefsProblems::notStored, this, [this](const QString& key) {
        const bool chosen = key == QLatin1String(kPrefNames) || key == QLatin1String(kPrefMyLang) ||
                            key == QLatin1String(kPrefPartnerLang) || key.startsWith(QLatin1String("hotkey"));
        if (chosen) showMessage(T(m_state.myLang().code()).notStored(key));
    });
    m_state.bridge().setPair(m_state.myLang().code().toStdU16String(), m_state.partnerLang().code().toStdU16String());
    m_lastStatus = state.model().state().status;
    onModelState(state.model().state());
    // The calls to the desktop program go out from the event loop, once the program has finished
    // setting up the other end of the channel.
    QTimer::singleShot(0, this, [this, sendLang] {
        refresh();
        sendLang();
        m_shortcuts->loadKeys();
    });
    fitInput();
    rebuild();
}

Home::~Home() = default;

bool Home::eventFilter(QObject* watched, QEvent* event) {
    // A new width wraps the text into a different number of lines; the field lays its text out
    // again in its own handling of the resize, so the lines are counted after it.
    if (watched == m_input && event->type() == QEvent::Resize) {
        auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width())
            QMetaObject::invokeMethod(this, &Home::fitInput, Qt::QueuedConnection);
    }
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
    const int frame = 2 * 2 + 2 * 8 + int(m_input->document()->documentMargin() * 2);
    m_input->setFixedHeight(textLinesHeight(*m_input, 3, 8) + frame);
}

void Home::onModelState(PlamoModelState s) {
    const PlamoStatus before = m_lastStatus;
    m_lastStatus = s.status;
    if (before == PlamoStatus::verifying && s.status == PlamoStatus::ready) QTimer::singleShot(0, this, &Home::celebrate);
    if (s.status == PlamoStatus::ready) {
        m_state.engine().keepLoaded(true);
        m_state.engine().warmUp([](PlamoReply<bool>) {});
    }
    rebuild();
}

void Home::setNoX11Session(bool missing) {
    m_noX11 = missing;
    rebuild();
}

void Home::refresh() {
    if (!m_links.hotkey) return;
    QPointer<Home> self(this);
    m_links.hotkey->trusted([self](HotkeyReply<bool> r) {
        if (!self) return;
        // No answer, or an error, counts as no permission.
        self->m_trusted = r.ok() && *r.value;
        self->m_trustedAnswered = true;
        self->rebuild();
    });
}

void Home::celebrate() {
    if (!window()) return;
    const KeyList& k = keys();
    ReadyDialog::celebrate(window(), T(m_state.myLang().code()), keyText(k[0]), keyText(k[1]), m_trusted, [this] {
        if (m_links.hotkey) m_links.hotkey->ask();
    });
    emit celebrated();
}

const KeyList& Home::keys() const { return m_shortcuts->keys(); }
int Home::recording() const { return m_shortcuts->recording(); }

void Home::translate() {
    const QString text = toQString(text::trim(u16view(m_input->toPlainText())));
    if (text.isEmpty() || m_busy) return;
    m_running = text;
    setBusy(true);
    const quint64 id = ++m_requestId;
    QPointer<Home> self(this);
    // The translation shows as it arrives; the finished text replaces it.
    auto partial = [self, id](const std::u16string& shown) {
        if (!self || id != self->m_requestId || !self->m_busy) return;
        self->m_output = toQString(shown);
        self->rebuildOutput();
    };
    m_state.bridge().translateAuto(
        text.toStdU16String(), std::nullopt,
        [self, text, id](PlamoReply<std::u16string> r) {
            if (!self || id != self->m_requestId) return;
            if (plamoCancelled(r.error)) {
                // Stopped for another request (the desktop's): nothing to show, ready again.
                self->m_output.reset();
                self->setBusy(false);
                return;
            }
            if (r.ok()) {
                const QString my = self->m_state.myLang().code();
                self->m_outputLang =
                    writtenIn(u16view(text), u16view(my)) ? self->m_state.partnerLang().code() : my;
                self->m_output = toQString(*r.value);
            } else {
                qDebug().noquote() << "[translate]" << QString::fromStdString(plamoErrorText(r.error));
                self->m_output = QStringLiteral("⚠️ ") + T(self->m_state.myLang().code()).translateFailed();
            }
            self->setBusy(false);
            self->rebuildOutput();
            emit self->translated(r.ok(), int(text.size()), int(self->m_output->size()));
        },
        partial);
}

void Home::onInputChanged() {
    if (!m_busy || toQString(text::trim(u16view(m_input->toPlainText()))) == m_running) return;
    // Typing on: the running translation is for a text no longer there.
    ++m_requestId;
    m_state.bridge().cancel();
    m_output.reset();
    setBusy(false);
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

void Home::putBack(const QString& input, const QString& output, const QString& outputLang) {
    m_input->setPlainText(input);
    m_output = output;
    m_outputLang = outputLang;
    rebuildOutput();
    m_input->setFocus();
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
    if (m_speaking) {
        if (m_links.speech) m_links.speech->stop();
        setSpeaking(false);
        return;
    }
    if (!m_output || !m_links.speech) return;
    const QString lang = voiceLang(m_outputLang);
    const auto stored = m_state.prefs().value(QString::fromLatin1(kPrefVoiceGender));
    const QString gender = stored && stored->typeId() == QMetaType::QString ? stored->toString() : QStringLiteral("female");
    QPointer<Home> self(this);
    m_links.speech->speak(*m_output, lang, gender, [self](SpeechClient::Outcome answer) {
        if (!self) return;
        if (answer == SpeechClient::Outcome::spoken) self->setSpeaking(true);
        if (answer == SpeechClient::Outcome::noVoice)
            self->showMessage(T(self->m_state.myLang().code()).noVoice());
    });
}

void Home::setSpeaking(bool speaking) {
    if (speaking == m_speaking) return;
    m_speaking = speaking;
    if (speaking) m_speechPoll->start();
    else m_speechPoll->stop();
    m_listen->setIcon(speaking ? icons::stop(Qt::white) : icons::speaker(theme::primary()));
    m_listen->setStyleSheet(speaking ? QStringLiteral("QToolButton{border:none;border-radius:20px;background:%1;}")
                                           .arg(theme::css(theme::primary()))
                                     : QStringLiteral("QToolButton{border:none;border-radius:20px;background:transparent;}"
                                                      "QToolButton:hover{background:#e6eaf3;}"));
    rebuildOutput();
}

void Home::record(int id) { m_shortcuts->record(id); }

void Home::resetKeys() { m_shortcuts->resetKeys(); }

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
    // A translation still arriving cannot be copied or spoken yet.
    m_actions->setVisible(has && !m_busy && !m_output->startsWith(QStringLiteral("⚠️")));
    m_listen->setToolTip(m_speaking ? t.stopListening() : t.listen());
    m_listen->setAccessibleName(m_listen->toolTip());
    m_copy->setToolTip(t.copy());
    m_copy->setAccessibleName(t.copy());
}

void Home::rebuildThreads() {
    const T t(m_state.myLang().code());
    m_threadsTitle->setText(t.threadsTitle());
    if (m_autoThreads == 0) m_autoThreads = std::max(1, m_state.engine().automaticThreads());
    m_threads->setItemText(0, t.threadsAutomatic(m_autoThreads));
}

void Home::rebuild() {
    const T t(m_state.myLang().code());
    const bool ready = m_state.model().ready();
    // Without an X11 session only the desktop features are missing: the window's own translator
    // needs no permission and stays usable, and the accessibility panel says why the shortcuts
    // cannot work.
    const bool panelUsable = m_trusted || m_noX11;
    m_header->rebuild(t, ready, panelUsable);
    m_panel->setDimmed(!ready || !panelUsable);
    // The first time the panel can be used, the input field takes the focus, so typing can start.
    if (!m_panel->dimmed() && !m_focusedOnce) {
        m_focusedOnce = true;
        m_input->setFocus();
    }
    m_typeTitle->setText(t.typeTitle());
    rebuildThreads();
    m_input->setPlaceholderText(t.typeHint(m_state.partnerLang().code()));
    if (!m_busy) m_translate->setText(t.translate());
    m_translate->setEnabled(ready && !m_busy);
    rebuildOutput();

    m_modelCard->setVisible(!ready);
    static_cast<ModelCard*>(m_modelCardInner)->rebuild(t);
    m_axPanel->setVisible(!m_trusted);
    static_cast<AxPanel*>(m_axPanelInner)->rebuild(t, m_noX11);
    // The accessibility panel is dimmed while the model is not ready.
    if (!ready && !m_axPanelInner->graphicsEffect()) {
        auto* effect = new QGraphicsOpacityEffect(m_axPanelInner);
        effect->setOpacity(0.35);
        m_axPanelInner->setGraphicsEffect(effect);
    } else if (ready && m_axPanelInner->graphicsEffect()) {
        m_axPanelInner->setGraphicsEffect(nullptr);
    }
    m_axPanelInner->setEnabled(ready);

    m_desktop->setDimmed(!ready || !m_trusted);
    m_shortcuts->rebuild(t, m_state.partnerLang().code());
    m_names->rebuild(t);
    m_support->findChild<SupportTile*>()->rebuild(t);
}

}  // namespace quillara
