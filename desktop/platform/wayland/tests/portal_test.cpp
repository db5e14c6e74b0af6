// The GlobalShortcuts portal route against a scripted portal on a private session bus: the KDE
// 5.27 form (shortcuts registered by CreateSession's options, BindShortcuts binding nothing), the
// documented form (BindShortcuts binds), a portal that is listed but answers CreateSession with an
// error (sway with another desktop's portal installed), no portal at all, and a press delivered
// as Activated. The real KDE portal in KWin is not run here (see the closing note).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include "desktop/platform/wayland/portalshortcuts.h"

namespace quillara::desktop::wayland {
namespace {

using ShortcutList = QList<QPair<QString, QVariantMap>>;

// Works off this thread's event loop between checks, because the portal object, the client and
// their D-Bus deliveries share this thread and would stand still in a plain sleep. The condition
// is tested before the clock, so one that already holds returns true without handling an event. A
// condition that stays false turns the call into a timed wait: with 300 it handles events for a
// little over 300 ms.
bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The portal as each desktop behaves; every call answers through a Request's Response signal.
class ScriptedPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")

public:
    // kde527 and documented differ in which call fills the registered list, CreateSession or
    // BindShortcuts; failing refuses CreateSession.
    enum class Mode { kde527, documented, failing };
    ScriptedPortal(QDBusConnection bus, Mode mode) : m_bus(bus), m_mode(mode) {}
    QStringList calls;
    // What ListShortcuts and BindShortcuts report back; empty until the call that fits the mode
    // has filled it.
    ShortcutList registered;

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message) {
        calls << "CreateSession";
        if (m_mode == Mode::failing) {
            // The delayed reply keeps QtDBus from also sending this slot's return value, so the
            // caller gets the error as its one answer and not an empty path as well.
            message.setDelayedReply(true);
            m_bus.send(
                message.createErrorReply("org.freedesktop.DBus.Error.UnknownInterface", "No such interface"));
            return {};
        }
        // A structured value inside a variant map arrives still packed as a QDBusArgument, so it
        // is unpacked into the list here. The documented mode ignores the option, which leaves the
        // list empty when ListShortcuts is asked.
        if (m_mode == Mode::kde527 && options.contains("shortcuts"))
            options.value("shortcuts").value<QDBusArgument>() >> registered;
        // The handle is fixed, so that the Activated signals in the test can name the same
        // session.
        return answer(message, options,
                      {{"session_handle", QStringLiteral("/org/freedesktop/portal/desktop/session/1")}});
    }
    QDBusObjectPath ListShortcuts(const QDBusObjectPath&, const QVariantMap& options,
                                  const QDBusMessage& message) {
        calls << "ListShortcuts";
        return answer(message, options, {{"shortcuts", QVariant::fromValue(registered)}});
    }
    // The full type name: QtDBus finds a slot's argument types by their registered names.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath&, const QList<QPair<QString, QVariantMap>>& shortcuts,
                                  const QString&, const QVariantMap& options, const QDBusMessage& message) {
        calls << "BindShortcuts";
        // KDE 5.27 answers with the session's list as it is, binding nothing.
        if (m_mode == Mode::documented) registered = shortcuts;
        return answer(message, options, {{"shortcuts", QVariant::fromValue(registered)}});
    }

private:
    // Returns the request's path at once and delivers the results later in a Response signal on
    // that path. The path is built from the caller's unique name and its token: sender ":1.5" with
    // token "abc" gives ".../request/1_5/abc", the colon dropped and the dot replaced.
    QDBusObjectPath answer(const QDBusMessage& message, const QVariantMap& options,
                           const QVariantMap& results) {
        QString sender = message.service().mid(1);
        sender.replace('.', '_');
        const QString path = "/org/freedesktop/portal/desktop/request/" + sender + "/" +
                             options.value("handle_token").toString();
        // The zero timer runs once control is back in the event loop, so the method's reply with
        // the path goes out before the Response. Sent from here directly, the signal would
        // overtake the reply. With the portal as context, the timer is dropped if the portal is
        // destroyed first.
        QTimer::singleShot(0, this, [this, path, results] {
            QDBusMessage response =
                QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
            // The code 0 means success. It has to be unsigned, as Response is declared with a
            // uint32 followed by the map.
            response << 0u << results;
            m_bus.send(response);
        });
        return QDBusObjectPath(path);
    }

    QDBusConnection m_bus;
    Mode m_mode;
};

