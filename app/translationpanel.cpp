/*
 * Takes typed text, has it translated through the state's bridge and shows the result, which can
 * then be copied or read aloud. Partial and final replies arrive in callbacks that write m_output,
 * and rebuildOutput draws it. m_requestId numbers the requests so that replies to an abandoned one
 * are dropped, while m_busy and m_running tell whether a translation is under way and for which
 * text. Reading aloud has its own state, m_speaking, which a timer clears once the speech service
 * reports that it has stopped.
 */
#include "app/translationpanel.h"

#include <QClipboard>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/appstate.h"
#include "app/icons.h"
#include "app/languages.h"
#include "app/qtext.h"
#include "app/speechclient.h"
#include "app/theme.h"
#include "app/uitexts.h"
#include "app/widgets.h"
#include "engine/text/text.h"

namespace quillara {

namespace {

constexpr int kTranslateMinWidth = 96;

// The fixed size of 40 matches the radius of 20 in the style sheet, which makes the hover
// background round. The parent owns the button.
QToolButton* iconButton(const QIcon& icon, const char* name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(icon);
    b->setIconSize({22, 22});
    b->setFixedSize(40, 40);
    b->setCursor(Qt::PointingHandCursor);
    theme::mark(b, "icon");
    return b;
}

}  // namespace

// Builds the widgets and their connections but sets no visible texts: those depend on the chosen
// languages and come from rebuild.
TranslationPanel::TranslationPanel(AppState& state, HomeLinks links, QWidget* parent)
    : Dim(parent), m_state(state), m_links(std::move(links)) {
    setObjectName(QStringLiteral("panel"));
    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);

    m_typeTitle = new QLabel(this);
    theme::mark(m_typeTitle, "heading");
    panel->addWidget(m_typeTitle);
    panel->addSpacing(theme::kGapSmall);

    m_input = new QPlainTextEdit(this);
    m_input->setObjectName(QStringLiteral("input"));
    theme::mark(m_input, "field");
    m_input->setTabChangesFocus(true);
    m_input->setFont(theme::font(15));
    connect(m_input->document(), &QTextDocument::contentsChanged, this, &TranslationPanel::fitInput);
    // contentsChanged also fires for changes that leave the text as it was, such as formatting, so
    // onInputChanged compares the text itself before it stops anything.
    connect(m_input->document(), &QTextDocument::contentsChanged, this, &TranslationPanel::onInputChanged);
    m_input->installEventFilter(this);
    panel->addWidget(m_input);
    panel->addSpacing(theme::kGapSmall);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    m_translate = new QPushButton(this);
    m_translate->setObjectName(QStringLiteral("translate"));
    theme::mark(m_translate, "filled");
    m_translate->setCursor(Qt::PointingHandCursor);
    m_translate->setMinimumWidth(kTranslateMinWidth);
    connect(m_translate, &QPushButton::clicked, this, &TranslationPanel::translate);
    // The spinner is a child of the button outside any layout, so setBusy centres it by hand.
    m_spinner = new BusySpinner(m_translate);
    m_spinner->hide();
    buttonRow->addWidget(m_translate);
    panel->addLayout(buttonRow);

    m_weakNote = new QLabel(this);
    m_weakNote->setObjectName(QStringLiteral("weakNote"));
    m_weakNote->setFont(theme::font(theme::kSmall));
    m_weakNote->setWordWrap(true);
    theme::mark(m_weakNote, "secondary");
    // The wrapper carries the gap above the note. rebuildOutput hides the wrapper through
    // parentWidget(), so no empty gap stays behind; the output box below works the same way.
    panel->addWidget(gapped(m_weakNote, theme::kGapSmall, this));

    m_outputBox = new QFrame(this);
    m_outputBox->setObjectName(QStringLiteral("outputBox"));
    theme::mark(m_outputBox, "outputBox");
    auto* boxLayout = new QVBoxLayout(m_outputBox);
    boxLayout->setContentsMargins(16, 16, 16, 16);
    m_outputLabel = new QLabel(m_outputBox);
    m_outputLabel->setObjectName(QStringLiteral("output"));
    m_outputLabel->setWordWrap(true);
    // The label interprets markup, so text must be escaped before it is set, as rebuildOutput
    // does.
    m_outputLabel->setTextFormat(Qt::RichText);
    m_outputLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_outputLabel->setFont(theme::font(theme::kOutput));
    theme::mark(m_outputLabel, "output");
    boxLayout->addWidget(m_outputLabel);
    panel->addWidget(gapped(m_outputBox, theme::kGapOutput, this));

