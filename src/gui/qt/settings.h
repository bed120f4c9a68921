#pragma once
// The window's remembered options in QSettings: the user's native settings
// file for the organisation "Orvik" (~/.config/Orvik/orvik.conf), or a
// file of the caller's choosing.

#include <QSettings>
#include <QString>
#include <memory>

#include "preferences.h"

class SettingsPreferences : public orvik::gui::Preferences {
 public:
  SettingsPreferences();
  explicit SettingsPreferences(const QString& file);

  std::optional<bool> Flag(std::string_view name) const override;
  void SetFlag(std::string_view name, bool on) override;

 private:
  std::unique_ptr<QSettings> settings_;
};
