#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "test_support.h"

namespace orvik {
namespace {

using test::Entries;
using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

bool SameDevice(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// Fails chosen system calls the way a full disk or a bad sector would.
class FaultySys : public Sys {
 public:
  long write_budget = -1;  // bytes that writes may still take; then ENOSPC
  int fail_pread_errno = 0;
  int fail_fsync_errno = 0;
  int fail_unlink_of_source = 0;  // errno for unlinking a path ending in .CHK
  bool no_replace_unsupported = false;

  ssize_t Write(int fd, const void* buf, std::size_t n) override {
    if (write_budget >= 0) {
      if (write_budget == 0) {
        errno = ENOSPC;
        return -1;
      }
      n = std::min<std::size_t>(n, static_cast<std::size_t>(write_budget));
      write_budget -= static_cast<long>(n);
    }
    return Sys::Write(fd, buf, n);
  }
  ssize_t Pread(int fd, void* buf, std::size_t n, off_t off) override {
    if (fail_pread_errno) {
      errno = fail_pread_errno;
      return -1;
    }
    return Sys::Pread(fd, buf, n, off);
  }
  int Fsync(int fd) override {
    if (fail_fsync_errno) {
      errno = fail_fsync_errno;
      return -1;
    }
    return Sys::Fsync(fd);
  }
  int Unlink(const char* path) override {
    std::string p = path;
    if (fail_unlink_of_source && IsChkName(p)) {
      errno = fail_unlink_of_source;
      return -1;
    }
    return Sys::Unlink(path);
  }
  int Rename(const char* from, const char* to, bool no_replace) override {
    if (no_replace && no_replace_unsupported) {
      errno = EINVAL;
      return -1;
    }
    return Sys::Rename(from, to, no_replace);
  }
};

TEST(Listing, NamesEndingInChkInAnyCaseEveryKindOfEntry) {
  TempDir dir;
  WriteFile(dir / "FILE0000.CHK", "a");
  WriteFile(dir / "file0001.chk", "b");
  WriteFile(dir / "Mixed.ChK", "c");
  WriteFile(dir / ".chk", "d");
  WriteFile(dir / "FILE0000.CHK.jpg", "copy");
  WriteFile(dir / "notes.txt", "x");
  WriteFile(dir / "chk", "x");
  ::mkdir((dir / "SUB.CHK").c_str(), 0755);
  ::symlink("nowhere", (dir / "DANGLING.CHK").c_str());
  ::mkfifo((dir / "PIPE.CHK").c_str(), 0644);

  std::vector<std::string> names;
  ASSERT_TRUE(PosixFiles().ListChk(dir.path(), names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".chk", "DANGLING.CHK", "FILE0000.CHK", "Mixed.ChK",
                                              "PIPE.CHK", "SUB.CHK", "file0001.chk"}));
}

TEST(Listing, MissingFolderFails) {
  TempDir dir;
  std::vector<std::string> names;
  EXPECT_FALSE(PosixFiles().ListChk(dir / "missing", names));
  EXPECT_TRUE(names.empty());
}

TEST(OpenRead, OnlyRegularFilesAndNeverBlocks) {
  TempDir dir;
  WriteFile(dir / "A.CHK", "hello");
  ::mkdir((dir / "SUB.CHK").c_str(), 0755);
  ::symlink((dir / "A.CHK").c_str(), (dir / "LINK.CHK").c_str());
  ::symlink("nowhere", (dir / "DANGLING.CHK").c_str());
  ::mkfifo((dir / "PIPE.CHK").c_str(), 0644);  // no writer: a blocking open would hang here

  PosixFiles files;
  auto file = files.OpenRead(dir / "A.CHK");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 5);
  char buf[16];
  EXPECT_EQ(file->ReadAt(1, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "ello");
  EXPECT_EQ(file->ReadAt(5, buf, sizeof buf), 0);

  for (const char* name : {"SUB.CHK", "LINK.CHK", "DANGLING.CHK", "PIPE.CHK", "MISSING.CHK"})
    EXPECT_FALSE(files.OpenRead(dir / name)) << name;
  EXPECT_FALSE(files.OpenRead("/dev/zero"));  // a device would never end
}

TEST(Copy, CreatesAndReplacesWholeFiles) {
  TempDir src, out;
  WriteFile(src / "A.CHK", std::string(3 << 20, 'x') + "end");  // several buffers long
  PosixFiles files;
  ASSERT_EQ(files.Copy(src / "A.CHK", out / "A.CHK.jpg"), 0);
  EXPECT_EQ(ReadFile(out / "A.CHK.jpg"), ReadFile(src / "A.CHK"));

  WriteFile(src / "A.CHK", "new");
  ASSERT_EQ(files.Copy(src / "A.CHK", out / "A.CHK.jpg"), 0);
  EXPECT_EQ(ReadFile(out / "A.CHK.jpg"), "new");
  EXPECT_EQ(Entries(out.path()), std::vector<std::string>{"A.CHK.jpg"});
  EXPECT_EQ(ReadFile(src / "A.CHK"), "new");
}

TEST(Copy, FailuresLeaveNoPartialOrReplacedOutput) {
  TempDir src, out;
  const std::string data(2 << 20, 'd');
  WriteFile(src / "A.CHK", data);
  WriteFile(out / "A.CHK.jpg", "earlier copy");

  FaultySys disk_full;
  disk_full.write_budget = 1 << 20;  // the disk fills half way
  EXPECT_EQ(PosixFiles(disk_full).Copy(src / "A.CHK", out / "A.CHK.jpg"), ENOSPC);
  EXPECT_EQ(ReadFile(out / "A.CHK.jpg"), "earlier copy");

  FaultySys bad_sector;
  bad_sector.fail_pread_errno = EIO;
  EXPECT_EQ(PosixFiles(bad_sector).Copy(src / "A.CHK", out / "B.CHK.jpg"), EIO);

  EXPECT_EQ(PosixFiles().Copy(src / "A.CHK", out / "missing/A.CHK.jpg"), ENOENT);
  EXPECT_EQ(PosixFiles().Copy(src / "GONE.CHK", out / "GONE.CHK.jpg"), ENOENT);
  EXPECT_EQ(PosixFiles().Copy(src / "A.CHK", out / (std::string(251, 'n') + ".CHK.bdsproj")),
            ENAMETOOLONG);

  EXPECT_EQ(Entries(out.path()), std::vector<std::string>{"A.CHK.jpg"});  // no temporary left
  EXPECT_EQ(ReadFile(src / "A.CHK"), data);
}

TEST(Move, SameFileSystemNeverReplaces) {
  TempDir src, out;
  WriteFile(src / "A.CHK", "fragment");
  WriteFile(src / "B.CHK", "other");
  WriteFile(out / "B.CHK.jpg", "already here");
  PosixFiles files;

  EXPECT_EQ(files.Move(src / "A.CHK", out / "A.CHK.jpg"), 0);
  EXPECT_FALSE(Exists(src / "A.CHK"));
  EXPECT_EQ(ReadFile(out / "A.CHK.jpg"), "fragment");

  EXPECT_EQ(files.Move(src / "B.CHK", out / "B.CHK.jpg"), EEXIST);
  EXPECT_EQ(ReadFile(src / "B.CHK"), "other");
  EXPECT_EQ(ReadFile(out / "B.CHK.jpg"), "already here");

  EXPECT_EQ(files.Move(src / "B.CHK", out / "missing/B.CHK.jpg"), ENOENT);
  EXPECT_EQ(ReadFile(src / "B.CHK"), "other");
}

TEST(Move, WithoutRenameNoReplaceSupportStillNeverReplaces) {
  TempDir src, out;
  WriteFile(src / "A.CHK", "fragment");
  WriteFile(src / "B.CHK", "other");
  WriteFile(out / "B.CHK.jpg", "already here");
  FaultySys old_fs;
  old_fs.no_replace_unsupported = true;
  PosixFiles files(old_fs);
  EXPECT_EQ(files.Move(src / "A.CHK", out / "A.CHK.jpg"), 0);
  EXPECT_EQ(ReadFile(out / "A.CHK.jpg"), "fragment");
  EXPECT_FALSE(Exists(src / "A.CHK"));
  EXPECT_EQ(files.Move(src / "B.CHK", out / "B.CHK.jpg"), EEXIST);
  EXPECT_EQ(ReadFile(out / "B.CHK.jpg"), "already here");
  EXPECT_EQ(ReadFile(src / "B.CHK"), "other");
}

TEST(Move, OnlyRegularFiles) {
  TempDir src, out;
  ::mkdir((src / "SUB.CHK").c_str(), 0755);
  ::symlink("nowhere", (src / "LINK.CHK").c_str());
  PosixFiles files;
  EXPECT_EQ(files.Move(src / "SUB.CHK", out / "SUB.CHK.x"), EISDIR);
  EXPECT_EQ(files.Move(src / "LINK.CHK", out / "LINK.CHK.x"), EINVAL);
  EXPECT_TRUE(Entries(out.path()).empty());
}

// Fragments on /dev/shm (tmpfs), output under /tmp: two file systems.
class CrossDeviceMove : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Exists("/dev/shm") || SameDevice("/dev/shm", "/tmp"))
      GTEST_SKIP() << "/dev/shm and /tmp are one file system here; no cross-device move to test";
    src_ = std::make_unique<TempDir>("/dev/shm");
    out_ = std::make_unique<TempDir>("/tmp");
  }
  std::unique_ptr<TempDir> src_, out_;
};

