// A recovery run killed at any moment, in a process of its own (run_driver),
// on the file systems users carry fragments on. Whatever the moment, no
// fragment is lost, no output differs from its fragment, and no temporary
// file outlives the kill: where the file system has unnamed files (ext4,
// tmpfs) a copy in progress has no name to leave behind; elsewhere (exFAT
// through FUSE, and every volume on Windows) the named temporary a kill
// leaves is removed by the next run. On Windows the kill is TerminateProcess.
#ifdef _WIN32
#include <windows.h>

#include "win32/native.h"
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "volumes.h"
#endif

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

namespace orvik {
namespace {

using test::Bytes;
using test::Entries;
using test::Exists;
using test::FileSize;
using test::IsTemp;
using test::Jpeg;
using test::MakeFolder;
using test::RecordingView;
using test::TempDir;
using test::WriteFile;

using Fragments = std::map<std::string, std::string>;  // name -> bytes

// run_driver in a process of its own, over two folders, stopping itself
// before its `stop_at`-th call of the native layer (0: never) for the test
// to kill it there.
class Driver {
 public:
#ifdef _WIN32
  Driver(const char* mode, const std::string& src, const std::string& out, long stop_at) {
    // run_driver.exe lies beside this program.
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    const std::wstring exe = self.substr(0, self.find_last_of(L"\\/") + 1) + L"run_driver.exe";
    std::wstring wide_src, wide_out, wide_mode;
    Utf8ToWide(src, wide_src);
    Utf8ToWide(out, wide_out);
    Utf8ToWide(mode, wide_mode);
    std::wstring command = L"\"" + exe + L"\" " + wide_mode + L" \"" + wide_src + L"\" \"" + wide_out +
                           L"\" " + std::to_wstring(stop_at);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE write = nullptr;
    if (!CreatePipe(&read_, &write, &inherit, 0)) return;
    SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &info)) {
      process_ = info.hProcess;
      CloseHandle(info.hThread);
    }
    CloseHandle(write);  // the child's copy is the only writer now
  }
  ~Driver() {
    if (process_) {
      TerminateProcess(process_, 137);
      WaitForSingleObject(process_, INFINITE);
      CloseHandle(process_);
    }
    if (read_) CloseHandle(read_);
  }
  bool started() const { return process_ != nullptr; }
  // Waits until the driver ends or stops itself; true when it stopped.
  bool Stopped() {
    char buf[256];
    DWORD got = 0;
    while (printed_.find("stopped") == std::string::npos && ReadFile(read_, buf, sizeof buf, &got, nullptr) &&
           got > 0)
      printed_.append(buf, got);
    if (printed_.find("stopped") != std::string::npos) return true;
    WaitForSingleObject(process_, INFINITE);
    GetExitCodeProcess(process_, &code_);
    return false;
  }
  // Ends it at once, as a kill does; true once it is gone.
  bool Kill() {
    if (!TerminateProcess(process_, 137) || WaitForSingleObject(process_, INFINITE) != WAIT_OBJECT_0)
      return false;
    killed_ = true;
    return true;
  }
  bool Succeeded() const { return !killed_ && code_ == 0; }
  std::string status() const { return "exit code " + std::to_string(code_); }
  const std::string& printed() const { return printed_; }

 private:
  HANDLE process_ = nullptr;
  HANDLE read_ = nullptr;
  DWORD code_ = 259;
  bool killed_ = false;
  std::string printed_;
#else
  Driver(const char* mode, const std::string& src, const std::string& out, long stop_at)
      : output_(std::tmpfile()) {
    if (!output_) return;
    const std::string stop = std::to_string(stop_at);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(::fileno(output_), 1);
      ::execl(ORVIK_RUN_DRIVER, ORVIK_RUN_DRIVER, mode, src.c_str(), out.c_str(), stop.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Driver() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
    }
    if (output_) std::fclose(output_);
  }
  bool started() const { return pid_ > 0; }
  bool Stopped() {
    if (::waitpid(pid_, &status_, WUNTRACED) != pid_) return false;
    if (WIFSTOPPED(status_)) return true;
    ended_ = true;
    return false;
  }
  bool Kill() {
    ::kill(pid_, SIGKILL);
    ended_ = ::waitpid(pid_, &status_, 0) == pid_;
    return ended_ && WIFSIGNALED(status_) && WTERMSIG(status_) == SIGKILL;
  }
  bool Succeeded() const { return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }
  std::string status() const { return "wait status " + std::to_string(status_); }
  std::string printed() const {
    std::string text;
    std::rewind(output_);
    char buf[256];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, output_)) > 0;) text.append(buf, n);
    return text;
  }

 private:
  std::FILE* output_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
