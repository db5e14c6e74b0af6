#include "desktop/platform/wayland/portalshortcuts.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QTimer>

namespace quillara::desktop::wayland {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// a(sa{sv}): the shortcuts as the portal takes them (QtDBus writes a pair as a structure).
using ShortcutList = QList<QPair<QString, QVariantMap>>;

ShortcutList shortcutList(const QList<PortalShortcut>& shortcuts) {
    ShortcutList list;
    for (const PortalShortcut& s : shortcuts)
        list.append(
            {s.id, QVariantMap{{"description", s.description}, {"preferred_trigger", s.preferredTrigger}}});
    return list;
}

// The shortcut ids in a ListShortcuts or BindShortcuts answer.
QStringList idsIn(const QVariantMap& results) {
    QStringList ids;
    const QVariant value = results.value(QStringLiteral("shortcuts"));
    if (!value.canConvert<QDBusArgument>()) return ids;
    ShortcutList list;
    value.value<QDBusArgument>() >> list;
    for (const auto& [id, properties] : list) ids.append(id);
    return ids;
}

// The part of a bus name a request path uses: ":1.42" -> "1_42".
QString senderPart(const QDBusConnection& bus) {
    QString name = bus.baseService();
    if (name.startsWith(QLatin1Char(':'))) name.remove(0, 1);
    return name.replace(QLatin1Char('.'), QLatin1Char('_'));
}

}  // namespace

PortalShortcuts::PortalShortcuts(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {
    qDBusRegisterMetaType<QPair<QString, QVariantMap>>();
    qDBusRegisterMetaType<ShortcutList>();
}

void PortalShortcuts::start(const QList<PortalShortcut>& shortcuts, std::function<void(const QString&)> log,
                            int timeoutMs) {
    m_shortcuts = shortcuts;
    m_log = std::move(log);
    m_timeoutMs = timeoutMs;
    if (!m_bus.isConnected()) return finish(State::absent, QStringLiteral("no session bus"));
    // Presses count only from the portal itself: the signal is matched on the unique name that
    // owns the portal's name now (the bus daemon answers at once).
    m_owner = m_bus.interface()->serviceOwner(kService);
    if (m_owner.isEmpty()) return finish(State::absent, QStringLiteral("no portal on the session bus"));
    // KDE 5.27 registers the shortcuts given here; the documented portals ignore the option.
    QVariantMap options{{"session_handle_token", QStringLiteral("quillara%1").arg(++m_tokens)},
                        {"shortcuts", QVariant::fromValue(shortcutList(shortcuts))}};
    request(Step::createSession, QStringLiteral("CreateSession"), {}, options);
}

void PortalShortcuts::request(Step step, const QString& method, QList<QVariant> args, QVariantMap options) {
    const QString token = QStringLiteral("quillara%1").arg(++m_tokens);
    options.insert(QStringLiteral("handle_token"), token);
    // The Response can come before the call returns: listen on the path it will have first.
    m_requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(senderPart(m_bus), token);
    m_bus.connect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
    m_step = step;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    args.append(options);
    call.setArguments(args);
    // Asynchronous: the UI thread keeps running while the portal decides (it may ask the user).
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            // No portal service, no such interface (sway with another desktop's portal), or a refusal.
            const QString name = reply.errorName();
            const bool absent = name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                                name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
                                name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
                                name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject");
            if (m_state == State::idle)
                finish(absent ? State::absent : State::failed,
                       method + QStringLiteral(": ") + reply.errorMessage());
            return;
        }
        // The handle the portal returns is normally the path listened on; follow it when it is not.
        const QString handle = reply.arguments().isEmpty()
                                   ? QString()
                                   : reply.arguments().first().value<QDBusObjectPath>().path();
        if (!handle.isEmpty() && handle != m_requestPath) {
            m_bus.disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                             SLOT(onResponse(uint, QVariantMap)));
            m_requestPath = handle;
            m_bus.connect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                          SLOT(onResponse(uint, QVariantMap)));
        }
    });
    const Step waiting = step;
    QTimer::singleShot(m_timeoutMs, this, [this, waiting, method] {
        if (m_step == waiting && m_state == State::idle)
            finish(State::failed, method + QStringLiteral(": no answer"));
    });
}

void PortalShortcuts::onResponse(uint response, const QVariantMap& results) {
    m_bus.disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    const Step step = m_step;
    m_step = Step::none;
    if (response != 0) return finish(State::failed, QStringLiteral("the portal answered %1").arg(response));
    QStringList wanted;
    for (const PortalShortcut& s : m_shortcuts) wanted.append(s.id);
    auto all = [&wanted](const QStringList& ids) {
        for (const QString& id : wanted)
            if (!ids.contains(id)) return false;
        return true;
    };
    switch (step) {
        case Step::createSession: {
            m_session = results.value(QStringLiteral("session_handle")).toString();
            if (m_session.isEmpty())
                m_session = results.value(QStringLiteral("session_handle")).value<QDBusObjectPath>().path();
            if (m_session.isEmpty())
                return finish(State::failed, QStringLiteral("CreateSession gave no session"));
            if (m_log) m_log(QStringLiteral("portal: session ") + m_session);
            request(Step::listShortcuts, QStringLiteral("ListShortcuts"),
                    {QVariant::fromValue(QDBusObjectPath(m_session))}, {});
            return;
        }
        case Step::listShortcuts:
            if (all(idsIn(results))) {
                m_form = Form::createSession;
                return finish(State::bound);
            }
            request(Step::bindShortcuts, QStringLiteral("BindShortcuts"),
                    {QVariant::fromValue(QDBusObjectPath(m_session)),
                     QVariant::fromValue(shortcutList(m_shortcuts)), QString()},
                    {});
            return;
        case Step::bindShortcuts:
            if (all(idsIn(results))) {
                m_form = Form::bindShortcuts;
                return finish(State::bound);
            }
            return finish(State::failed, QStringLiteral("BindShortcuts bound none of the shortcuts"));
        case Step::none:
            return;
    }
}

void PortalShortcuts::onActivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                                  const QVariantMap&) {
    if (m_state == State::bound && session.path() == m_session) emit activated(id);
}

void PortalShortcuts::finish(State state, const QString& reason) {
    m_state = state;
    m_reason = reason;
    // Listened to once bound (a match added before the requests' own come and go was lost by
    // QtDBus 6.4 here: the first route's presses never arrived).
    if (state == State::bound)
        m_bus.connect(m_owner, kPath, kInterface, QStringLiteral("Activated"), this,
                      SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    if (m_log)
        m_log(state == State::bound
                  ? QStringLiteral("portal: shortcuts bound through %1")
                        .arg(m_form == Form::createSession ? QStringLiteral("CreateSession")
                                                           : QStringLiteral("BindShortcuts"))
                  : QStringLiteral("portal: not used (%1)").arg(reason));
    emit finished();
}

}  // namespace quillara::desktop::wayland