TEST_F(CrossDeviceMove, CopiesThenRemovesTheFragment) {
  const std::string data(3 << 20, 'm');
  WriteFile(*src_ / "A.CHK", data);
  EXPECT_EQ(PosixFiles().Move(*src_ / "A.CHK", *out_ / "A.CHK.avi"), 0);
  EXPECT_EQ(ReadFile(*out_ / "A.CHK.avi"), data);
  EXPECT_FALSE(Exists(*src_ / "A.CHK"));
  EXPECT_EQ(Entries(out_->path()), std::vector<std::string>{"A.CHK.avi"});
}

TEST_F(CrossDeviceMove, NeverReplacesAndFailuresLeaveTheFragment) {
  const std::string data(2 << 20, 'f');
  WriteFile(*src_ / "A.CHK", data);
  WriteFile(*out_ / "A.CHK.avi", "already here");
  EXPECT_EQ(PosixFiles().Move(*src_ / "A.CHK", *out_ / "A.CHK.avi"), EEXIST);
  EXPECT_EQ(ReadFile(*out_ / "A.CHK.avi"), "already here");

  FaultySys disk_full;
  disk_full.write_budget = 1 << 20;
  EXPECT_EQ(PosixFiles(disk_full).Move(*src_ / "A.CHK", *out_ / "B.CHK.avi"), ENOSPC);

  FaultySys flush_fails;
  flush_fails.fail_fsync_errno = EIO;
  EXPECT_EQ(PosixFiles(flush_fails).Move(*src_ / "A.CHK", *out_ / "C.CHK.avi"), EIO);

  FaultySys read_fails;
  read_fails.fail_pread_errno = EIO;
  EXPECT_EQ(PosixFiles(read_fails).Move(*src_ / "A.CHK", *out_ / "D.CHK.avi"), EIO);

  FaultySys keep_source;
  keep_source.fail_unlink_of_source = EACCES;
  EXPECT_EQ(PosixFiles(keep_source).Move(*src_ / "A.CHK", *out_ / "E.CHK.avi"), EACCES);

  EXPECT_EQ(ReadFile(*src_ / "A.CHK"), data);
  EXPECT_EQ(Entries(out_->path()), std::vector<std::string>{"A.CHK.avi"});
}

}  // namespace
}  // namespace orvik
