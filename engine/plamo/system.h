// What the engine needs from the operating system: the local time and the file name of a shared
// library. system_posix.cpp and system_win32.cpp hold the two answers; the build compiles one.
#pragma once

#include <QString>

#include <ctime>

namespace quillara::system {

// `t` broken down in the system's local time zone.
std::tm localTime(std::time_t t);

// The path of the shared library `name` ("lexcore") in the folder `dir`, as this system names
// such files ("lexcore.dll", "liblexcore.so").
QString sharedLibraryFile(const QString& dir, const QString& name);

}  // namespace quillara::system
