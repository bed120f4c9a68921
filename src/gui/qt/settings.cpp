/*
 * Keeps the window's on/off options in a QSettings store, either the platform's per-user store or
 * an INI file the caller names, and writes each change out at once.
 */
#include "settings.h"

namespace {

QString Key(std::string_view name) {
  // The view is not null-terminated, so its length is passed explicitly.
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

SettingsPreferences::SettingsPreferences()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Orvik"), QStringLiteral("orvik"))) {}

SettingsPreferences::SettingsPreferences(const QString& file)
    : settings_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

std::optional<bool> SettingsPreferences::Flag(std::string_view name) const {
  const QVariant value = settings_->value(Key(name));
  // A key that was never written gives no value, so callers can tell it apart from a stored false.
  if (!value.isValid()) return std::nullopt;
  return value.toBool();
}

void SettingsPreferences::SetFlag(std::string_view name, bool on) {
  settings_->setValue(Key(name), on);
  // Written now, not at exit: a program that is killed keeps the choice.
  settings_->sync();
}
