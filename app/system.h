// What the app reads from the operating system it runs on: where its settings live, whether the
// desktop asks for fewer animations, the interface fonts and the platform's name for the support
// service. system_posix.cpp and system_win32.cpp hold the two answers; the build compiles one.
#pragma once

#include <QString>

#include <optional>

class QFont;

namespace quillara::system {

// The file QSettings' native format writes the settings to, or empty where the native store is
// no file (the Windows registry).
QString nativeSettingsFile();

// Whether the desktop's own setting asks programs to turn animations off; none when the desktop
// says nothing the program can read.
std::optional<bool> animationsOff();

// Adds to `font`'s families the system fonts that draw the interface's CJK text, where the
// system's interface font has no such glyphs (Windows); leaves it alone elsewhere.
void addInterfaceFallbackFonts(QFont& font);

// The platform's name as the support service knows it ("linux", "windows").
QString platformName();

}  // namespace quillara::system
