// The app's view of a Linux desktop (system.h).
#include "app/system.h"

#include <QDir>
#include <QFont>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace quillara::system {

namespace {

// GNOME and the desktops built on its settings: org.gnome.desktop.interface enable-animations.
std::optional<bool> gnomeAnimationsOff() {
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                        QStringLiteral("enable-animations")});
    // False also when gsettings could not start. The caller is held for about half a second at
    // most, plus as long again while a killed process is collected.
    if (!p.waitForFinished(500)) {
        p.kill();
        p.waitForFinished(500);
        return std::nullopt;
    }
    const QByteArray out = p.readAllStandardOutput().trimmed();
    // The answer is turned round: the setting says enabled, the result says off. Other output
    // counts as no answer.
    if (out == "false") return true;
    if (out == "true") return false;
    return std::nullopt;
}

// KDE Plasma: an animation speed of zero in kdeglobals.
std::optional<bool> kdeAnimationsOff() {
    const QString file =
        QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
    if (file.isEmpty()) return std::nullopt;
    QSettings kde(file, QSettings::IniFormat);
    const QVariant factor = kde.value(QStringLiteral("KDE/AnimationDurationFactor"));
    if (!factor.isValid()) return std::nullopt;
    return factor.toDouble() == 0.0;
}

}  // namespace

QString nativeSettingsFile() {
    // QSettings' path for an organisation and application both named Quillara, usually under
    // ~/.config.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Quillara/Quillara.conf"));
}

std::optional<bool> animationsOff() {
    // Tests whether KDE gave an answer, not what it was: a false ends the search too, and
    // gsettings is then not started.
    if (const auto kde = kdeAnimationsOff()) return kde;
    return gnomeAnimationsOff();
}

void addInterfaceFallbackFonts(QFont&) {}

QString platformName() {
    return QStringLiteral("linux");
}

}  // namespace quillara::system
