// What a window remembers between starts: the user's choices that outlive a
// run. Each toolkit keeps them where its system keeps a program's settings
// (QSettings on Linux, the registry under HKCU on Windows); the main window
// reads them once, as it is built, and writes one whenever the user changes it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvik::gui {

class Preferences {
 public:
  virtual ~Preferences() = default;
  // Nothing when the flag was never set or cannot be read.
  virtual std::optional<bool> Flag(std::string_view name) const = 0;
  // Best effort: a store that cannot be written loses the choice at exit.
  virtual void SetFlag(std::string_view name, bool on) = 0;
};

// Kept for the life of the object only: for tests, and for a window that
// must not touch the user's settings.
class MemoryPreferences : public Preferences {
 public:
  std::optional<bool> Flag(std::string_view name) const override {
    const auto found = flags_.find(std::string(name));
    if (found == flags_.end()) return std::nullopt;
    return found->second;
  }
  void SetFlag(std::string_view name, bool on) override { flags_[std::string(name)] = on; }

 private:
  std::map<std::string, bool> flags_;
};

// Options/Recognise more file types: a second opinion on what the rules
// leave unnamed. Off unless the user turned it on.
inline constexpr std::string_view kMoreFileTypes = "MoreFileTypes";

}  // namespace orvik::gui
