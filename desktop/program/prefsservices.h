// The desktop backends' settings and log services over the program's preferences: the shortcuts
// stored under their names, the log lines into the program's log.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string_view>

#include "app/prefs.h"

namespace quillara {

// Fills the readSetting, writeSetting, deleteSetting and log members of a backend's services
// (X11Services, WaylandServices). `prefs` outlives the services.
template <class Services>
Services prefsServices(Prefs& prefs, std::function<void(const QString&)> log) {
    auto key = [](std::string_view name) {
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    };
    Services s;
    s.readSetting = [&prefs, key](std::string_view name) -> std::optional<uint32_t> {
        const auto value = prefs.value(key(name));
        if (!value) return std::nullopt;
        bool ok = false;
        const uint v = value->toUInt(&ok);
        if (!ok) return std::nullopt;
        return v;
    };
    s.writeSetting = [&prefs, key](std::string_view name, uint32_t value) { prefs.write(key(name), value); };
    s.deleteSetting = [&prefs, key](std::string_view name) { prefs.remove(key(name)); };
    s.log = [log = std::move(log)](std::string_view line) {
        if (log) log(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    };
    return s;
}

}  // namespace quillara