    m_actions = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 4, 0, 0);
    actions->setSpacing(4);
    actions->addStretch(1);
    m_listen = iconButton(icons::speaker(theme::primary()), "listen", m_actions);
    m_copy = iconButton(icons::copy(theme::primary()), "copy", m_actions);
    connect(m_listen, &QToolButton::clicked, this, &TranslationPanel::speakOutput);
    connect(m_copy, &QToolButton::clicked, this, &TranslationPanel::copyOutput);
    actions->addWidget(m_listen);
    actions->addWidget(m_copy);
    panel->addWidget(m_actions);

    // While a text is read aloud, the speech service is asked now and then whether it still is.
    m_speechPoll = new QTimer(this);
    m_speechPoll->setInterval(300);
    connect(m_speechPoll, &QTimer::timeout, this, [this] {
        if (!m_links.speech) return setSpeaking(false);
        // The answer may come after the panel is destroyed; the guarded pointer is then null and
        // the answer is ignored.
        QPointer<TranslationPanel> self(this);
        m_links.speech->speaking([self](bool now) {
            if (self && !now) self->setSpeaking(false);
        });
    });

    fitInput();
}

TranslationPanel::~TranslationPanel() = default;

bool TranslationPanel::eventFilter(QObject* watched, QEvent* event) {
    // A new width wraps the text into a different number of lines; the field lays its text out
    // again in its own handling of the resize, so the lines are counted after it.
    if (watched == m_input && event->type() == QEvent::Resize) {
        auto* resize = static_cast<QResizeEvent*>(event);
        // fitInput changes the height, which raises another resize event. Comparing widths keeps
        // that event from queuing a further count.
        if (resize->size().width() != resize->oldSize().width())
            QMetaObject::invokeMethod(this, &TranslationPanel::fitInput, Qt::QueuedConnection);
    }
    // Ctrl+Enter in the input field translates; Enter alone makes a new line.
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            // The key press is consumed even when the button is disabled, so Ctrl+Enter does
            // nothing then instead of reaching the field.
            if (m_translate->isEnabled()) translate();
            return true;
        }
    }
    return Dim::eventFilter(watched, event);
}

// The height is that of the text lines plus 2 * 2 for the border, 2 * 8 for the padding and the
// document margin on both sides. With Qt's default margin of 4 the extra is 4 + 16 + 8 = 28.
void TranslationPanel::fitInput() {
    // Between 3 and 8 visible lines; longer text scrolls inside the field.
    const int frame = 2 * 2 + 2 * 8 + int(m_input->document()->documentMargin() * 2);
    m_input->setFixedHeight(textLinesHeight(*m_input, 3, 8) + frame);
}

void TranslationPanel::focusInput() {
    m_input->setFocus();
}

// Does nothing for blank text or while a translation is running. The previous output stays
// visible, without its buttons, until the first partial text or the final reply replaces it.
void TranslationPanel::translate() {
    const QString text = toQString(text::trim(u16view(m_input->toPlainText())));
    if (text.isEmpty() || m_busy) return;
    // The running text, the busy flag and the request number are all set before the bridge is
    // called, because the callbacks check them.
    m_running = text;
    setBusy(true);
    const quint64 id = ++m_requestId;
    QPointer<TranslationPanel> self(this);
    // The translation shows as it arrives; the finished text replaces it.
    auto partial = [self, id](const std::u16string& shown) {
        // A partial text counts only while the panel exists, its request is the newest and that
        // request has not finished; a late one would otherwise overwrite the final text.
        if (!self || id != self->m_requestId || !self->m_busy) return;
        self->m_output = toQString(shown);
        self->rebuildOutput();
    };
    m_state.bridge().translateAuto(
        text.toStdU16String(), std::nullopt,
        [self, text, id](PlamoReply<std::u16string> r) {
            // A request dropped by onInputChanged fails this test, so the cancelled branch below
            // handles only requests stopped from elsewhere.
            if (!self || id != self->m_requestId) return;
            if (plamoCancelled(r.error)) {
                // Stopped for another request (the desktop's): nothing to show, ready again.
                self->m_output.reset();
                self->setBusy(false);
                return;
            }
            if (r.ok()) {
                // Text in the user's own language goes to the partner language, anything else to
                // the user's. With ja and partner ko, Japanese input gives ko and English input
                // gives ja. speakOutput later picks the voice from this value.
                const QString my = self->m_state.myLang().code();
                self->m_outputLang =
                    writtenIn(u16view(text), u16view(my)) ? self->m_state.partnerLang().code() : my;
                self->m_output = toQString(*r.value);
            } else {
                qDebug().noquote() << "[translate]" << QString::fromStdString(plamoErrorText(r.error));
                self->m_output =
                    QStringLiteral("⚠️ ") + T(self->m_state.myLang().code()).translateFailed();
            }
            // m_output must be final by now: setBusy redraws the panel and shows the copy and
            // listen buttons again.
            self->setBusy(false);
            self->rebuildOutput();
            // Lengths are in UTF-16 units, the input's after trimming. On failure the second
            // length is that of the error message. Cancelled requests do not emit this.
            emit self->translated(r.ok(), int(text.size()), int(self->m_output->size()));
        },
        partial);
}