class PortalRoute : public ::testing::Test {
protected:
    void SetUp() override {
        // QtDBus needs both types registered before it can put the list into a message or match it
        // to the BindShortcuts slot.
        qDBusRegisterMetaType<QPair<QString, QVariantMap>>();
        qDBusRegisterMetaType<ShortcutList>();
        // Without forking, the daemon stays the process that QProcess holds, so TearDown can end
        // it. Its address comes out as a line on standard output, which is read below.
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!m_daemon.waitForStarted(5000)) GTEST_SKIP() << "dbus-daemon cannot start here";
        ASSERT_TRUE(spinUntil([&] { return m_daemon.canReadLine(); }, 5000));
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    // Connections are kept by name for the whole process, so they are dropped here; otherwise the
    // next test would get one to a daemon that has ended.
    void TearDown() override {
        QDBusConnection::disconnectFromBus("portal");
        QDBusConnection::disconnectFromBus("client");
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }

    // The portal service in this process on its own connection.
    std::unique_ptr<ScriptedPortal> servePortal(ScriptedPortal::Mode mode) {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, "portal");
        auto portal = std::make_unique<ScriptedPortal>(bus, mode);
        // The object is exported before the service name is claimed, so whoever sees the name also
        // finds the object. QtDBus does not own the object: the caller must hold the returned
        // pointer for as long as the portal should answer.
        EXPECT_TRUE(bus.registerObject("/org/freedesktop/portal/desktop", portal.get(),
                                       QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(bus.registerService("org.freedesktop.portal.Desktop"));
        return portal;
    }

    // The program's session bus connection, which has been up for a while when the portal route
    // starts.
    QDBusConnection client() {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, "client");
        spinUntil([] { return false; }, 300);
        return bus;
    }

    const QList<PortalShortcut> m_shortcuts = {{"shortcut1", "Replace the typed text", "CTRL+J"},
                                               {"shortcut2", "Translate the selection", "CTRL+K"}};
    QProcess m_daemon;
    QString m_address;
};

