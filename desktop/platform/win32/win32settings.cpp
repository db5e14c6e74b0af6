// The shortcut values: REG_DWORD values under HKEY_CURRENT_USER\Software\Quillara.
#include "desktop/platform/win32/win32settings.h"

namespace quillara::desktop {

namespace {
constexpr wchar_t kKey[] = L"Software\\Quillara";
}

// Missing key, missing value and wrong type all end as an empty optional, so a stored 0 is a real
// result.
std::optional<uint32_t> Win32Settings::readSetting(std::string_view name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    // RRF_RT_REG_DWORD: a value of any other type is not read.
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, wideFromUtf8(name).c_str(), RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void Win32Settings::writeSetting(std::string_view name, uint32_t value) {
    HKEY key = nullptr;
    // Opens the key or creates it if absent, so the first write needs no set-up. KEY_SET_VALUE is
    // the only right asked for.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    const DWORD data = value;
    RegSetValueExW(key, wideFromUtf8(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                   sizeof data);
    RegCloseKey(key);
}

// Opens the key without creating it, so deleting from a missing key leaves the registry untouched.
// Deleting an absent value changes nothing.
void Win32Settings::deleteSetting(std::string_view name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, wideFromUtf8(name).c_str());
    RegCloseKey(key);
}

}  // namespace quillara::desktop
