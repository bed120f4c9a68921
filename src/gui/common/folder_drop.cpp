/*
 * Turns dropped items, or the program's first argument, into one existing folder. Files stand for
 * their parent folder, and paths are tidied so that equal folders compare equal.
 */
#include "folder_drop.h"

#include <system_error>

namespace orvik::gui {

namespace {

namespace fs = std::filesystem;

// The folder's path without "." or ".." steps or a closing separator, so
// that the same folder reached two ways compares equal.
fs::path Tidy(const fs::path& folder) {
  fs::path tidy = folder.lexically_normal();
  // A trailing separator survives lexically_normal as an empty filename, so "C:/a/b/" becomes
  // "C:/a/b". A bare root such as "/" has no relative path and is kept as it is.
  if (!tidy.has_filename() && tidy.has_relative_path()) tidy = tidy.parent_path();
  return tidy;
}

std::optional<fs::path> FolderOf(const fs::path& item) {
  std::error_code error;
  const fs::file_status status = fs::status(item, error);
  // fs::status follows links. Any error or a missing item rejects the whole drop.
  if (error || !fs::exists(status)) return std::nullopt;
  return Tidy(fs::is_directory(status) ? item : item.parent_path());
}

}  // namespace

std::optional<fs::path> DroppedFolder(const std::vector<fs::path>& items) {
  std::optional<fs::path> folder;
  for (const fs::path& item : items) {
    const std::optional<fs::path> named = FolderOf(item);
    // An empty list also gives nothing, since folder is never set.
    if (!named || (folder && *named != *folder)) return std::nullopt;
    folder = named;
  }
  return folder;
}

fs::path StartFolder(const fs::path& argument) {
  if (argument.empty()) return {};
  std::error_code error;
  const fs::path full = fs::absolute(argument, error);
  if (!error) {
    // The argument is made absolute first, so a relative name yields the full folder path.
    if (std::optional<fs::path> folder = DroppedFolder({full})) return *folder;
  }
  return argument;
}

}  // namespace orvik::gui