// The list that ListShortcuts returns tells the two forms apart. Empty, it is followed by
// BindShortcuts; already holding the shortcuts from CreateSession, it ends the exchange, so the
// expected calls are three in one case and two in the other.
TEST_F(PortalRoute, EachFormBindsByWhatThePortalAnswers) {
    struct Case {
        const char* story;
        ScriptedPortal::Mode mode;
        PortalShortcuts::Form form;
        QStringList calls;
    } cases[] = {
        {"documented portal: BindShortcuts binds them",
         ScriptedPortal::Mode::documented,
         PortalShortcuts::Form::bindShortcuts,
         {"CreateSession", "ListShortcuts", "BindShortcuts"}},
        {"KDE 5.27: CreateSession registers them; BindShortcuts (which would open the settings) is not "
         "called",
         ScriptedPortal::Mode::kde527,
         PortalShortcuts::Form::createSession,
         {"CreateSession", "ListShortcuts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        auto portal = servePortal(c.mode);
        PortalShortcuts route(client());
        QStringList log;
        route.start(
            m_shortcuts, [&](const QString& line) { log << line; }, 5000);
        // start() reports through its state, and the answers need this event loop, so the test
        // spins until the state leaves idle.
        ASSERT_TRUE(spinUntil([&] { return route.state() != PortalShortcuts::State::idle; }, 5000));
        EXPECT_EQ(route.state(), PortalShortcuts::State::bound) << route.reason().toStdString();
        EXPECT_EQ(route.form(), c.form);
        EXPECT_EQ(portal->calls, c.calls);

        // A press the desktop reports reaches the program as that shortcut.
        QStringList pressed;
        QObject::connect(&route, &PortalShortcuts::activated, [&](const QString& id) { pressed << id; });
        QDBusMessage activated = QDBusMessage::createSignal(
            "/org/freedesktop/portal/desktop", "org.freedesktop.portal.GlobalShortcuts", "Activated");
        // The arguments follow the signal's signature: session path, shortcut id, 64-bit
        // timestamp, options. The explicit types matter, since a plain string or int would give
        // another signature.
        activated << QVariant::fromValue(QDBusObjectPath("/org/freedesktop/portal/desktop/session/1"))
                  << QString("shortcut2") << qulonglong(1234) << QVariantMap();
        // Asking for an existing name returns the open connection, so this signal comes from the
        // owner of the portal's service name.
        QDBusConnection::connectToBus(m_address, "portal").send(activated);
        spinUntil([&] { return !pressed.isEmpty(); }, 3000);
        EXPECT_EQ(pressed, QStringList{"shortcut2"}) << log.join('\n').toStdString();

        // A signal from anyone else on the bus is not a press.
        QDBusConnection other = QDBusConnection::connectToBus(m_address, "other");
        // Path, interface, member and session are those of the real signal; what differs is the
        // sending connection.
        QDBusMessage forged = QDBusMessage::createSignal(
            "/org/freedesktop/portal/desktop", "org.freedesktop.portal.GlobalShortcuts", "Activated");
        forged << QVariant::fromValue(QDBusObjectPath("/org/freedesktop/portal/desktop/session/1"))
               << QString("shortcut1") << qulonglong(1235) << QVariantMap();
        other.send(forged);
        // That nothing arrives can be shown only by waiting, so this spins its full 300 ms.
        spinUntil([] { return false; }, 300);
        EXPECT_EQ(pressed, QStringList{"shortcut2"});
        QDBusConnection::disconnectFromBus("other");

        // The "portal" connection stays open between the cases, so its name and path are given
        // back for the next servePortal to claim.
        QDBusConnection::connectToBus(m_address, "portal")
            .unregisterService("org.freedesktop.portal.Desktop");
        QDBusConnection::connectToBus(m_address, "portal")
            .unregisterObject("/org/freedesktop/portal/desktop");
    }
}

// First the service name has an owner whose CreateSession fails, and the reason must carry the
// portal's own error text. Then the name is released and a new route on the same client connection
// finds no service. Both must end as absent and neither may stay idle.
TEST_F(PortalRoute, AListedPortalThatFailsAndNoPortalBothLeaveTheCommandRoute) {
    {
        auto portal = servePortal(ScriptedPortal::Mode::failing);
        PortalShortcuts route(client());
        route.start(m_shortcuts, {}, 5000);
        ASSERT_TRUE(spinUntil([&] { return route.state() != PortalShortcuts::State::idle; }, 5000));
        EXPECT_EQ(route.state(), PortalShortcuts::State::absent);
        EXPECT_TRUE(route.reason().contains("No such interface")) << route.reason().toStdString();
        QDBusConnection::connectToBus(m_address, "portal")
            .unregisterService("org.freedesktop.portal.Desktop");
    }
    PortalShortcuts route(client());
    route.start(m_shortcuts, {}, 5000);
    ASSERT_TRUE(spinUntil([&] { return route.state() != PortalShortcuts::State::idle; }, 5000));
    EXPECT_EQ(route.state(), PortalShortcuts::State::absent) << route.reason().toStdString();
}

}  // namespace
}  // namespace quillara::desktop::wayland

#include "portal_test.moc"
