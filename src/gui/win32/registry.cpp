/*
 * Stores each flag as a REG_DWORD value under the key given at construction, below
 * HKEY_CURRENT_USER.
 */
#include "registry.h"

#include "text.h"

namespace orvik::win {

std::optional<bool> RegistryPreferences::Flag(std::string_view name) const {
  DWORD value = 0;
  DWORD size = sizeof value;
  // A missing key, a missing value or a value of another type all give nullopt, so the caller's
  // default applies.
  if (RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), Wide(name).c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return value != 0;
}

void RegistryPreferences::SetFlag(std::string_view name, bool on) {
  HKEY key = nullptr;
  // Creates the key when absent; if that fails, the flag is not stored and nothing reports it.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  const DWORD value = on ? 1 : 0;
  RegSetValueExW(key, Wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

}  // namespace orvik::win
