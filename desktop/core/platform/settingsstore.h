// The user's stored numbers of the agent (the two shortcuts: "hotkey1Vk", ...).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillara::desktop {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // A stored 32-bit number of this user ("hotkey1Vk", ...); nothing when missing or of another type.
    virtual std::optional<uint32_t> readSetting(std::string_view name) = 0;
    // Stores a 32-bit number under `name`; failures are ignored.
    virtual void writeSetting(std::string_view name, uint32_t value) = 0;
    // Deletes a stored value; a missing value is fine, failures are ignored.
    virtual void deleteSetting(std::string_view name) = 0;
};

}  // namespace quillara::desktop
