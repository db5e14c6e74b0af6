/*
 * Draws the whole panel from stored state: the texts, the route, the current combinations and
 * m_recording, which is 0 when idle and otherwise the id of the row being recorded. A change
 * stores its value first and then calls refresh(), which sets every row, the button and the route
 * text anew. loadKeys(), record() and resetKeys() each hand the desktop program a callback, and
 * the answer goes through allShortcuts(), apply() and refresh() in that order. A running recording
 * ends only when its own answer arrives; cancelling merely asks for that.
 */
#include "app/shortcutspanel.h"

#include "app/desktophotkey.h"
#include "app/keyrow.h"
#include "app/theme.h"
#include "app/widgets.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillara {

namespace {

// An answer the screen accepts: exactly one combination for each shortcut.
std::optional<KeyList> allShortcuts(const HotkeyReply<HotkeyNames>& reply) {
    // The size check protects refresh(), which reads m_keys[0] to m_keys[2] unchecked. An answer
    // with two combinations gives nullopt, and apply() then leaves the old keys in place.
    if (!reply.ok() || reply.value->size() != kDefaultKeys.size()) return std::nullopt;
    KeyList keys;
    for (const auto& shortcut : *reply.value) {
        QStringList names;
        for (const std::u16string& name : shortcut) names.append(QString::fromStdU16String(name));
        keys.push_back(names);
    }
    return keys;
}

}  // namespace

ShortcutsPanel::ShortcutsPanel(DesktopHotkey& hotkey, QWidget* parent) : QWidget(parent), m_hotkey(hotkey) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_row1 = new KeyRow([this] { record(1); }, this);
    m_row1->setObjectName(QStringLiteral("keyRow1"));
    m_row2 = new KeyRow([this] { record(2); }, this);
    m_row2->setObjectName(QStringLiteral("keyRow2"));
    column->addWidget(m_row1);
    column->addSpacing(theme::kGapRows);
    column->addWidget(m_row2);
    m_row3 = new KeyRow([this] { record(3); }, this);
    m_row3->setObjectName(QStringLiteral("keyRow3"));
    column->addSpacing(theme::kGapRows);
    column->addWidget(m_row3);
    m_reset = new QPushButton(this);
    m_reset->setObjectName(QStringLiteral("keysReset"));
    m_reset->setCursor(Qt::PointingHandCursor);
    theme::mark(m_reset, "text");
    column->addSpacing(8);
    column->addWidget(m_reset, 0, Qt::AlignLeft);
    connect(m_reset, &QPushButton::clicked, this, [this] { resetKeys(); });
    m_routeTitle = new QLabel(this);
    m_routeTitle->setObjectName(QStringLiteral("routeTitle"));
    m_routeTitle->setWordWrap(true);
    theme::mark(m_routeTitle, "heading");
    m_routeBody = new Paragraph(this);
    m_routeBody->setObjectName(QStringLiteral("routeBody"));
    m_routeBody->setFont(theme::font(theme::kBody));
    m_routeBody->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addSpacing(theme::kGapRows);
    column->addWidget(m_routeTitle);
    column->addSpacing(6);
    column->addWidget(m_routeBody);
    // Must come last: refresh() touches every widget made above. Until rebuild() is called it uses
    // the member defaults for the texts.
    refresh();
}

void ShortcutsPanel::setRoute(ShortcutRoute route, const QString& desktop, bool clipboardOnly) {
    m_route = route;
    m_desktop = desktop;
    m_clipboardOnly = clipboardOnly;
    refresh();
}

// Empty on the keys route, where refresh() hides the title. Since isVisible() also depends on the
// parents, it is empty too while the panel itself is not shown.
QString ShortcutsPanel::routeText() const {
    return m_routeTitle->isVisible() ? m_routeTitle->text() + QLatin1Char('\n') + m_routeBody->plainText()
                                     : QString();
}

void ShortcutsPanel::rebuild(const T& t, const QString& partner) {
    m_t = t;
    m_partner = partner;
    refresh();
}

