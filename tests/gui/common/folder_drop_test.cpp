/*
 * Checks how dropped items and a start-up argument resolve to a single folder. Each test builds a
 * fresh tree with non-ASCII names under the temporary folder, runs a table of cases through
 * DroppedFolder or StartFolder, and compares each result with a lexically normalised path. The
 * fixture deletes the tree afterwards.
 */
#include "folder_drop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace orvik::gui {
namespace {

namespace fs = std::filesystem;

// A folder of fragments beside an empty one, with names beyond ASCII.
class Folders : public testing::Test {
 protected:
  void SetUp() override {
    // A random suffix keeps runs that share the temporary folder from meeting in one root.
    root_ = fs::temp_directory_path() / ("orvik-drop-" + std::to_string(std::random_device()()));
    fs::create_directories(root_ / u8"Quelle ä" / "sub");
    fs::create_directories(root_ / u8"Ziel ö");
    // Two files sit in the source and one in the target, so the file cases can pick files from one
    // folder or from two.
    for (const char8_t* name : {u8"A.CHK", u8"Foto_ä.CHK"}) std::ofstream(root_ / u8"Quelle ä" / name) << "x";
    std::ofstream(root_ / u8"Ziel ö" / "B.CHK") << "x";
  }
  void TearDown() override {
    std::error_code ignored;
    // The error code keeps a failed removal from throwing out of teardown.
    fs::remove_all(root_, ignored);
  }
  fs::path At(const std::u8string& item) const { return item.empty() ? root_ : root_ / fs::path(item); }

  fs::path root_;
};

TEST_F(Folders, DroppedItemsNameOneFolderOrNone) {
  const struct {
    const char* what;
    std::vector<std::u8string> items;
    std::u8string folder;  // "-": none
  } kCases[] = {
      {"a folder", {u8"Quelle ä"}, u8"Quelle ä"},
      {"a folder with a closing separator", {u8"Quelle ä/"}, u8"Quelle ä"},
      {"a path through . and ..", {u8"Quelle ä/./sub/.."}, u8"Quelle ä"},
      {"a file: its folder", {u8"Quelle ä/A.CHK"}, u8"Quelle ä"},
      {"files of one folder", {u8"Quelle ä/A.CHK", u8"Quelle ä/Foto_ä.CHK"}, u8"Quelle ä"},
      {"a folder and a file beside it", {u8"Ziel ö", u8"Quelle ä/A.CHK"}, u8"-"},
      {"two folders", {u8"Quelle ä", u8"Ziel ö"}, u8"-"},
      {"files of two folders", {u8"Quelle ä/A.CHK", u8"Ziel ö/B.CHK"}, u8"-"},
      {"something gone", {u8"Quelle ä/gone"}, u8"-"},
      {"a folder and something gone", {u8"Quelle ä", u8"gone"}, u8"-"},
      {"nothing", {}, u8"-"},
  };
  for (const auto& c : kCases) {
    std::vector<fs::path> items;
    for (const std::u8string& item : c.items) items.push_back(At(item));
    const std::optional<fs::path> folder = DroppedFolder(items);
    // The message after EXPECT_FALSE is built only when the check fails, and then folder holds a
    // value to print.
    if (c.folder == u8"-") {
      EXPECT_FALSE(folder) << c.what << ": " << folder->string();
    } else {
      ASSERT_TRUE(folder) << c.what;
      // The expected path is normalised, so "Quelle ä/" and "Quelle ä/./sub/.." both match the
      // plain folder.
      EXPECT_EQ(*folder, At(c.folder).lexically_normal()) << c.what;
    }
  }
}

TEST_F(Folders, StartFolderForTheFirstArgument) {
  const fs::path before = fs::current_path();
  // Relative arguments resolve against the working folder. It is moved to the root here and
  // restored at the end, before teardown deletes the root.
  fs::current_path(root_);
  const struct {
    const char* what;
    fs::path argument, folder;
  } kCases[] = {
      {"a folder", At(u8"Quelle ä"), At(u8"Quelle ä")},
      {"a file: its folder", At(u8"Quelle ä/Foto_ä.CHK"), At(u8"Quelle ä")},
      {"relative to the working folder", fs::path(u8"Quelle ä"), At(u8"Quelle ä")},
      {"the working folder", fs::path("."), root_},
      {"nothing there: as given", fs::path(u8"nowhere/FOUND.000"), fs::path(u8"nowhere/FOUND.000")},
      {"empty", fs::path(), fs::path()},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(StartFolder(c.argument), c.folder.empty() ? c.folder : c.folder.lexically_normal()) << c.what;
  fs::current_path(before);
}

}  // namespace
}  // namespace orvik::gui
