// Conversions between QString and the UTF-16 strings of the engine and the language table. Both
// sides are UTF-16, so a view costs nothing and a QString is one copy.
#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

namespace quillara {

// The characters of `s`, valid while `s` lives unchanged.
inline std::u16string_view u16view(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

inline QString toQString(std::u16string_view s) {
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

}  // namespace quillara
