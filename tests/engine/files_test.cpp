#include "files.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "fault_sys.h"
#include "test_support.h"

namespace orvik {
namespace {

using test::Entries;
using test::EndlessDevice;
using test::FaultSys;
using test::HeldLock;
using test::MakeFifo;
using test::MakeFolder;
using test::MakeLink;
using test::Op;
using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Entries that this system cannot make (a FIFO on Windows, a link under
// Wine) are left out of a test, which checks the rest and then skips with
// the reason, so it never passes as if it had checked them.
struct Unmade {
  std::string why;
  void Note(const std::string& reason) {
    if (why.find(reason) == std::string::npos) why += (why.empty() ? "" : "; ") + reason;
  }
};
#define SKIP_IF_UNMADE(unmade) \
  if (!(unmade).why.empty()) GTEST_SKIP() << "checked all but: " << (unmade).why

// A link or FIFO if this system can make it; true when made.
bool Link(const std::string& target, const std::string& link, Unmade& unmade) {
  std::string why;
  if (MakeLink(target, link, why)) return true;
  unmade.Note("links: " + why);
  return false;
}
bool Fifo(const std::string& path, Unmade& unmade) {
  std::string why;
  if (MakeFifo(path, why)) return true;
  unmade.Note("FIFOs: " + why);
  return false;
}

TEST(Listing, NamesEndingInChkInAnyCaseEveryKindOfEntry) {
  TempDir dir;
  WriteFile(dir / "FILE0000.CHK", "a");
  WriteFile(dir / "file0001.chk", "b");
  WriteFile(dir / "Mixed.ChK", "c");
  WriteFile(dir / ".chk", "d");
  WriteFile(dir / "FILE0000.CHK.jpg", "copy");
  WriteFile(dir / "notes.txt", "x");
  WriteFile(dir / "chk", "x");
  MakeFolder(dir / "SUB.CHK");
  std::vector<std::string> expected{".chk", "FILE0000.CHK", "Mixed.ChK", "SUB.CHK", "file0001.chk"};
  Unmade unmade;
  if (Link("nowhere", dir / "DANGLING.CHK", unmade)) expected.push_back("DANGLING.CHK");
  if (Fifo(dir / "PIPE.CHK", unmade)) expected.push_back("PIPE.CHK");

  std::vector<std::string> names;
  ASSERT_TRUE(SysFiles().ListChk(dir.path(), names));
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  SKIP_IF_UNMADE(unmade);
}

TEST(Listing, MissingFolderFails) {
  TempDir dir;
  std::vector<std::string> names;
  EXPECT_FALSE(SysFiles().ListChk(dir / "missing", names));
  EXPECT_TRUE(names.empty());
}

TEST(OpenRead, OnlyRegularFilesAndNeverBlocks) {
  TempDir dir;
  WriteFile(dir / "A.CHK", "hello");
  MakeFolder(dir / "SUB.CHK");
  Unmade unmade;
  Link(dir / "A.CHK", dir / "LINK.CHK", unmade);
  Link("nowhere", dir / "DANGLING.CHK", unmade);
  Fifo(dir / "PIPE.CHK", unmade);  // no writer: a blocking open would hang here

  SysFiles files;
  auto file = files.OpenRead(dir / "A.CHK");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 5);
  char buf[16];
  EXPECT_EQ(file->ReadAt(1, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "ello");
  EXPECT_EQ(file->ReadAt(5, buf, sizeof buf), 0);

  for (const char* name : {"SUB.CHK", "LINK.CHK", "DANGLING.CHK", "PIPE.CHK", "MISSING.CHK"})
    EXPECT_FALSE(files.OpenRead(dir / name)) << name;
  EXPECT_FALSE(files.OpenRead(EndlessDevice()));  // a device would never end
  SKIP_IF_UNMADE(unmade);
}

// A repeated copy of the same fragment is done already; a different fragment
// of the same output name leaves the earlier output alone.
TEST(Copy, CreatesWholeFilesAndNeverReplacesOne) {
  TempDir src, out;
  const std::string data = std::string(3 << 20, 'x') + "end";  // several buffers long
  WriteFile(src / "A.CHK", data);
  SysFiles files;
  ASSERT_EQ(files.Copy(src / "A.CHK", out / "A.CHK.jpg"), 0);
  EXPECT_EQ(ReadFile(out / "A.CHK.jpg"), data);
  EXPECT_EQ(files.Copy(src / "A.CHK", out / "A.CHK.jpg"), 0);

  // Same size, one byte different in the last block.
  WriteFile(src / "A.CHK", std::string(3 << 20, 'x') + "enD");
  EXPECT_EQ(files.Copy(src / "A.CHK", out / "A.CHK.jpg"), EEXIST);
  WriteFile(src / "A.CHK", "new");
  EXPECT_EQ(files.Copy(src / "A.CHK", out / "A.CHK.jpg"), EEXIST);
  EXPECT_EQ(ReadFile(out / "A.CHK.jpg"), data);
  EXPECT_EQ(Entries(out.path()), std::vector<std::string>{"A.CHK.jpg"});
  EXPECT_EQ(ReadFile(src / "A.CHK"), "new");

  // Anything else of that name is no earlier copy either.
  MakeFolder(out / "B.CHK.jpg");
  EXPECT_EQ(files.Copy(src / "A.CHK", out / "B.CHK.jpg"), EEXIST);
  Unmade unmade;
  if (Link(src / "A.CHK", out / "C.CHK.jpg", unmade)) {
    EXPECT_EQ(files.Copy(src / "A.CHK", out / "C.CHK.jpg"), EEXIST);
  }
  SKIP_IF_UNMADE(unmade);
}

TEST(Copy, FailuresLeaveNoPartialOrReplacedOutput) {
  TempDir src, out;
  const std::string data(2 << 20, 'd');
  WriteFile(src / "A.CHK", data);
  WriteFile(out / "A.CHK.jpg", "earlier copy");

  // The disk fills half way, with and without unnamed temporary files.
  for (bool named : {false, true}) {
    FaultSys disk_full;
    disk_full.space_dir = out.path();
    disk_full.free_space = 1 << 20;
    if (named) disk_full.LikeExfatFuse();
    EXPECT_EQ(SysFiles(disk_full).Copy(src / "A.CHK", out / "B.CHK.jpg"), ENOSPC);
    EXPECT_EQ(disk_full.free_space, 1 << 20) << "the failed copy's space comes back";
  }

  FaultSys bad_sector;
  bad_sector.bad_spots.push_back({"/A.CHK", 0});
  EXPECT_EQ(SysFiles(bad_sector).Copy(src / "A.CHK", out / "B.CHK.jpg"), EIO);

  FaultSys close_fails;  // NFS says a write failed only when the file is closed
  close_fails.LikeExfatFuse().Fail(Op::Close, EIO, [](const std::string& p) { return p.find("/.orvik-") != std::string::npos; });
  EXPECT_EQ(SysFiles(close_fails).Copy(src / "A.CHK", out / "B.CHK.jpg"), EIO);

  EXPECT_EQ(SysFiles().Copy(src / "A.CHK", out / "missing/A.CHK.jpg"), kOutputFolderMissing);
  EXPECT_EQ(SysFiles().Copy(src / "A.CHK", out / "A.CHK.jpg/B.CHK.jpg"), kOutputFolderMissing);
  EXPECT_EQ(SysFiles().Copy(src / "GONE.CHK", out / "GONE.CHK.jpg"), ENOENT);
  EXPECT_EQ(SysFiles().Copy(src / "A.CHK", out / (std::string(251, 'n') + ".CHK.bdsproj")),
            ENAMETOOLONG);

  EXPECT_EQ(Entries(out.path()), std::vector<std::string>{"A.CHK.jpg"});  // no temporary left
  EXPECT_EQ(ReadFile(src / "A.CHK"), data);
}

TEST(Move, SameFileSystemNeverReplaces) {
  TempDir src, out;
  WriteFile(src / "A.CHK", "fragment");
  WriteFile(src / "B.CHK", "other");
  WriteFile(out / "B.CHK.jpg", "already here");
  SysFiles files;

  EXPECT_EQ(files.Move(src / "A.CHK", out / "A.CHK.jpg"), 0);
  EXPECT_FALSE(Exists(src / "A.CHK"));
  EXPECT_EQ(ReadFile(out / "A.CHK.jpg"), "fragment");

  EXPECT_EQ(files.Move(src / "B.CHK", out / "B.CHK.jpg"), EEXIST);
  EXPECT_EQ(ReadFile(src / "B.CHK"), "other");
  EXPECT_EQ(ReadFile(out / "B.CHK.jpg"), "already here");

  EXPECT_EQ(files.Move(src / "B.CHK", out / "missing/B.CHK.jpg"), kOutputFolderMissing);
  EXPECT_EQ(files.Move(src / "B.CHK", out / "B.CHK.jpg/x"), kOutputFolderMissing);
  EXPECT_EQ(files.Move(src / "GONE.CHK", out / "GONE.CHK.jpg"), ENOENT);
  EXPECT_EQ(ReadFile(src / "B.CHK"), "other");
}

// Without rename-without-replace the move falls back to a hard link; without
// hard links too, to renaming onto a reservation. Neither ever replaces.
class MoveWithout : public ::testing::TestWithParam<bool /* hard links either */> {};

TEST_P(MoveWithout, RenameNoReplaceStillNeverReplaces) {
  TempDir src, out;
  WriteFile(src / "A.CHK", "fragment");
  WriteFile(src / "B.CHK", "other");
  WriteFile(out / "B.CHK.jpg", "already here");
  FaultSys old_fs;
  old_fs.Fail(Op::RenameNoReplace, EINVAL);
  if (GetParam()) old_fs.Fail(Op::Link, EPERM);
  SysFiles files(old_fs);
  EXPECT_EQ(files.Move(src / "A.CHK", out / "A.CHK.jpg"), 0);
  EXPECT_EQ(ReadFile(out / "A.CHK.jpg"), "fragment");
  EXPECT_FALSE(Exists(src / "A.CHK"));
  EXPECT_EQ(files.Move(src / "B.CHK", out / "B.CHK.jpg"), EEXIST);
  EXPECT_EQ(ReadFile(out / "B.CHK.jpg"), "already here");
  EXPECT_EQ(ReadFile(src / "B.CHK"), "other");
  EXPECT_EQ(Entries(out.path()), (std::vector<std::string>{"A.CHK.jpg", "B.CHK.jpg"}));
}

// A failure removes what the move created (the link, the reservation) and
// nothing else.
TEST_P(MoveWithout, RenameNoReplaceFailuresTakeBackOnlyTheirOwn) {
  TempDir src, out;
  WriteFile(src / "A.CHK", "fragment");
  FaultSys fs;
  fs.Fail(Op::RenameNoReplace, EINVAL);
  if (GetParam())
    fs.Fail(Op::Link, EPERM).Fail(Op::Rename, EIO);  // the rename onto the reservation
  else
    fs.Fail(Op::Remove, EACCES, [](const std::string& p) { return p.ends_with("/A.CHK"); });
  EXPECT_EQ(SysFiles(fs).Move(src / "A.CHK", out / "A.CHK.jpg"), GetParam() ? EIO : EACCES);
  EXPECT_EQ(ReadFile(src / "A.CHK"), "fragment");
  EXPECT_TRUE(Entries(out.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Fallbacks, MoveWithout, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "ReservationWithoutHardLinks" : "HardLink");
});

// A kill between reserving a name and renaming onto it leaves the empty
// reservation and the note that names it; the next run's cleanup removes
// both. A note whose move got as far as the rename leaves that file alone,
// and a note a live move holds is left alone with its reservation.
TEST(Reservation, LeftByAKillIsRemovedByTheNextRun) {
  TempDir src, out;
  WriteFile(out / ".orvik-77-0-reservation.tmp", "A.CHK.jpg\n");
  WriteFile(out / "A.CHK.jpg", "");
  WriteFile(out / ".orvik-77-1-reservation.tmp", "B.CHK.jpg\n");
  WriteFile(out / "B.CHK.jpg", "the fragment, moved");
  WriteFile(out / ".orvik-77-2-reservation.tmp", "C.CHK.jpg\n");
  WriteFile(out / "C.CHK.jpg", "");
  WriteFile(out / ".orvik-77-3-reservation.tmp", "../D.CHK.jpg\n");
  WriteFile(src / "D.CHK.jpg", "");
  {
    HeldLock live(out / ".orvik-77-2-reservation.tmp");
    ASSERT_TRUE(live.locked());
    SysFiles().RemoveStaleTemps(out.path());
  }
  EXPECT_EQ(Entries(out.path()),
            (std::vector<std::string>{".orvik-77-2-reservation.tmp", "B.CHK.jpg", "C.CHK.jpg"}));
  EXPECT_TRUE(Exists(src / "D.CHK.jpg"));

  WriteFile(src / "A.CHK", "fragment a");
  FaultSys exfat;
  exfat.LikeExfatFuse();
  EXPECT_EQ(SysFiles(exfat).Move(src / "A.CHK", out / "A.CHK.jpg"), 0);
  EXPECT_EQ(ReadFile(out / "A.CHK.jpg"), "fragment a");
}

// A kill at any call of a move onto a reservation: the next run's cleanup
// leaves the fragment in one place, whole, and nothing else.
TEST(Reservation, KilledAtEveryStep) {
  for (long stop = 1;; ++stop) {
    SCOPED_TRACE("stopped before call " + std::to_string(stop));
    TempDir src, out;
    WriteFile(src / "A.CHK", "fragment");
    FaultSys exfat;
    exfat.LikeExfatFuse();
    struct Killed {};
    exfat.before = [&](Op, const std::string&) {
      if (exfat.calls == stop) throw Killed{};
    };
    bool finished = false;
    try {
      finished = SysFiles(exfat).Move(src / "A.CHK", out / "A.CHK.jpg") == 0;
    } catch (const Killed&) {
    }
    // A real kill closes what the process held open, and its locks go.
    exfat.CloseAll();
    SysFiles().RemoveStaleTemps(out.path());
    const bool moved = Exists(out / "A.CHK.jpg");
    EXPECT_NE(moved, Exists(src / "A.CHK"));
    EXPECT_EQ(ReadFile(moved ? out / "A.CHK.jpg" : src / "A.CHK"), "fragment");
    EXPECT_EQ(Entries(out.path()), moved ? std::vector<std::string>{"A.CHK.jpg"} : std::vector<std::string>{});
    if (finished || HasFailure()) break;
  }
}

// Named temporaries (where there are no unnamed ones) that no live writer
// holds are removed; held ones, look-alikes and other entries stay.
TEST(StaleTemps, OnlyThoseNoLiveWriterHolds) {
  TempDir out;
  WriteFile(out / ".orvik-123-0.tmp", "left by a killed run");
  WriteFile(out / ".orvik-123-1.tmp", "being written");
  WriteFile(out / ".orvik-123-2.tmpx", "not ours");
  WriteFile(out / "orvik-123-3.tmp", "not ours");
  WriteFile(out / "FILE0000.CHK.jpg", "an output");
  MakeFolder(out / ".orvik-dir.tmp");
  std::vector<std::string> expected{".orvik-123-1.tmp", ".orvik-123-2.tmpx", ".orvik-dir.tmp",
                                    "FILE0000.CHK.jpg", "orvik-123-3.tmp"};
  Unmade unmade;
  if (Link(out / "FILE0000.CHK.jpg", out / ".orvik-link.tmp", unmade)) expected.push_back(".orvik-link.tmp");
  {
    HeldLock writer(out / ".orvik-123-1.tmp");
    ASSERT_TRUE(writer.locked());
    SysFiles().RemoveStaleTemps(out.path());
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(out.path()), expected);
  SKIP_IF_UNMADE(unmade);
}

// The cleanup removes only names of the exact form our temporaries and
// reservation notes have; a user's own ".orvik-notes.tmp" is not ours.
TEST(StaleTemps, OnlyOurOwnNameForm) {
  const struct {
    const char* name;
    bool ours;
  } cases[] = {
      {".orvik-123-0.tmp", true},         {".orvik-9-17-reservation.tmp", true},
      {".orvik-notes.tmp", false},        {".orvik-123.tmp", false},
      {".orvik--0.tmp", false},           {".orvik-123-.tmp", false},
      {".orvik-12a-0.tmp", false},        {".orvik-123-0.tmp.bak", false},
      {".orvik-123-0-notes.tmp", false},  {"orvik-123-0.tmp", false},
      {".orvik-123-0-reservation.tmpx", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTempName(c.name), c.ours) << c.name;
  // Not on disk too: on Windows it is the same name as ".orvik-123-0.tmp".
  EXPECT_FALSE(IsTempName(".Orvik-123-0.tmp"));

  TempDir out;
  for (const auto& c : cases) WriteFile(out / c.name, "x");
  SysFiles().RemoveStaleTemps(out.path());
  for (const auto& c : cases) EXPECT_EQ(Exists(out / c.name), !c.ours) << c.name;
}

// Where there are no unnamed files, a copy in progress is a named, locked
// temporary, which a cleanup meanwhile (another run starting) leaves alone.
TEST(StaleTemps, ACopyInProgressIsHeld) {
  TempDir src, out;
  const std::string data(3 << 20, 'c');
  WriteFile(src / "A.CHK", data);
  FaultSys exfat;
  exfat.LikeExfatFuse();
  SysFiles files(exfat);
  int cleanups = 0;
  files.SetHandleInput([&] {
    if (cleanups++ == 0) {
      SysFiles().RemoveStaleTemps(out.path());
      EXPECT_EQ(Entries(out.path()).size(), 1u);
    }
  });
  EXPECT_EQ(files.Copy(src / "A.CHK", out / "A.CHK.jpg"), 0);
  EXPECT_GT(cleanups, 0);
  EXPECT_EQ(ReadFile(out / "A.CHK.jpg"), data);
  EXPECT_EQ(Entries(out.path()), std::vector<std::string>{"A.CHK.jpg"});
}

TEST(Move, OnlyRegularFiles) {
  TempDir src, out;
  MakeFolder(src / "SUB.CHK");
  SysFiles files;
  EXPECT_EQ(files.Move(src / "SUB.CHK", out / "SUB.CHK.x"), EISDIR);
  Unmade unmade;
  if (Link("nowhere", src / "LINK.CHK", unmade)) {
    EXPECT_EQ(files.Move(src / "LINK.CHK", out / "LINK.CHK.x"), EINVAL);
  }
  EXPECT_TRUE(Entries(out.path()).empty());
  SKIP_IF_UNMADE(unmade);
}

// Fragments on a second volume (/dev/shm on Linux, ORVIK_SECOND_VOLUME on
// Windows), output in the temporary folder: two file systems.
class CrossDeviceMove : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    const std::string second = test::SecondVolume(why);
    if (second.empty()) GTEST_SKIP() << why;
    src_ = std::make_unique<TempDir>(second);
    out_ = std::make_unique<TempDir>();
  }
  std::unique_ptr<TempDir> src_, out_;
};

TEST_F(CrossDeviceMove, CopiesThenRemovesTheFragment) {
  const std::string data(3 << 20, 'm');
  WriteFile(*src_ / "A.CHK", data);
  EXPECT_EQ(SysFiles().Move(*src_ / "A.CHK", *out_ / "A.CHK.avi"), 0);
  EXPECT_EQ(ReadFile(*out_ / "A.CHK.avi"), data);
  EXPECT_FALSE(Exists(*src_ / "A.CHK"));
  EXPECT_EQ(Entries(out_->path()), std::vector<std::string>{"A.CHK.avi"});
}

TEST_F(CrossDeviceMove, NeverReplacesAndFailuresLeaveTheFragment) {
  const std::string data(2 << 20, 'f');
  WriteFile(*src_ / "A.CHK", data);
  WriteFile(*out_ / "A.CHK.avi", "already here");
  EXPECT_EQ(SysFiles().Move(*src_ / "A.CHK", *out_ / "A.CHK.avi"), EEXIST);
  EXPECT_EQ(ReadFile(*out_ / "A.CHK.avi"), "already here");

  // Each with unnamed and with named temporaries.
  const auto is_source = [](const std::string& p) { return IsChkName(p); };
  for (bool named : {false, true}) {
    FaultSys disk_full;
    disk_full.space_dir = out_->path();
    disk_full.free_space = 1 << 20;
    FaultSys flush_fails;
    flush_fails.Fail(Op::Flush, EIO);
    FaultSys folder_flush_fails;
    folder_flush_fails.Fail(Op::FlushFolder, EIO);
    FaultSys read_fails;
    read_fails.bad_spots.push_back({"/A.CHK", 1 << 20});
    FaultSys keep_source;
    keep_source.Fail(Op::Remove, EACCES, is_source);
    for (FaultSys* fs : {&disk_full, &flush_fails, &folder_flush_fails, &read_fails, &keep_source})
      if (named) fs->LikeExfatFuse();
    EXPECT_EQ(SysFiles(disk_full).Move(*src_ / "A.CHK", *out_ / "B.CHK.avi"), ENOSPC);
    EXPECT_EQ(SysFiles(flush_fails).Move(*src_ / "A.CHK", *out_ / "C.CHK.avi"), EIO);
    EXPECT_EQ(SysFiles(folder_flush_fails).Move(*src_ / "A.CHK", *out_ / "C.CHK.avi"), EIO);
    EXPECT_EQ(SysFiles(read_fails).Move(*src_ / "A.CHK", *out_ / "D.CHK.avi"), EIO);
    EXPECT_EQ(SysFiles(keep_source).Move(*src_ / "A.CHK", *out_ / "E.CHK.avi"), EACCES);
  }

  EXPECT_EQ(ReadFile(*src_ / "A.CHK"), data);
  EXPECT_EQ(Entries(out_->path()), std::vector<std::string>{"A.CHK.avi"});
}

// Windows refuses to delete a read-only file. A move across volumes then
// takes its copy back and says why; one on the same volume renames it.
TEST_F(CrossDeviceMove, ReadOnlyFragmentThatCannotBeRemovedStays) {
#ifndef _WIN32
  GTEST_SKIP() << "a read-only file can be removed here; KeepSource above injects the refusal";
#else
  WriteFile(*src_ / "A.CHK", "read-only fragment");
  ASSERT_TRUE(test::SetReadOnly(*src_ / "A.CHK"));
  EXPECT_EQ(SysFiles().Move(*src_ / "A.CHK", *out_ / "A.CHK.avi"), kFragmentReadOnly);
  EXPECT_EQ(ReadFile(*src_ / "A.CHK"), "read-only fragment");
  EXPECT_TRUE(Entries(out_->path()).empty());

  TempDir same_volume(src_->path());
  EXPECT_EQ(SysFiles().Move(*src_ / "A.CHK", same_volume / "A.CHK.avi"), 0);
  EXPECT_EQ(ReadFile(same_volume / "A.CHK.avi"), "read-only fragment");
  EXPECT_FALSE(Exists(*src_ / "A.CHK"));
#endif
}

#ifdef _WIN32
std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Paths as Windows users write them: backslashes between the parts, mixed
// with "/", doubled; the temporary goes into the output's own folder, and the
// reservation's note names the file, not the path.
TEST(WindowsPaths, BackslashesAndMixedSeparators) {
  TempDir src, out;
  WriteFile(src / "A.CHK", "fragment a");
  WriteFile(src / "B.CHK", "fragment b");
  WriteFile(src / "C.CHK", "fragment c");
  SysFiles files;
  EXPECT_EQ(files.Copy(Backslashed(src / "A.CHK"), Backslashed(out / "A.CHK.jpg")), 0);
  EXPECT_EQ(files.Move(Backslashed(src / "B.CHK"), out.path() + "\\/B.CHK.jpg"), 0);
  EXPECT_EQ(files.Copy(Backslashed(src / "A.CHK"), Backslashed(out / "missing/A.CHK.jpg")),
            kOutputFolderMissing);
  FaultSys exfat;
  exfat.LikeExfatFuse();
  EXPECT_EQ(SysFiles(exfat).Move(Backslashed(src / "C.CHK"), Backslashed(out / "C.CHK.jpg")), 0);
  EXPECT_EQ(Entries(out.path()), (std::vector<std::string>{"A.CHK.jpg", "B.CHK.jpg", "C.CHK.jpg"}));
  EXPECT_EQ(ReadFile(out / "C.CHK.jpg"), "fragment c");

  // A note naming a file in another folder is no reservation.
  const std::string src_name = src.path().substr(src.path().find_last_of('/') + 1);
  WriteFile(out / ".orvik-9-0-reservation.tmp", "..\\" + src_name + "\\X.CHK.jpg\n");
  WriteFile(src / "X.CHK.jpg", "");
  SysFiles().RemoveStaleTemps(Backslashed(out.path()));
  EXPECT_TRUE(Exists(src / "X.CHK.jpg"));
  EXPECT_EQ(Entries(out.path()), (std::vector<std::string>{"A.CHK.jpg", "B.CHK.jpg", "C.CHK.jpg"}));
}
#endif

}  // namespace
}  // namespace orvik
