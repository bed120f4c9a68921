// The window's remembered options in the registry: one DWORD value per flag
// under HKEY_CURRENT_USER\Software\Orvik (or another key of the caller's).
#pragma once

#include <windows.h>

#include <string>

#include "preferences.h"

namespace orvik::win {

inline constexpr wchar_t kRegistryKey[] = L"Software\\Orvik";

class RegistryPreferences : public orvik::gui::Preferences {
 public:
  explicit RegistryPreferences(std::wstring key = kRegistryKey) : key_(std::move(key)) {}

  std::optional<bool> Flag(std::string_view name) const override;
  void SetFlag(std::string_view name, bool on) override;

 private:
  std::wstring key_;
};

}  // namespace orvik::win
