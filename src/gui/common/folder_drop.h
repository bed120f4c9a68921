// Which folder a folder field takes from what the user drops on it, and
// which the source field takes from the program's first argument (what
// Windows passes for a folder dropped onto the program or its shortcut).
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace orvik::gui {

// The one folder that dropped items name: a folder names itself, a file the
// folder that holds it (who drags the fragments out of their folder means
// that folder). Nothing when an item does not exist or the items name more
// than one folder: the field keeps its text.
std::optional<std::filesystem::path> DroppedFolder(const std::vector<std::filesystem::path>& items);

// The source folder for the program's first argument: an existing folder or
// file as DroppedFolder takes it, relative to the working folder; anything
// else as it was given, so that the user sees it and the run says what is
// wrong with it. Empty for an empty argument.
std::filesystem::path StartFolder(const std::filesystem::path& argument);

}  // namespace orvik::gui