void ShortcutsPanel::refresh() {
    m_row1->rebuild(m_t, m_keys[0], m_t.jTitle(), m_t.jBody(m_partner), m_recording == 1);
    m_row2->rebuild(m_t, m_keys[1], m_t.kTitle(), m_t.kBody(keyText(m_keys[1])), m_recording == 2);
    m_row3->rebuild(m_t, m_keys[2], m_t.screenTitle(), m_t.screenBody(), m_recording == 3);
    // One keys column for all rows, as wide as the widest row's caps, so their texts line up. The
    // press box of a row being recorded takes the width it needs: reserving it always would squeeze
    // the explanations in languages whose press text is long.
    int area = 0;
    // Measured as if no row were recording: caps needing 80, 120 and 96 give all rows 120. It is
    // computed anew on each refresh, so the column can also shrink after a reset.
    for (const QStringList& keys : m_keys) area = std::max(area, KeyCaps::needed(keys, false, {}));
    for (KeyRow* row : {m_row1, m_row2, m_row3}) row->caps()->setAreaWidth(area);
    m_reset->setText(m_t.keysReset());
    const bool command = m_route != ShortcutRoute::keys;
    m_reset->setVisible(m_keys != kDefaultKeys && !command);
    m_reset->setEnabled(m_recording == 0);
    // On the command route the desktop owns the keys: nothing to record here.
    for (KeyRow* row : {m_row1, m_row2}) {
        row->button()->setVisible(!command);
        row->caps()->setEnabled(!command);
    }
    m_routeTitle->setVisible(command);
    m_routeBody->setVisible(command);
    if (command) {
        // The portal text names no keys, because the desktop holds them; the command text gets the
        // combinations of shortcuts 1 and 2 to show what to bind.
        m_routeTitle->setText(m_t.routeCommandTitle());
        QString body = m_route == ShortcutRoute::portal
                           ? m_t.routePortal()
                           : m_t.routeCommand(m_desktop, keyText(m_keys[0]), keyText(m_keys[1]));
        if (m_clipboardOnly) body += QLatin1Char('\n') + m_t.routeClipboardOnly();
        m_routeBody->setPlainText(body);
    }
}

// Without a usable answer, or with unchanged keys, nothing is stored and onKeysChanged stays
// silent. The listener runs before the caller's refresh(), so it sees the new keys() while the
// rows still show the old ones.
void ShortcutsPanel::apply(const std::optional<KeyList>& keys) {
    if (!keys || *keys == m_keys) return;
    m_keys = *keys;
    if (onKeysChanged) onKeysChanged(m_keys);
}

void ShortcutsPanel::loadKeys() {
    // The answer may come after the panel is gone; the guarded pointer is then null and the
    // callback does nothing.
    QPointer<ShortcutsPanel> self(this);
    m_hotkey.keys([self](HotkeyReply<HotkeyNames> reply) {
        if (!self) return;
        self->apply(allShortcuts(reply));
        self->refresh();
    });
}

void ShortcutsPanel::record(int id) {
    if (m_route != ShortcutRoute::keys) return;
    if (m_recording != 0) {
        // A recording runs (this row's or the other's): only end it; its pending call completes.
        m_hotkey.cancel();
        return;
    }
    // Set before the request goes out, so that a press on any row from now on takes the cancel
    // branch above instead of starting a second recording.
    m_recording = id;
    refresh();
    QPointer<ShortcutsPanel> self(this);
    m_hotkey.record(id, [self](HotkeyReply<HotkeyNames> reply) {
        if (!self) return;
        // Cleared whatever the answer says, so a cancelled or failed recording also frees the
        // rows. It comes before apply() so that onKeysChanged already finds recording() at 0.
        self->m_recording = 0;
        self->apply(allShortcuts(reply));
        self->refresh();
    });
}

void ShortcutsPanel::resetKeys() {
    if (m_recording != 0) return;
    QPointer<ShortcutsPanel> self(this);
    m_hotkey.reset([self](HotkeyReply<HotkeyNames> reply) {
        if (!self) return;
        self->apply(allShortcuts(reply));
        self->refresh();
    });
}

// Leaves m_recording as it is; the pending answer to record() resets it and redraws.
void ShortcutsPanel::cancelRecording() {
    if (m_recording != 0) m_hotkey.cancel();
}

}  // namespace quillara
