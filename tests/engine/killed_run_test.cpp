// A recovery run killed at any moment, in a process of its own (run_driver),
// on the file systems users carry fragments on. Whatever the moment, no
// fragment is lost, no output differs from its fragment, and no temporary
// file outlives the kill: where the file system has unnamed files (ext4,
// tmpfs) a copy in progress has no name to leave behind; elsewhere (exFAT
// through FUSE) the named temporary a kill leaves is removed by the next run.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "catalogue.h"
#include "files.h"
#include "run.h"
#include "test_support.h"
#include "volumes.h"

namespace orvik {
namespace {

using test::Bytes;
using test::Entries;
using test::Exists;
using test::RecordingView;
using test::TempDir;
using test::Volume;
using test::WriteFile;

namespace fs = std::filesystem;

using Fragments = std::map<std::string, std::string>;  // name -> bytes

std::string Jpeg(std::size_t size) {
  std::string bytes = Bytes("FFD8FFE000104A464946");
  bytes.resize(std::max(size, bytes.size()), 'j');
  return bytes;
}

bool IsTemp(const std::string& name) { return IsTempName(name); }

// The whole file in one read; stream iterators are too slow for checking a
// folder of fragments thirty times over.
std::string Slurp(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
  }
  ::close(fd);
  return bytes;
}

bool SameDevice(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// Starts run_driver in `mode` over the two folders; it stops itself before
// its `stop_at`-th call of the native layer (0: never). What it prints goes
// to `out_fd`.
pid_t StartDriver(const char* mode, const std::string& src, const std::string& out, long stop_at,
                  int out_fd) {
  const std::string stop = std::to_string(stop_at);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_fd, 1);
    ::execl(ORVIK_RUN_DRIVER, ORVIK_RUN_DRIVER, mode, src.c_str(), out.c_str(), stop.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// Where the fragments and the output folder lie.
struct Place {
  const char* name;
  const char* src_base;  // "/tmp", "/dev/shm", or "" for the volume
  const char* out_base;
};

std::ostream& operator<<(std::ostream& os, const Place& p) { return os << p.name; }

constexpr std::int64_t kVolumeSize = 256 << 20;

// Mounts the exFAT volume a place needs; false (with `why`) where it cannot.
bool Prepare(const Place& p, std::unique_ptr<Volume>& volume, std::string& why) {
  for (const char* base : {p.src_base, p.out_base}) {
    if (std::string(base) == "/dev/shm" && !(why = test::NoSecondFileSystem()).empty()) return false;
    if (std::string(base).empty() && !volume) {
      volume = Volume::Mount(Volume::Kind::ExfatFuse, kVolumeSize, why);
      if (!volume) return false;
    }
  }
  return true;
}

// A move run in a process of its own (run_driver), killed with SIGKILL at a
// random moment, again and again over a folder of a few hundred fragments.
// The moment is a random file system call of the run, just before which the
// driver stops itself for the kill: only those calls change what is on disk,
// so this reaches every state a kill can leave, and the seed replays it.
// After every kill: no fragment is missing, no output differs from its
// fragment, and the kill left no temporary file where the file system has
// unnamed ones; elsewhere at most the copy in progress, the note of a
// reservation and the reservation itself. The next run removes those, and neither counts a temporary file nor takes it
// for a fragment.
class KilledRun : public ::testing::TestWithParam<Place> {
 protected:
  void TearDown() override { Language = 0; }
  void SetUp() override {
    const Place& p = GetParam();
    std::string why;
    if (!Prepare(p, volume_, why)) GTEST_SKIP() << why;
    const auto base = [&](const char* b) { return *b ? std::string(b) : volume_->path(); };
    src_root_ = std::make_unique<TempDir>(base(p.src_base));
    out_root_ = std::make_unique<TempDir>(base(p.out_base));
    src_ = *src_root_ / "src";
    out_ = *out_root_ / "out";
    fs::create_directory(src_);
    fs::create_directory(out_);
    cross_fs_ = !SameDevice(src_, out_);
    named_temps_ = std::string(p.out_base).empty();
    // Mostly small fragments; a few span several copy buffers, so that a
    // kill can land between the writes of one copy. Two in three stay
    // unidentified, which keeps the flushes of a cross-device run few.
    for (int i = 0; i < 300; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "FILE%04d.CHK", i);
      const std::size_t size = i % 75 == 0 ? (5u << 19) : 500u + 13u * static_cast<unsigned>(i);
      std::string bytes;
      if (i % 6 == 0) {
        bytes = Jpeg(size);
        identifiable_.insert(name);
      } else if (i % 6 == 3) {
        bytes = "%PDF-1.4 " + std::string(size, 'p');
        identifiable_.insert(name);
      } else {
        bytes = std::string(size, 'u');
      }
      bytes += std::to_string(i);  // no two alike
      originals_[name] = bytes;
    }
  }

  void Refill() {
    for (const std::string& dir : {src_, out_})
      for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    for (const auto& [name, bytes] : originals_) WriteFile(src_ + "/" + name, bytes);
  }

  // Starts a move run that stops before its `stop_at`-th call (0: never);
  // what it prints goes to `out_fd`.
  pid_t Start(long stop_at, int out_fd) const { return StartDriver("move", src_, out_, stop_at, out_fd); }

  std::size_t IdentifiableLeft() const {
    std::size_t left = 0;
    for (const std::string& name : identifiable_) left += Exists(src_ + "/" + name);
    return left;
  }

  std::set<std::string> Temps() const {
    std::set<std::string> temps;
    for (const std::string& e : Entries(out_))
      if (IsTemp(e)) temps.insert(e);
    return temps;
  }

  // Reservations a kill left: empty files at output names (no fragment
  // that a run moves or copies is empty).
  std::set<std::string> Reservations() const {
    std::set<std::string> left;
    for (const std::string& e : Entries(out_))
      if (!IsTemp(e) && fs::file_size(out_ + "/" + e) == 0) left.insert(e);
    return left;
  }

  // No fragment missing, no output that differs, nothing unexpected.
  void ExpectAllThere() const {
    for (const std::string& e : Entries(src_)) {
      EXPECT_TRUE(originals_.count(e)) << "unexpected in the source: " << e;
    }
    std::map<std::string, int> outputs;
    const std::set<std::string> reservations = Reservations();
    for (const std::string& e : Entries(out_)) {
      if (IsTemp(e) || reservations.count(e)) continue;
      const std::string stem = e.substr(0, e.rfind('.'));
      const auto it = originals_.find(stem);
      if (it == originals_.end()) {
        ADD_FAILURE() << "unexpected in the output: " << e;
        continue;
      }
      ++outputs[stem];
      EXPECT_TRUE(Slurp(out_ + "/" + e) == it->second) << "output differs: " << e;
    }
    for (const auto& [name, bytes] : originals_) {
      const bool there = Exists(src_ + "/" + name);
      EXPECT_TRUE(!there || Slurp(src_ + "/" + name) == bytes) << "fragment altered: " << name;
      EXPECT_LE(outputs[name], 1) << name;
      EXPECT_TRUE(there || outputs[name] == 1) << "fragment lost: " << name;
      // A rename is all or nothing; across file systems a kill between
      // placing the copy and removing the fragment leaves both, whole.
      EXPECT_TRUE(cross_fs_ || !(there && outputs[name] == 1)) << "in both places: " << name;
    }
  }

  std::unique_ptr<Volume> volume_;  // outlives the folders on it
  std::unique_ptr<TempDir> src_root_, out_root_;
  std::string src_, out_;
  bool cross_fs_ = false;
  bool named_temps_ = false;  // the output's file system has no unnamed files
  Fragments originals_;
  std::set<std::string> identifiable_;
};

TEST_P(KilledRun, NothingLostNoTemporaryFileTakenForAFragment) {
  const char* seed_text = std::getenv("ORVIK_KILL_SEED");
  const unsigned seed = seed_text ? static_cast<unsigned>(std::stoul(seed_text)) : std::random_device{}();
  std::mt19937 random(seed);
  RecordProperty("seed", std::to_string(seed));
  SCOPED_TRACE("ORVIK_KILL_SEED=" + std::to_string(seed));

  // A whole run first: the driver works, and says how many calls a run takes.
  Refill();
  FILE* calls_file = std::tmpfile();
  ASSERT_TRUE(calls_file);
  int status = 0;
  const pid_t whole = Start(0, ::fileno(calls_file));
  ASSERT_GT(whole, 0);
  ASSERT_EQ(::waitpid(whole, &status, 0), whole);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run_driver failed: " << status;
  long calls = 0;
  std::rewind(calls_file);
  ASSERT_EQ(std::fscanf(calls_file, "%ld", &calls), 1);
  std::fclose(calls_file);
  ExpectAllThere();
  EXPECT_EQ(IdentifiableLeft(), 0u);
  EXPECT_TRUE(Temps().empty());

  // Each run goes on from what the last one left and is killed within the
  // next third of its remaining work, so that one filling of the folder
  // sees kills from its first move to its last.
  Refill();
  const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  int killed = 0;
  std::size_t temps_left = 0;
  for (int kill = 0; kill < 30; ++kill) {
    if (IdentifiableLeft() == 0) Refill();
    const std::set<std::string> temps_before = Temps(), reservations_before = Reservations();
    const long remaining =
        calls * static_cast<long>(IdentifiableLeft()) / static_cast<long>(identifiable_.size());
    const long stop_at = std::uniform_int_distribution<long>(1, std::max(1L, remaining / 3))(random);
    const pid_t pid = Start(stop_at, devnull);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    if (WIFSTOPPED(status)) {
      ::kill(pid, SIGKILL);
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      ++killed;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run_driver failed: " << status;
    }

    ExpectAllThere();
    std::size_t new_temps = 0, new_reservations = 0;
    for (const std::string& t : Temps()) new_temps += !temps_before.count(t);
    for (const std::string& r : Reservations()) new_reservations += !reservations_before.count(r);
    // At most the copy in progress and the note of its reservation.
    EXPECT_LE(new_temps, named_temps_ ? (cross_fs_ ? 2u : 1u) : 0u)
        << "after kill " << kill << " at call " << stop_at;
    EXPECT_LE(new_reservations, named_temps_ ? 1u : 0u) << "after kill " << kill << " at call " << stop_at;
    temps_left += new_temps;
    if (HasFailure()) break;
  }
  ::close(devnull);
  RecordProperty("killed", killed);
  RecordProperty("temporary_files_left", static_cast<int>(temps_left));
  if (HasFailure()) return;

  // Later runs, over the source and over the output folder: temporary files
  // are removed, neither counted nor processed, and the run finishes the job.
  std::size_t fragments_left = 0;
  for (const std::string& e : Entries(src_)) fragments_left += IsChkName(e);
  RecordingView view;
  view.source = src_;
  view.output = out_;
  view.mode = 1;
  Language = 1;
  RecoveryRun(view, DefaultFiles());
  EXPECT_EQ(view.log[2], std::to_string(fragments_left) + GetLangText(3));
  for (const std::string& line : view.log) EXPECT_EQ(line.find(kTempPrefix), std::string::npos) << line;
  ExpectAllThere();
  EXPECT_TRUE(Temps().empty());
  EXPECT_TRUE(Reservations().empty());
  // Only a fragment that a kill left in both places is still in the source,
  // and the log says why.
  for (const std::string& name : identifiable_) {
    if (!Exists(src_ + "/" + name)) continue;
    EXPECT_TRUE(cross_fs_) << name;
    EXPECT_NE(std::find(view.log.begin(), view.log.end(), " !! Move failed: " + name + " (file exists)"),
              view.log.end())
        << name;
  }

  view.source = out_;
  RecoveryRun(view, DefaultFiles());
  EXPECT_EQ(view.log[2], "0" + GetLangText(3));
}

const Place kPlaces[] = {
    {"SameFileSystem", "/tmp", "/tmp"},
    {"AcrossFileSystems", "/dev/shm", "/tmp"},
    {"WithinExfatFuse", "", ""},
    {"Ext4OntoExfatFuse", "/tmp", ""},
};

INSTANTIATE_TEST_SUITE_P(FileSystems, KilledRun, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });


// A copy of a multi-gigabyte fragment, killed in its middle. Where the file
// system has unnamed files, the kill leaves nothing; elsewhere it leaves the
// named temporary, and the next run removes it at its start. The fragment is
// sparse, so the test costs only what is copied before the kill.
class KilledLargeCopy : public ::testing::TestWithParam<Place> {};

TEST_P(KilledLargeCopy, LeavesNoTemporaryFile) {
  const Place& p = GetParam();
  std::unique_ptr<Volume> volume;
  std::string why;
  if (!Prepare(p, volume, why)) GTEST_SKIP() << why;
  const auto base = [&](const char* b) { return *b ? std::string(b) : volume->path(); };
  const bool named_temps = std::string(p.out_base).empty();
  TempDir src_root(base(p.src_base)), out_root(base(p.out_base));
  const std::string src = src_root / "FOUND.000", out = out_root / "OUT";
  fs::create_directory(src);
  fs::create_directory(out);
  const std::string fragment = src + "/FILE0000.CHK";
  const std::uintmax_t size = std::uintmax_t{3} << 30;
  WriteFile(fragment, Jpeg(4096));
  fs::resize_file(fragment, size);

  // The calls before the copy are a few dozen; each block of the copy is a
  // read and a write of 1 MiB. So this stops some 80 MiB into the copy.
  const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = StartDriver("copy", src, out, 200, devnull);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the run ended before the copy was half done: " << status;
  const std::vector<std::string> mid_copy = Entries(out);
  if (named_temps) {
    ASSERT_EQ(mid_copy.size(), 1u);
    EXPECT_TRUE(IsTemp(mid_copy[0])) << mid_copy[0];
    EXPECT_GT(fs::file_size(out + "/" + mid_copy[0]), std::uintmax_t{1} << 20);
  } else {
    EXPECT_TRUE(mid_copy.empty()) << mid_copy[0];
  }
  ::kill(pid, SIGKILL);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(Entries(out), mid_copy);  // what the kill left

  // The next run (identifying only, so as not to copy the 3 GiB again).
  const pid_t next = StartDriver("none", src, out, 0, devnull);
  ASSERT_EQ(::waitpid(next, &status, 0), next);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(devnull);
  EXPECT_TRUE(Entries(out).empty());
  EXPECT_EQ(fs::file_size(fragment), size);
}

const Place kLargeCopyPlaces[] = {
    {"Ext4", "/tmp", "/tmp"},
    {"Ext4OntoExfatFuse", "/tmp", ""},
};

INSTANTIATE_TEST_SUITE_P(FileSystems, KilledLargeCopy, ::testing::ValuesIn(kLargeCopyPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvik
