/*
 * Builds the main page as one scrolling column of sections and keeps them in step with the model's
 * state, the permission answer and the chosen languages. Changes from those sources end in
 * rebuild(), which reads the current state afresh and sets texts, visibility and dimming in one
 * pass, so handlers only record what changed and call it. The constructor wires everything, then
 * leaves the first calls to the hotkey side to the event loop. Translation and shortcut calls made
 * on the page are forwarded to the panels that do the work, while short notices go through a
 * single message bar laid over the column.
 */
#include "app/home.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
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
#include <QSignalBlocker>
#include <QThread>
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
#include "app/supportscreen.h"
#include "app/theme.h"
#include "app/translationpanel.h"
#include "app/uitexts.h"
#include "app/widgets.h"
#include "engine/text/text.h"

namespace quillara {

namespace {

QFrame* divider(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFixedHeight(1);
    theme::mark(f, "divider");
    return f;
}

}  // namespace

// Joins the key names in list order, so {"Ctrl", "J"} gives "Ctrl+J" and an empty list gives an
// empty string.
QString keyText(const QStringList& keys) {
    return keys.join(QLatin1Char('+'));
}

// Maps an app language code to the tag used for a voice. The match is exact and case-sensitive:
// "zh" and "zh-hans" both give "zh-CN", while a code not listed, such as "en", passes through
// unchanged.
QString voiceLang(const QString& code) {
    if (code == QLatin1String("zh-hans") || code == QLatin1String("zh")) return QStringLiteral("zh-CN");
    if (code == QLatin1String("zh-hant")) return QStringLiteral("zh-TW");
    if (code == QLatin1String("tl")) return QStringLiteral("fil");
    return code;
}

Dim::Dim(QWidget* parent) : QWidget(parent) {}

// Fades the section and blocks its input together. The early return needs both the flag and the
// presence of the effect to match the request, so repeated calls from rebuild() create no new
// effect, yet a lost effect is put back. The widget owns the installed effect, and setting nullptr
// deletes it.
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

// Creates the sections from top to bottom, then connects the signals, then seeds the state.
// rebuild() touches nearly every member widget, so nothing may call it before all sections exist.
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
    // The scroll area takes ownership of the column, which is why it was created without a parent.
    m_scroll->setWidget(m_column);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(pal);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(theme::kNarrowMargin, theme::kTopMargin, theme::kNarrowMargin,
                                 theme::kBottomMargin);

    // 1. Header.
    m_header = new Header(state, m_column);
    connect(m_header, &Header::licencesRequested, this, &Home::licencesRequested);
    connect(m_header, &Header::historyRequested, this, &Home::historyRequested);
    m_layout->addWidget(m_header);

    // 2. Translation panel.
    m_panel = new TranslationPanel(state, m_links, m_column);
    connect(m_panel, &TranslationPanel::translated, this, &Home::translated);
    connect(m_panel, &TranslationPanel::message, this, &Home::showMessage);
    m_layout->addWidget(gapped(m_panel, theme::kGapPanel, m_column));

    // 3. Model card.
    m_modelCardInner = new ModelCard(state.model(), m_column, state.myLang().code());
    m_modelCard = gapped(m_modelCardInner, theme::kGapPanel, m_column);
    m_layout->addWidget(m_modelCard);

    // 4. Accessibility panel.
    m_axPanelInner = new AxPanel(
        [this] {
            if (m_links.hotkey) m_links.hotkey->ask();
        },
        m_column);
    m_axPanel = gapped(m_axPanelInner, theme::kGapSection, m_column);
    m_layout->addWidget(m_axPanel);