#endif
};

// Where the fragments and the output folder lie: the temporary folder, a
// second volume (/dev/shm, or ORVIK_SECOND_VOLUME on Windows), or an exFAT
// volume through FUSE.
enum class Where { Temp, Second, ExfatFuse };

struct Place {
  const char* name;
  Where src, out;
};

std::ostream& operator<<(std::ostream& os, const Place& p) { return os << p.name; }

// The folders a place puts its scratch folders in, and the volume it
// mounted for them.
struct Bases {
#ifndef _WIN32
  std::unique_ptr<test::Volume> volume;
#endif
  std::string src, out;
};

constexpr std::int64_t kVolumeSize = 256 << 20;

// Finds or mounts what a place needs; false (with `why`) where it cannot.
bool Prepare(const Place& p, Bases& bases, std::string& why) {
  const auto base = [&](Where where, std::string& to) {
    switch (where) {
      case Where::Temp:
        to = test::TempBase();
        return true;
      case Where::Second:
        to = test::SecondVolume(why);
        return !to.empty();
      case Where::ExfatFuse:
#ifdef _WIN32
        why = "no exFAT through FUSE on Windows; the named temporaries it needs are what every "
              "Windows volume gets, and the other places test them";
        return false;
#else
        if (!bases.volume) bases.volume = test::Volume::Mount(test::Volume::Kind::ExfatFuse, kVolumeSize, why);
        if (!bases.volume) return false;
        to = bases.volume->path();
        return true;
#endif
    }
    return false;
  };
  return base(p.src, bases.src) && base(p.out, bases.out);
}

