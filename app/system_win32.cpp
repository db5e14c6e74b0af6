// The app's view of a Windows desktop (system.h).
#include "app/system.h"

#include <QApplication>
#include <QFont>

namespace quillara::system {

// QSettings' native format on Windows is the registry.
QString nativeSettingsFile() {
    return {};
}

// Qt reads the system's "Show animations" switch (SPI_GETUIEFFECTS) into its UI effects.
std::optional<bool> animationsOff() {
    return !QApplication::isEffectEnabled(Qt::UI_General);
}

// Windows's message font (Segoe UI) has no kana, kanji or Hangul. Name the CJK interface fonts
// every Windows 10+ has, so Japanese and Korean text is drawn by them (kanji in their Japanese
// forms) instead of by whatever font Qt's fallback search reaches first.
void addInterfaceFallbackFonts(QFont& font) {
    font.setFamilies({font.family(), QStringLiteral("Yu Gothic UI"), QStringLiteral("Meiryo UI"),
                      QStringLiteral("Malgun Gothic"), QStringLiteral("Microsoft YaHei UI")});
}

QString platformName() {
    return QStringLiteral("windows");
}

}  // namespace quillara::system
