// The settings store of the Win32 backend: REG_DWORD values under HKEY_CURRENT_USER\Software\Quillara.
#pragma once

#include "desktop/platform/win32/win32common.h"

namespace quillara::desktop {

class Win32Settings final : public SettingsStore {
public:
    std::optional<uint32_t> readSetting(std::string_view name) override;
    void writeSetting(std::string_view name, uint32_t value) override;
    void deleteSetting(std::string_view name) override;
};

}  // namespace quillara::desktop