// Whether the output's file system keeps a copy in progress under a name.
bool NamedTemps(const Place& p) {
#ifdef _WIN32
  (void)p;
  return true;
#else
  return p.out == Where::ExfatFuse;
#endif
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
    if (!Prepare(p, bases_, why)) GTEST_SKIP() << why;
    src_root_ = std::make_unique<TempDir>(bases_.src);
    out_root_ = std::make_unique<TempDir>(bases_.out);
    src_ = *src_root_ / "src";
    out_ = *out_root_ / "out";
    MakeFolder(src_);
    MakeFolder(out_);
    cross_fs_ = !test::SameVolume(src_, out_);
    named_temps_ = NamedTemps(p);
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
      for (const std::string& e : Entries(dir)) test::RemoveFile(JoinPath(dir, e));
    for (const auto& [name, bytes] : originals_) WriteFile(JoinPath(src_, name), bytes);
  }


  std::size_t IdentifiableLeft() const {
    std::size_t left = 0;
    for (const std::string& name : identifiable_) left += Exists(JoinPath(src_, name));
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
      if (!IsTemp(e) && FileSize(JoinPath(out_, e)) == 0) left.insert(e);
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
      EXPECT_TRUE(test::ReadFile(JoinPath(out_, e)) == it->second) << "output differs: " << e;
    }
    for (const auto& [name, bytes] : originals_) {
      const bool there = Exists(JoinPath(src_, name));
      EXPECT_TRUE(!there || test::ReadFile(JoinPath(src_, name)) == bytes) << "fragment altered: " << name;
      EXPECT_LE(outputs[name], 1) << name;
      EXPECT_TRUE(there || outputs[name] == 1) << "fragment lost: " << name;
      // A rename is all or nothing; across file systems a kill between
      // placing the copy and removing the fragment leaves both, whole.
      EXPECT_TRUE(cross_fs_ || !(there && outputs[name] == 1)) << "in both places: " << name;
    }
  }

  Bases bases_;  // outlives the folders on it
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
  long calls = 0;
  {
    Driver whole("move", src_, out_, 0);
    ASSERT_TRUE(whole.started());
    ASSERT_FALSE(whole.Stopped());
    ASSERT_TRUE(whole.Succeeded()) << "run_driver failed: " << whole.status();
    calls = std::atol(whole.printed().c_str());
  }
  ASSERT_GT(calls, 0);
  ExpectAllThere();
  EXPECT_EQ(IdentifiableLeft(), 0u);
  EXPECT_TRUE(Temps().empty());

  // Each run goes on from what the last one left and is killed within the
  // next third of its remaining work, so that one filling of the folder
  // sees kills from its first move to its last.
  Refill();
  int killed = 0;
  std::size_t temps_left = 0;
  for (int kill = 0; kill < 30; ++kill) {
    if (IdentifiableLeft() == 0) Refill();
    const std::set<std::string> temps_before = Temps(), reservations_before = Reservations();
    const long remaining =
        calls * static_cast<long>(IdentifiableLeft()) / static_cast<long>(identifiable_.size());
    const long stop_at = std::uniform_int_distribution<long>(1, std::max(1L, remaining / 3))(random);
    {
      Driver driver("move", src_, out_, stop_at);
      ASSERT_TRUE(driver.started());
      if (driver.Stopped()) {
        ASSERT_TRUE(driver.Kill());
        ++killed;
      } else {
        ASSERT_TRUE(driver.Succeeded()) << "run_driver failed: " << driver.status();
      }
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
  view.mode = Mode::Move;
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
    if (!Exists(JoinPath(src_, name))) continue;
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
    {"SameFileSystem", Where::Temp, Where::Temp},
    {"AcrossFileSystems", Where::Second, Where::Temp},
    {"WithinExfatFuse", Where::ExfatFuse, Where::ExfatFuse},
    {"Ext4OntoExfatFuse", Where::Temp, Where::ExfatFuse},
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
  Bases bases;
  std::string why;
  if (!Prepare(p, bases, why)) GTEST_SKIP() << why;
  const bool named_temps = NamedTemps(p);
  TempDir src_root(bases.src), out_root(bases.out);
  const std::string src = src_root / "FOUND.000", out = out_root / "OUT";
  MakeFolder(src);
  MakeFolder(out);
  const std::string fragment = src + "/FILE0000.CHK";
  const std::int64_t size = std::int64_t{3} << 30;
  WriteFile(fragment, Jpeg(4096));
  ASSERT_TRUE(test::Resize(fragment, size));

  // The calls before the copy are a few dozen; each block of the copy is a
  // read and a write of 1 MiB. So this stops some 80 MiB into the copy.
  Driver driver("copy", src, out, 200);
  ASSERT_TRUE(driver.started());
  ASSERT_TRUE(driver.Stopped()) << "the run ended before the copy was half done: " << driver.status();
  const std::vector<std::string> mid_copy = Entries(out);
  if (named_temps) {
    ASSERT_EQ(mid_copy.size(), 1u);
    EXPECT_TRUE(IsTemp(mid_copy[0])) << mid_copy[0];
    EXPECT_GT(FileSize(JoinPath(out, mid_copy[0])), std::int64_t{1} << 20);
  } else {
    EXPECT_TRUE(mid_copy.empty()) << mid_copy[0];
  }
  ASSERT_TRUE(driver.Kill());
  EXPECT_EQ(Entries(out), mid_copy);  // what the kill left

  // The next run into the same output folder (from an empty source, so as
  // not to copy the 3 GiB again; a run that only identifies writes nowhere).
  const std::string empty = src_root / "FOUND.001";
  MakeFolder(empty);
  Driver next("copy", empty, out, 0);
  ASSERT_TRUE(next.started());
  ASSERT_FALSE(next.Stopped());
  ASSERT_TRUE(next.Succeeded()) << next.status();
  EXPECT_TRUE(Entries(out).empty());
  EXPECT_EQ(FileSize(fragment), size);
}

const Place kLargeCopyPlaces[] = {
    {"Ext4", Where::Temp, Where::Temp},
    {"Ext4OntoExfatFuse", Where::Temp, Where::ExfatFuse},
};

INSTANTIATE_TEST_SUITE_P(FileSystems, KilledLargeCopy, ::testing::ValuesIn(kLargeCopyPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvik
