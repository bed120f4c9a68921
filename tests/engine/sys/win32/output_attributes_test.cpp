// What Explorer shows of an output file: never Hidden or System, whichever
// way the file got there (a copy, a move on the same drive, which renames
// the fragment itself, or a move to another drive, which copies it), and
// read-only as the fragment was. A fragment that stays keeps its own marks.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "files.h"
#include "scratch.h"
#include "win32/native.h"

namespace orvik {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

DWORD AttributesOf(const std::string& path) {
  std::wstring native;
  if (win32::NativePath(path, native) != 0) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(native.c_str());
}

bool SetAttributes(const std::string& path, DWORD attributes) {
  std::wstring native;
  return win32::NativePath(path, native) == 0 &&
         SetFileAttributesW(native.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

constexpr DWORD kH = FILE_ATTRIBUTE_HIDDEN, kS = FILE_ATTRIBUTE_SYSTEM, kR = FILE_ATTRIBUTE_READONLY;

std::string Marks(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return "<missing>";
  std::string marks;
  if (attributes & kH) marks += "H";
  if (attributes & kS) marks += "S";
  if (attributes & kR) marks += "R";
  return marks.empty() ? "-" : marks;
}

enum class Way { kCopy, kMoveSameDrive, kMoveOtherDrive };

const char* NameOf(Way way) {
  switch (way) {
    case Way::kCopy: return "copy";
    case Way::kMoveSameDrive: return "move on the same drive";
    case Way::kMoveOtherDrive: return "move to another drive";
  }
  return "?";
}

TEST(OutputAttributes, NeverHiddenOrSystemAndReadOnlyAsTheFragmentWas) {
  std::string why;
  const std::string second = test::SecondVolume(why);
  const struct {
    DWORD fragment;
    const char* output;
  } kFragments[] = {
      {kH | kS, "-"},  // chkdsk's FOUND.000 folders are hidden and system themselves
      {kH, "-"},
      {kS, "-"},
      {kH | kS | kR, "R"},
      {kR, "R"},
      {0, "-"},
  };
  for (const Way way : {Way::kCopy, Way::kMoveSameDrive, Way::kMoveOtherDrive}) {
    if (way == Way::kMoveOtherDrive && second.empty()) continue;
    for (const auto& f : kFragments) {
      // A read-only fragment cannot leave another drive (the next test).
      if (way == Way::kMoveOtherDrive && (f.fragment & kR)) continue;
      SCOPED_TRACE(std::string(NameOf(way)) + ", fragment " + Marks(f.fragment));
      TempDir src(way == Way::kMoveOtherDrive ? second : test::TempBase()), out;
      WriteFile(src / "FILE0004.CHK", "\x89PNG fragment");
      ASSERT_TRUE(SetAttributes(src / "FILE0004.CHK", f.fragment));
      ASSERT_EQ(Marks(AttributesOf(src / "FILE0004.CHK")), Marks(f.fragment));

      SysFiles files;
      const std::string output = out / "FILE0004.CHK.png";
      ASSERT_EQ(way == Way::kCopy ? files.Copy(src / "FILE0004.CHK", output)
                                  : files.Move(src / "FILE0004.CHK", output),
                0);
      EXPECT_EQ(ReadFile(output), "\x89PNG fragment");
      EXPECT_EQ(Marks(AttributesOf(output)), f.output);
      if (way == Way::kCopy)
        EXPECT_EQ(Marks(AttributesOf(src / "FILE0004.CHK")), Marks(f.fragment)) << "the fragment was touched";
      else
        EXPECT_EQ(AttributesOf(src / "FILE0004.CHK"), INVALID_FILE_ATTRIBUTES);
    }
  }
  if (second.empty()) GTEST_SKIP() << "copies and moves on one drive checked; " << why;
}

// Windows refuses to delete a read-only file, so a move to another drive
// cannot finish: the copy it made is taken back, the fragment stays exactly
// as it was, and the reason says so.
TEST(OutputAttributes, ReadOnlyFragmentOnAnotherDriveStaysUntouched) {
  std::string why;
  const std::string second = test::SecondVolume(why);
  if (second.empty()) GTEST_SKIP() << why;
  TempDir src(second), out;
  WriteFile(src / "FILE0001.CHK", "fragment");
  ASSERT_TRUE(SetAttributes(src / "FILE0001.CHK", kH | kS | kR));
  EXPECT_EQ(SysFiles().Move(src / "FILE0001.CHK", out / "FILE0001.CHK.jpg"), kFragmentReadOnly);
  EXPECT_EQ(ReadFile(src / "FILE0001.CHK"), "fragment");
  EXPECT_EQ(Marks(AttributesOf(src / "FILE0001.CHK")), "HSR");
  EXPECT_TRUE(test::Entries(out.path()).empty());
}

}  // namespace
}  // namespace orvik
