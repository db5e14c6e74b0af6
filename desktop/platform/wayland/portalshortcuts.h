// The desktop's global shortcuts through the GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts over the session bus, QtDBus), where the desktop offers
// it (KDE Plasma >= 5.27, GNOME >= 48, Hyprland). Two forms of binding exist: KDE 5.27 registers
// the shortcuts passed in CreateSession's options (`shortcuts`, a(sa{sv})) and binds nothing in
// BindShortcuts; the documented form binds them in BindShortcuts. Both are tried in that order,
// chosen by what the portal answers (ListShortcuts after CreateSession). A portal that is listed but
// answers CreateSession with an error counts as absent, and the command route stays.
#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace quillara::desktop::wayland {

// One shortcut the program asks for: its id ("shortcut1"), what it does (shown by the desktop),
// and the keys it would like ("CTRL+J", the portal's preferred_trigger form).
struct PortalShortcut {
    QString id;
    QString description;
    QString preferredTrigger;
};

class PortalShortcuts : public QObject {
    Q_OBJECT

public:
    enum class State { idle, absent, failed, bound };
    // Which binding form worked.
    enum class Form { none, createSession, bindShortcuts };

    explicit PortalShortcuts(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Creates the session and binds `shortcuts`; the answer arrives as finished() (at most
    // `timeoutMs` later; a portal that does not answer counts as failed). `log` gets one line per step.
    void start(const QList<PortalShortcut>& shortcuts, std::function<void(const QString&)> log = {},
               int timeoutMs = 10000);

    State state() const { return m_state; }
    Form form() const { return m_form; }
    // Why the portal route is not used (for the log); empty when bound.
    QString reason() const { return m_reason; }

signals:
    // The portal route is settled (bound, absent or failed).
    void finished();
    // The desktop reports a press of shortcut `id` ("shortcut1", ...).
    void activated(const QString& id);

private slots:
    void onResponse(uint response, const QVariantMap& results);
    void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);

private:
    enum class Step { none, createSession, listShortcuts, bindShortcuts };
    // Calls `method` on the portal with `args` (the options last, its handle_token added) and
    // waits for that request's Response (a failing call finishes the route).
    void request(Step step, const QString& method, QList<QVariant> args, QVariantMap options);
    void finish(State state, const QString& reason = {});

    QDBusConnection m_bus;
    QList<PortalShortcut> m_shortcuts;
    std::function<void(const QString&)> m_log;
    State m_state = State::idle;
    Form m_form = Form::none;
    Step m_step = Step::none;
    QString m_reason;
    QString m_owner;  // the portal's unique bus name
    QString m_session;
    QString m_requestPath;
    int m_tokens = 0;
    int m_timeoutMs = 10000;
};

}  // namespace quillara::desktop::wayland