    // 5. Desktop section.
    m_desktop = new Dim(m_column);
    m_desktop->setObjectName(QStringLiteral("desktop"));
    auto* desktop = new QVBoxLayout(m_desktop);
    desktop->setContentsMargins(0, 0, 0, 0);
    desktop->setSpacing(0);
    m_shortcuts = new ShortcutsPanel(*m_links.hotkey, m_desktop);
    // New shortcut keys trigger a full rebuild of the page.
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
    theme::mark(m_threadsTitle, "secondary");
    m_threads = new QComboBox(threadsRow);
    m_threads->setObjectName(QStringLiteral("threads"));
    // idealThreadCount() can report 1 when the count can't be detected; the lower bound keeps at
    // least one number in the list.
    const int cpus = std::max(1, QThread::idealThreadCount());
    // Entry 0 is the automatic choice and gets its text in rebuildThreads(). As the numbers follow
    // from 1, an entry's index is also its thread count: index 4 means 4 threads, index 0 means
    // automatic.
    m_threads->addItem(QString());
    for (int n = 1; n <= cpus; ++n) m_threads->addItem(QString::number(n));
    threadsLayout->addWidget(m_threadsTitle);
    threadsLayout->addStretch(1);
    threadsLayout->addWidget(m_threads);
    m_layout->addWidget(gapped(threadsRow, theme::kGapSection, m_column));
    {
        // The stored value arrives through a callback, so the guarded pointer covers an answer
        // that comes after the page is destroyed.
        QPointer<Home> self(this);
        state.prefs().read(QString::fromLatin1(kPrefThreads), [self, cpus](std::optional<QVariant> v) {
            if (!self || !v) return;
            const int n = v->toInt();
            // A stored count that doesn't fit this machine is ignored, for example 16 where the
            // list ends at 8, and the box stays on automatic. A stored 0 also stops here, since
            // entry 0 is already selected.
            if (n < 1 || n > cpus) return;
            // Without the blocker, selecting the entry could run the change handler and write the
            // value just read back to the preferences. The engine is therefore told directly
            // below.
            const QSignalBlocker quiet(self->m_threads);
            self->m_threads->setCurrentIndex(n);
            self->m_state.engine().setThreads(n);
        });
    }
    connect(m_threads, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A combo box reports -1 when nothing is selected; that counts as automatic.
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
    m_support->setVisible(
        !supportBaseUrl(state.prefs().value(QStringLiteral("supportUrl")).value_or(QVariant())).isEmpty());
    m_supportDivider = gapped(divider(m_column), theme::kGapSection, m_column);
    // Asks isHidden(), not isVisible(): a child of a window that isn't shown yet is never visible,
    // so isVisible() would hide the divider here even when the support entry is wanted.
    m_supportDivider->setVisible(!m_support->isHidden());
    m_layout->addWidget(m_supportDivider);
    m_layout->addWidget(m_support);

    // 7. Footer.
    m_footer = new QLabel(QStringLiteral("Built with PLaMo"), m_column);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setAlignment(Qt::AlignHCenter);
    m_footer->setFont(theme::font(theme::kCaption));
    theme::mark(m_footer, "secondary");
    m_layout->addWidget(gapped(m_footer, theme::kGapFooter, m_column));
    m_layout->addStretch(1);

    // Message bar, above the column at the bottom of the window.
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("messageBar"));
    m_message->setWordWrap(true);
    theme::mark(m_message, "messageBar");
    m_message->hide();
    m_messageTimer = new QTimer(this);
    m_messageTimer->setSingleShot(true);
    m_messageTimer->setInterval(4000);
    connect(m_messageTimer, &QTimer::timeout, m_message, &QWidget::hide);

    // Start: lifecycle, permission, names, pair, model, UI language, shortcuts.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            refresh();
        else if (m_shortcuts->recording() != 0)
            m_shortcuts->cancelRecording();
    });
    state.names().build();
    // The bridge needs both languages at once, so a change of either one sends the whole pair. The
    // hotkey side gets only the user's own language, through sendLang.
    auto pushPair = [this] {
        m_state.bridge().setPair(m_state.myLang().code().toStdU16String(),
                                 m_state.partnerLang().code().toStdU16String());
        rebuild();
    };
    connect(&state.myLang(), &LangPref::changed, this, pushPair);
    connect(&state.partnerLang(), &LangPref::changed, this, pushPair);
    auto sendLang = [this] {
        if (m_links.hotkey) m_links.hotkey->setLang(m_state.myLang().code().toStdU16String());
    };
    connect(&state.myLang(), &LangPref::changed, this, sendLang);
    connect(&state.model(), &ModelStatus::changed, this, &Home::onModelState);
    // Names, shortcuts and languages that cannot be stored hold for this run only: say so. What the
    // program keeps on its own (the window's place) is not worth a notice at every move.
    connect(&PrefsProblems::instance(), &PrefsProblems::notStored, this, [this](const QString& key) {
        const bool chosen = key == QLatin1String(kPrefNames) || key == QLatin1String(kPrefMyLang) ||
                            key == QLatin1String(kPrefPartnerLang) || key.startsWith(QLatin1String("hotkey"));
        if (chosen) showMessage(T(m_state.myLang().code()).notStored(key));
    });
    // The connections above react to later changes only, so the starting pair is sent once here.
    m_state.bridge().setPair(m_state.myLang().code().toStdU16String(),
                             m_state.partnerLang().code().toStdU16String());
    // Seeds the previous status before the first onModelState() call. A model that is already
    // ready at start then goes from ready to ready, not from verifying to ready, and no
    // celebration appears.
    m_lastStatus = state.model().state().status;
    onModelState(state.model().state());
    // The calls to the desktop program go out from the event loop, once the program has finished
    // setting up the other end of the channel.
    QTimer::singleShot(0, this, [this, sendLang] {
        refresh();
        sendLang();
        m_shortcuts->loadKeys();
    });
    rebuild();
}

Home::~Home() = default;

int Home::sideMargin() const {
    return m_layout->contentsMargins().left();
}