// Both sides are compared trimmed, so adding a space or line break after "hello" lets its
// translation go on, while "hello you" stops it.
void TranslationPanel::onInputChanged() {
    if (!m_busy || toQString(text::trim(u16view(m_input->toPlainText()))) == m_running) return;
    // Typing on: the running translation is for a text no longer there.
    ++m_requestId;
    // The request number has already moved on, so even a reply delivered from within cancel() is
    // ignored.
    m_state.bridge().cancel();
    m_output.reset();
    setBusy(false);
}

void TranslationPanel::setBusy(bool busy) {
    m_busy = busy;
    if (busy) {
        // The current width is pinned before the label is cleared; otherwise the button would
        // shrink around the spinner.
        m_translate->setMinimumWidth(m_translate->width());
        m_translate->setText(QString());
        m_spinner->move((m_translate->width() - m_spinner->width()) / 2,
                        (m_translate->height() - m_spinner->height()) / 2);
        m_spinner->show();
    } else {
        m_spinner->hide();
        m_translate->setMinimumWidth(kTranslateMinWidth);
    }
    // m_busy is already updated, so rebuild restores the label and the enabled state when the work
    // is over.
    rebuild();
}

// The input must be set first: changing it can run onInputChanged, which clears m_output if a
// translation of another text is under way.
void TranslationPanel::putBack(const QString& input, const QString& output, const QString& outputLang) {
    m_input->setPlainText(input);
    m_output = output;
    m_outputLang = outputLang;
    rebuildOutput();
    m_input->setFocus();
}

void TranslationPanel::showDebugOutput(const QString& text) {
    m_output = text;
    rebuildOutput();
}

// Copies the plain text in m_output, not the escaped markup held by the label.
void TranslationPanel::copyOutput() {
    if (!m_output) return;
    QGuiApplication::clipboard()->setText(*m_output);
    emit message(T(m_state.myLang().code()).copied());
}

// Works as a toggle: while reading, a press stops the speech and resets the button at once,
// without waiting for the poll.
void TranslationPanel::speakOutput() {
    if (m_speaking) {
        if (m_links.speech) m_links.speech->stop();
        setSpeaking(false);
        return;
    }
    if (!m_output || !m_links.speech) return;
    const QString lang = voiceLang(m_outputLang);
    const auto stored = m_state.prefs().value(QString::fromLatin1(kPrefVoiceGender));
    // A missing preference, or one that is not a string, falls back to "female".
    const QString gender =
        stored && stored->typeId() == QMetaType::QString ? stored->toString() : QStringLiteral("female");
    QPointer<TranslationPanel> self(this);
    m_links.speech->speak(*m_output, lang, gender, [self](SpeechClient::Outcome answer) {
        if (!self) return;
        // The button changes only once the service confirms that it is speaking. Outcomes other
        // than these two leave the panel as it is.
        if (answer == SpeechClient::Outcome::spoken) self->setSpeaking(true);
        if (answer == SpeechClient::Outcome::noVoice)
            emit self->message(T(self->m_state.myLang().code()).noVoice());
    });
}

// Keeps the poll timer, the icon, the button style and the tooltip in step with m_speaking. The
// timer runs only while speaking, and repeating the current state does nothing.
void TranslationPanel::setSpeaking(bool speaking) {
    if (speaking == m_speaking) return;
    m_speaking = speaking;
    if (speaking)
        m_speechPoll->start();
    else
        m_speechPoll->stop();
    m_listen->setIcon(speaking ? icons::stop(Qt::white) : icons::speaker(theme::primary()));
    theme::mark(m_listen, speaking ? "iconOn" : "icon");
    rebuildOutput();
}

// Refreshes what depends on the languages, the model's readiness and the busy flag, so it has to
// run after a change to one of them.
void TranslationPanel::rebuild() {
    const T t(m_state.myLang().code());
    const bool ready = m_state.model().ready();
    m_typeTitle->setText(t.typeTitle());
    m_input->setPlaceholderText(t.typeHint(m_state.partnerLang().code()));
    // While busy the label stays empty, because the spinner sits in its place.
    if (!m_busy) m_translate->setText(t.translate());
    m_translate->setEnabled(ready && !m_busy);
    rebuildOutput();
}

void TranslationPanel::rebuildOutput() {
    const T t(m_state.myLang().code());
    const bool has = m_output.has_value();
    const bool weak = isWeakLang(m_state.myLang().code()) || isWeakLang(m_state.partnerLang().code());
    m_weakNote->parentWidget()->setVisible(has && weak);
    m_weakNote->setText(t.weakNote());
    m_outputBox->parentWidget()->setVisible(has);
    if (has) {
        // Escaping comes before the line breaks are inserted, or the tags would be shown as text:
        // "a<b", a newline and "c" become "a&lt;b<br>c".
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

}  // namespace quillara