void Home::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int side = theme::sideMargin(width());
    m_layout->setContentsMargins(side, theme::kTopMargin, side, theme::kBottomMargin);
    // Showing the same text again recomputes the bar's width and position for the new size. It
    // also restarts the timer, so the bar stays up while the window is being resized.
    if (m_message->isVisible()) showMessage(m_message->text());
}

// Places the bar centred, 16 pixels above the bottom edge. A page 1000 wide gives a bar of 560 at
// x = 220; a page 400 wide gives 368 at x = 16. The width must be fixed before adjustSize(),
// because the wrapped text's height depends on it and the vertical position depends on that
// height. A new message replaces the current one and gets the full four seconds.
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

QString Home::messageText() const {
    return m_message->isVisible() ? m_message->text() : QString();
}

void Home::onModelState(PlamoModelState s) {
    const PlamoStatus before = m_lastStatus;
    m_lastStatus = s.status;
    // Only the step from verifying to ready celebrates. The call is queued so that the dialog
    // opens after this handler has finished its rebuild.
    if (before == PlamoStatus::verifying && s.status == PlamoStatus::ready)
        QTimer::singleShot(0, this, &Home::celebrate);
    // Runs on every report of a ready model, not just the first. The warm-up's reply is ignored
    // because nothing here depends on it.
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

// Asks whether the permission is granted and rebuilds when the answer arrives; until then the page
// shows the previous answer. The guarded pointer drops an answer that comes after the page is
// gone.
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

// Shows the dialog with the first two shortcuts, so the key list must hold at least two entries.
// The callback lets the dialog ask for the permission.
void Home::celebrate() {
    if (!window()) return;
    const KeyList& k = keys();
    ReadyDialog::celebrate(window(), T(m_state.myLang().code()), keyText(k[0]), keyText(k[1]), m_trusted,
                           [this] {
                               if (m_links.hotkey) m_links.hotkey->ask();
                           });
    emit celebrated();
}

const KeyList& Home::keys() const {
    return m_shortcuts->keys();
}
int Home::recording() const {
    return m_shortcuts->recording();
}

// From here to outputLang() the calls pass straight to the translation panel, which holds the text
// and the busy state; the page keeps no copy that could go stale.
void Home::translate() {
    m_panel->translate();
}
void Home::copyOutput() {
    m_panel->copyOutput();
}
void Home::speakOutput() {
    m_panel->speakOutput();
}
void Home::putBack(const QString& input, const QString& output, const QString& outputLang) {
    m_panel->putBack(input, output, outputLang);
}
void Home::showDebugOutput(const QString& text) {
    m_panel->showDebugOutput(text);
}
bool Home::busy() const {
    return m_panel->busy();
}
bool Home::speaking() const {
    return m_panel->speaking();
}
std::optional<QString> Home::output() const {
    return m_panel->output();
}
QString Home::outputLang() const {
    return m_panel->outputLang();
}

void Home::record(int id) {
    m_shortcuts->record(id);
}

void Home::resetKeys() {
    m_shortcuts->resetKeys();
}

void Home::rebuildThreads() {
    const T t(m_state.myLang().code());
    m_threadsTitle->setText(t.threadsTitle());
    // Zero means the engine hasn't been asked yet. The answer is raised to at least 1, so it is
    // fetched once and reused by later rebuilds.
    if (m_autoThreads == 0) m_autoThreads = std::max(1, m_state.engine().automaticThreads());
    // Changing the text of entry 0 leaves the selection alone, so the change handler doesn't run
    // and nothing is stored.
    m_threads->setItemText(0, t.threadsAutomatic(m_autoThreads));
}

// Safe to repeat, since it derives everything from the current state. With a ready model, no
// permission and no X11 session, the translation panel is usable, the accessibility panel shows
// and the desktop section is dimmed. With the permission granted but the model not ready, the
// model card shows and both the translation panel and the desktop section are dimmed.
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
        // Set once and not cleared here, so a later change from dimmed to usable doesn't pull the
        // focus away from where the user is working.
        m_focusedOnce = true;
        m_panel->focusInput();
    }
    m_panel->rebuild();
    rebuildThreads();

    m_modelCard->setVisible(!ready);
    // The casts here and for the accessibility panel rely on the constructor having stored exactly
    // these types in the inner pointers. Visibility is switched on the outer widget, which
    // includes the gap.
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
    // The opacity effect only changes the look; disabling the panel is what stops clicks and keys.
    m_axPanelInner->setEnabled(ready);

    // Stricter than the translation panel: a missing X11 session doesn't lift the need for the
    // permission here.
    m_desktop->setDimmed(!ready || !m_trusted);
    m_shortcuts->rebuild(t, m_state.partnerLang().code());
    m_names->rebuild(t);
    // m_support is the spacing wrapper, so the tile is looked up inside it. The result is used
    // unchecked, which holds as long as the constructor puts a SupportTile there.
    m_support->findChild<SupportTile*>()->rebuild(t);
}

}  // namespace quillara
