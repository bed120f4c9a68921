// Faults and odd inputs during a recovery run. Whatever goes wrong, the run
// goes on with the next file, and every fragment's bytes are still there in
// full afterwards: in the source folder, or as exactly one complete output
// file. A copy or move that fails gets one log line, in the current language,
// saying why; a fragment that cannot be read counts as not identified and
// stays where it is, without a line (as an unidentified file has none).
//
// Faults that a real file system run as root can produce (a missing or
// vanished folder, an existing target, long names, odd entries, a small full
// tmpfs) are produced for real; the rest (read errors, a full disk at a
// chosen byte, a read-only output) come from a Sys that fails chosen calls.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
using test::ReadFile;
using test::RecordingView;
using test::TempDir;
using test::WriteFile;

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;
using Fragments = std::map<std::string, std::string>;  // name -> bytes

const std::string kSep(26, '-');

std::string Jpeg(std::size_t size) {
  std::string bytes = Bytes("FFD8FFE000104A464946");
  bytes.resize(std::max(size, bytes.size()), 'j');
  return bytes;
}

// A compound document: row 36 scans the whole file for a banner.
std::string Compound(std::size_t zeros, const std::string& banner = "") {
  return Bytes("D0CF11E0A1B11AE1") + std::string(zeros, '\0') + banner;
}

bool IsTemp(const std::string& name) {
  return name.rfind(kTempPrefix, 0) == 0 && name.size() > 4 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// The whole file in one read; ReadFile's stream iterators are too slow for
// checking a folder of fragments thirty times over.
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

bool StartsWith(const std::string& text, const std::string& prefix) {
  return !prefix.empty() && text.rfind(prefix, 0) == 0;
}

// Fails chosen system calls the way a damaged source disk, a full or a
// read-only output disk would, and records what was opened.
class InjectingSys : public Sys {
 public:
  // Reads of a file whose path ends in `name` fail from byte `from` on; a
  // read that reaches past it stops there, as at a bad spot on the disk.
  struct BadSpot {
    std::string name;
    off_t from;
    int err = EIO;
  };
  std::vector<BadSpot> bad_spots;
  // Free bytes on the file system of `space_dir`; writes beyond fail with
  // ENOSPC and removing a file there gives its space back. -1: unlimited.
  std::string space_dir;
  std::int64_t free_space = -1;
  int create_errno = 0;  // creating a file fails (a read-only output)
  int rename_errno = 0;  // renames fail
  // Runs before a rename of a temporary file (`from`) into place.
  std::function<void(const std::string& from, const std::string& to)> before_placing_temp;

  std::vector<std::string> opened;

  int Open(const char* path, int flags, mode_t mode) override {
    opened.push_back(path);
    if ((flags & O_CREAT) && create_errno) {
      errno = create_errno;
      return -1;
    }
    const int fd = Sys::Open(path, flags, mode);
    if (fd >= 0) paths_[fd] = path;
    return fd;
  }
  int Close(int fd) override {
    paths_.erase(fd);
    return Sys::Close(fd);
  }
  ssize_t Pread(int fd, void* buf, std::size_t n, off_t offset) override {
    const std::string& path = paths_[fd];
    for (const BadSpot& spot : bad_spots) {
      if (path.size() < spot.name.size() ||
          path.compare(path.size() - spot.name.size(), spot.name.size(), spot.name) != 0)
        continue;
      if (offset >= spot.from) {
        errno = spot.err;
        return -1;
      }
      n = std::min<std::size_t>(n, static_cast<std::size_t>(spot.from - offset));
    }
    return Sys::Pread(fd, buf, n, offset);
  }
  ssize_t Write(int fd, const void* buf, std::size_t n) override {
    if (free_space >= 0 && StartsWith(paths_[fd], space_dir)) {
      if (free_space == 0) {
        errno = ENOSPC;
        return -1;
      }
      n = std::min<std::size_t>(n, static_cast<std::size_t>(free_space));
      const ssize_t w = Sys::Write(fd, buf, n);
      if (w > 0) free_space -= w;
      return w;
    }
    return Sys::Write(fd, buf, n);
  }
  int Unlink(const char* path) override {
    struct stat st;
    const bool gives_space =
        free_space >= 0 && StartsWith(path, space_dir) && ::lstat(path, &st) == 0;
    const int r = Sys::Unlink(path);
    if (r == 0 && gives_space) free_space += st.st_size;
    return r;
  }
  int Rename(const char* from, const char* to, bool no_replace) override {
    const std::string name = fs::path(from).filename().string();
    if (before_placing_temp && IsTemp(name)) before_placing_temp(from, to);
    if (rename_errno) {
      errno = rename_errno;
      return -1;
    }
    return Sys::Rename(from, to, no_replace);
  }

 private:
  std::map<int, std::string> paths_;
};

// Passes every call through and lets a case act at two moments the run
// cannot be stopped at otherwise: in the middle of a deep scan, and between
// identifying a fragment and copying or moving it.
class HookedFiles : public FileServices {
 public:
  explicit HookedFiles(FileServices& inner) : inner_(inner) {}
  std::function<void(const std::string& path)> mid_scan;      // once per open file
  std::function<void(const std::string& path)> before_place;  // before Copy or Move

  bool ListChk(const std::string& dir, std::vector<std::string>& names) override {
    return inner_.ListChk(dir, names);
  }
  std::unique_ptr<InputFile> OpenRead(const std::string& path) override {
    auto file = inner_.OpenRead(path);
    if (!file || !mid_scan) return file;
    return std::make_unique<Hooked>(std::move(file), [this, path] { mid_scan(path); });
  }
  int Copy(const std::string& src, const std::string& dst) override {
    if (before_place) before_place(src);
    return inner_.Copy(src, dst);
  }
  int Move(const std::string& src, const std::string& dst) override {
    if (before_place) before_place(src);
    return inner_.Move(src, dst);
  }

 private:
  // The header read is at byte 0; the first read beyond it is the scan's.
  class Hooked : public InputFile {
   public:
    Hooked(std::unique_ptr<InputFile> file, std::function<void()> hook)
        : file_(std::move(file)), hook_(std::move(hook)) {}
    std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) override {
      if (offset > 0 && hook_) std::exchange(hook_, nullptr)();
      return file_->ReadAt(offset, buf, n);
    }
    std::int64_t Size() override { return file_->Size(); }

   private:
    std::unique_ptr<InputFile> file_;
    std::function<void()> hook_;
  };
  FileServices& inner_;
};

// One case's world: a source folder and an output folder (each inside a
// scratch folder that the case may use for more), the view, the faults.
struct World {
  explicit World(const std::string& src_base)
      : src_root(src_base), out_root("/tmp"), src(src_root / "src"), out(out_root / "out") {
    fs::create_directory(src);
    fs::create_directory(out);
    view.source = src;
    view.output = out;
    view.scan_visible = false;  // so that a scan that forgets to hide the bar shows
    outputs = {out};
    ::getcwd(cwd, sizeof cwd);
  }
  ~World() {
    if (::chdir(cwd) != 0) std::abort();
    for (const std::string& m : mounts) ::umount2(m.c_str(), MNT_DETACH);
  }
  void Chdir(const std::string& dir) {
    if (::chdir(dir.c_str()) != 0) std::abort();
  }

  TempDir src_root, out_root;
  const std::string src, out;
  RecordingView view;
  InjectingSys sys;
  PosixFiles posix{sys};
  HookedFiles files{posix};
  std::vector<std::string> outputs;    // folders where outputs may end up
  std::set<std::string> removed;       // fragments the case removes itself
  Fragments changed;                   // fragments the case changes itself: their final bytes
  Fragments kept;                      // files (paths) that must keep their bytes
  std::vector<std::string> not_opened;  // paths the run must never open
  std::vector<std::string> mounts;
  std::string skip;  // why this machine cannot set the case up
  char cwd[4096] = {};
};

// Regular files among the fragment entries, with their bytes; the kinds of
// the other entries.
void Snapshot(const std::string& dir, Fragments& fragments, std::map<std::string, mode_t>& kinds) {
  std::vector<std::string> names;
  PosixFiles().ListChk(dir, names);
  for (const std::string& name : names) {
    struct stat st;
    ASSERT_EQ(::lstat((dir + "/" + name).c_str(), &st), 0) << name;
    if (S_ISREG(st.st_mode))
      fragments[name] = ReadFile(dir + "/" + name);
    else
      kinds[name] = st.st_mode & S_IFMT;
  }
}

// Every fragment is whole in the source folder or as one output file, no
// output differs from its fragment, no temporary file is left anywhere.
void ExpectNothingLost(const World& w, const Fragments& fragments, bool copy_mode) {
  std::map<std::string, std::vector<std::string>> outputs_of;
  for (const std::string& dir : w.outputs) {
    if (!fs::is_directory(dir)) continue;
    for (const std::string& e : Entries(dir)) {
      const std::string path = dir + "/" + e;
      EXPECT_FALSE(IsTemp(e)) << "temporary file left: " << path;
      if (w.kept.count(path) || IsTemp(e)) continue;
      const std::string stem = e.substr(0, e.rfind('.'));
      if (fragments.count(stem))
        outputs_of[stem].push_back(path);
      else
        ADD_FAILURE() << "unexpected file in the output: " << path;
    }
  }
  for (const std::string& e : Entries(w.view.source)) EXPECT_FALSE(IsTemp(e)) << e;

  for (const auto& [name, bytes] : fragments) {
    const std::string in_source = w.view.source + "/" + name;
    const bool there = Exists(in_source);
    EXPECT_TRUE(!there || ReadFile(in_source) == bytes) << "fragment altered: " << name;
    const auto& outs = outputs_of[name];
    EXPECT_LE(outs.size(), 1u) << name;
    for (const std::string& o : outs) EXPECT_TRUE(ReadFile(o) == bytes) << "output differs: " << o;
    EXPECT_TRUE(there || outs.size() == 1) << "fragment lost: " << name;
    EXPECT_TRUE(!copy_mode || there) << "a copy removed its fragment: " << name;
  }
  for (const auto& [path, bytes] : w.kept) EXPECT_TRUE(ReadFile(path) == bytes) << "changed: " << path;
}

struct Case {
  const char* name;
  const char* src_base;  // "/dev/shm" puts the fragments on another file system than the output
  int mode;              // 0 copy, 1 move
  int language;
  std::function<void(World&)> arrange;
  Lines per_file;  // the log between the count line and the separator that follows
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

const std::string kLong = std::string(247, 'N') + ".CHK";  // 251 characters

// A 1 MiB tmpfs as the output folder, where mounting is allowed.
void MountSmallTmpfs(World& w) {
  const std::string dir = w.out_root / "small";
  fs::create_directory(dir);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0) {
    w.skip = std::string("cannot mount a 1 MiB tmpfs here (") + std::strerror(errno) +
             "; needs CAP_SYS_ADMIN); the injected full disk cases cover a full disk";
    return;
  }
  w.mounts.push_back(dir);
  w.view.output = dir;
  w.outputs = {dir};
}

const Case kCases[] = {
    // ---- the output folder ----------------------------------------------------
    {"OutputFolderMissingCopy", "/tmp", 0, 1,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.view.output = w.out + "/missing";
     },
     {" --> A.CHK identified as .jpg", " !! Copy failed: A.CHK (not found)",
      " --> ZZ.CHK identified as .jpg", " !! Copy failed: ZZ.CHK (not found)"}},
    {"OutputFolderMissingMove", "/tmp", 1, 0,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.view.output = w.out + "/missing";
     },
     {" --> A.CHK als .jpg identifiziert", " !! Verschieben fehlgeschlagen: A.CHK (nicht gefunden)",
      " --> ZZ.CHK als .jpg identifiziert", " !! Verschieben fehlgeschlagen: ZZ.CHK (nicht gefunden)"}},
    // Moved away (unplugged, renamed) after the first file: what was moved
    // there stays there, the rest stays in the source folder.
    {"OutputFolderGoesAwayMidRunMove", "/tmp", 1, 0,
     [](World& w) {
       for (const char* n : {"A.CHK", "B.CHK", "ZZ.CHK"}) WriteFile(w.src + "/" + n, Jpeg(2000));
       const std::string gone = w.out_root / "gone";
       w.outputs.push_back(gone);
       w.view.on_events = [&w, gone] {
         if (w.view.statuses.size() == 1 && Exists(w.out)) fs::rename(w.out, gone);
       };
     },
     {" --> A.CHK als .jpg identifiziert", " --> B.CHK als .jpg identifiziert",
      " !! Verschieben fehlgeschlagen: B.CHK (nicht gefunden)", " --> ZZ.CHK als .jpg identifiziert",
      " !! Verschieben fehlgeschlagen: ZZ.CHK (nicht gefunden)"}},
    {"OutputFolderDeletedMidRunCopy", "/tmp", 0, 1,
     [](World& w) {
       for (const char* n : {"A.CHK", "B.CHK", "ZZ.CHK"}) WriteFile(w.src + "/" + n, Jpeg(2000));
       w.view.on_events = [&w] {
         if (w.view.statuses.size() == 1) fs::remove_all(w.out);
       };
     },
     {" --> A.CHK identified as .jpg", " --> B.CHK identified as .jpg",
      " !! Copy failed: B.CHK (not found)", " --> ZZ.CHK identified as .jpg",
      " !! Copy failed: ZZ.CHK (not found)"}},
    // Deleted while the copy sits in its temporary file, just before it is renamed into place.
    {"OutputFolderDeletedDuringACopy", "/tmp", 0, 0,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(300000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.sys.before_placing_temp = [&w](const std::string&, const std::string&) {
         if (Exists(w.out)) fs::remove_all(w.out);
       };
     },
     {" --> A.CHK als .jpg identifiziert", " !! Kopieren fehlgeschlagen: A.CHK (nicht gefunden)",
      " --> ZZ.CHK als .jpg identifiziert", " !! Kopieren fehlgeschlagen: ZZ.CHK (nicht gefunden)"}},
    {"OutputFolderDeletedDuringACrossFsMove", "/dev/shm", 1, 1,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(300000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.sys.before_placing_temp = [&w](const std::string&, const std::string&) {
         if (Exists(w.out)) fs::remove_all(w.out);
       };
     },
     {" --> A.CHK identified as .jpg", " !! Move failed: A.CHK (not found)",
      " --> ZZ.CHK identified as .jpg", " !! Move failed: ZZ.CHK (not found)"}},
    {"OutputReadOnlyCopy", "/tmp", 0, 1,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       w.sys.create_errno = EROFS;
     },
     {" --> A.CHK identified as .jpg", " !! Copy failed: A.CHK (read-only file system)"}},
    {"OutputReadOnlyMove", "/tmp", 1, 0,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       w.sys.rename_errno = EROFS;
     },
     {" --> A.CHK als .jpg identifiziert",
      " !! Verschieben fehlgeschlagen: A.CHK (schreibgeschützter Datenträger)"}},

    // ---- existing outputs -----------------------------------------------------
    {"MoveTargetExists", "/tmp", 1, 0,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       WriteFile(w.out + "/A.CHK.jpg", "already here");
       w.kept[w.out + "/A.CHK.jpg"] = "already here";
     },
     {" --> A.CHK als .jpg identifiziert",
      " !! Verschieben fehlgeschlagen: A.CHK (Datei existiert bereits)",
      " --> ZZ.CHK als .jpg identifiziert"}},
    {"MoveTargetExistsCrossFs", "/dev/shm", 1, 1,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       WriteFile(w.out + "/A.CHK.jpg", "already here");
       w.kept[w.out + "/A.CHK.jpg"] = "already here";
     },
     {" --> A.CHK identified as .jpg", " !! Move failed: A.CHK (file exists)",
      " --> ZZ.CHK identified as .jpg"}},
    {"CopyOverAnEarlierCopy", "/tmp", 0, 0,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3 << 20));
       WriteFile(w.out + "/A.CHK.jpg", "an earlier, shorter copy");
     },
     {" --> A.CHK als .jpg identifiziert"}},

    // ---- a full disk ----------------------------------------------------------
    // The earlier copy survives a copy that runs out of space; the space the
    // failed copy took comes back, and the next file fits.
    {"DiskFullDuringACopy", "/tmp", 0, 1,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(2 << 20));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(5000));
       WriteFile(w.out + "/A.CHK.jpg", "earlier copy");
       w.kept[w.out + "/A.CHK.jpg"] = "earlier copy";
       w.sys.space_dir = w.out;
       w.sys.free_space = 1 << 20;
     },
     {" --> A.CHK identified as .jpg", " !! Copy failed: A.CHK (disk full)",
      " --> ZZ.CHK identified as .jpg"}},
    {"DiskFullDuringACrossFsMove", "/dev/shm", 1, 0,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(2 << 20));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(5000));
       w.sys.space_dir = w.out;
       w.sys.free_space = 1 << 20;
     },
     {" --> A.CHK als .jpg identifiziert",
      " !! Verschieben fehlgeschlagen: A.CHK (Datenträger voll)",
      " --> ZZ.CHK als .jpg identifiziert"}},
    // A real 1 MiB tmpfs: the second 600 KB file does not fit, the rest does.
    {"RealTmpfsFullCopy", "/tmp", 0, 0,
     [](World& w) {
       MountSmallTmpfs(w);
       for (const char* n : {"A.CHK", "B.CHK"}) WriteFile(w.src + "/" + n, Jpeg(600 << 10));
       WriteFile(w.src + "/C.CHK", Jpeg(100 << 10));
     },
     {" --> A.CHK als .jpg identifiziert", " --> B.CHK als .jpg identifiziert",
      " !! Kopieren fehlgeschlagen: B.CHK (Datenträger voll)", " --> C.CHK als .jpg identifiziert"}},
    {"RealTmpfsFullMove", "/tmp", 1, 1,
     [](World& w) {
       MountSmallTmpfs(w);
       for (const char* n : {"A.CHK", "B.CHK"}) WriteFile(w.src + "/" + n, Jpeg(600 << 10));
       WriteFile(w.src + "/C.CHK", Jpeg(100 << 10));
     },
     {" --> A.CHK identified as .jpg", " --> B.CHK identified as .jpg",
      " !! Move failed: B.CHK (disk full)", " --> C.CHK identified as .jpg"}},

    // ---- read errors on the source disk ---------------------------------------
    // Unreadable from its first byte: an empty header, not identified, left alone.
    {"ReadErrorInTheHeader", "/tmp", 1, 0,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.sys.bad_spots.push_back({"/A.CHK", 0});
     },
     {" --> ZZ.CHK als .jpg identifiziert"}},
    // The banner lies beyond the bad spot: the scan ends there, unidentified.
    {"ReadErrorInADeepScanBeforeTheBanner", "/tmp", 1, 1,
     [](World& w) {
       WriteFile(w.src + "/X.CHK", Compound(200000, "Microsoft Excel"));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.sys.bad_spots.push_back({"/X.CHK", 70000});
     },
     {" --> ZZ.CHK identified as .jpg"}},
    // The banner lies before the bad spot: identified, but the copy cannot
    // read past it and says so.
    {"ReadErrorInADeepScanAfterTheBannerCopy", "/tmp", 0, 1,
     [](World& w) {
       WriteFile(w.src + "/X.CHK", Compound(100, "Microsoft Excel") + std::string(200000, 'x'));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.sys.bad_spots.push_back({"/X.CHK", 70000});
     },
     {" --> X.CHK identified as .xls", " !! Copy failed: X.CHK (input/output error)",
      " --> ZZ.CHK identified as .jpg"}},
    // A rename reads nothing: the fragment moves whole.
    {"ReadErrorInADeepScanAfterTheBannerMove", "/tmp", 1, 0,
     [](World& w) {
       WriteFile(w.src + "/X.CHK", Compound(100, "Microsoft Excel") + std::string(200000, 'x'));
       w.sys.bad_spots.push_back({"/X.CHK", 70000});
     },
     {" --> X.CHK als .xls identifiziert"}},
    {"ReadErrorInADeepScanAfterTheBannerCrossFsMove", "/dev/shm", 1, 0,
     [](World& w) {
       WriteFile(w.src + "/X.CHK", Compound(100, "Microsoft Excel") + std::string(200000, 'x'));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.sys.bad_spots.push_back({"/X.CHK", 70000});
     },
     {" --> X.CHK als .xls identifiziert",
      " !! Verschieben fehlgeschlagen: X.CHK (Ein-/Ausgabefehler)",
      " --> ZZ.CHK als .jpg identifiziert"}},

    // ---- fragments that change under the run -----------------------------------
    {"FragmentRemovedBeforeItsTurn", "/tmp", 1, 0,
     [](World& w) {
       for (const char* n : {"A.CHK", "B.CHK", "ZZ.CHK"}) WriteFile(w.src + "/" + n, Jpeg(2000));
       w.removed.insert("B.CHK");
       w.view.on_events = [&w] {
         if (w.view.statuses.size() == 1) ::unlink((w.src + "/B.CHK").c_str());
       };
     },
     {" --> A.CHK als .jpg identifiziert", " --> ZZ.CHK als .jpg identifiziert"}},
    {"FragmentRemovedAfterItsIdentificationMove", "/tmp", 1, 1,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(2000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.removed.insert("A.CHK");
       w.files.before_place = [](const std::string& path) {
         if (path.ends_with("/A.CHK")) ::unlink(path.c_str());
       };
     },
     {" --> A.CHK identified as .jpg", " !! Move failed: A.CHK (not found)",
      " --> ZZ.CHK identified as .jpg"}},
    {"FragmentRemovedAfterItsIdentificationCopy", "/tmp", 0, 0,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(2000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.removed.insert("A.CHK");
       w.files.before_place = [](const std::string& path) {
         if (path.ends_with("/A.CHK")) ::unlink(path.c_str());
       };
     },
     {" --> A.CHK als .jpg identifiziert", " !! Kopieren fehlgeschlagen: A.CHK (nicht gefunden)",
      " --> ZZ.CHK als .jpg identifiziert"}},
    // Data written to the fragment while it is scanned is scanned too: the
    // walk reads to the end of the data, not to the size it saw first.
    {"FragmentGrowsDuringItsScan", "/tmp", 1, 0,
     [](World& w) {
       const std::string path = w.src + "/G.CHK";
       WriteFile(path, Compound(3 << 20));
       w.changed["G.CHK"] = Compound(3 << 20, "Microsoft Excel");
       w.files.mid_scan = [path](const std::string& p) {
         if (p == path) std::ofstream(path, std::ios::binary | std::ios::app) << "Microsoft Excel";
       };
     },
     {" --> G.CHK als .xls identifiziert"}},
    {"FragmentShrinksDuringItsScan", "/tmp", 1, 1,
     [](World& w) {
       const std::string path = w.src + "/S.CHK";
       WriteFile(path, Compound(3 << 20, "Microsoft Excel"));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.changed["S.CHK"] = Compound(3 << 20).substr(0, 500000);
       w.files.mid_scan = [path](const std::string& p) {
         if (p == path && ::truncate(path.c_str(), 500000) != 0) std::abort();
       };
     },
     {" --> ZZ.CHK identified as .jpg"}},

    // ---- names ------------------------------------------------------------------
    // 251 characters plus ".bdsproj" is more than a name may hold.
    {"OutputNameTooLongMove", "/tmp", 1, 0,
     [](World& w) {
       WriteFile(w.src + "/" + kLong, "<BorlandProject>");
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
     },
     {" --> " + kLong + " als .bdsproj identifiziert",
      " !! Verschieben fehlgeschlagen: " + kLong + " (Name zu lang)",
      " --> ZZ.CHK als .jpg identifiziert"}},
    {"OutputNameTooLongCopy", "/tmp", 0, 1,
     [](World& w) {
       WriteFile(w.src + "/" + kLong, "<BorlandProject>");
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
     },
     {" --> " + kLong + " identified as .bdsproj", " !! Copy failed: " + kLong + " (name too long)",
      " --> ZZ.CHK identified as .jpg"}},
    // Folder texts that start with a blank (relative to the current folder,
    // whose entries really start with one) or end in a separator; names with
    // umlauts and blanks.
    {"BlanksAndUmlautsInNames", "/tmp", 1, 0,
     [](World& w) {
       w.Chdir(w.src_root.path());
       fs::create_directory(w.src_root / " Fundstücke");
       fs::create_directory(w.src_root / "  Ausgabe Ä");
       w.view.source = " Fundstücke";
       w.view.output = "  Ausgabe Ä/";
       w.outputs = {"  Ausgabe Ä"};
       WriteFile(w.src_root / " Fundstücke/Urlaub Ähre Öl ß.CHK", Jpeg(2000));
       WriteFile(w.src_root / " Fundstücke/ mit Leerzeichen .chk", "%PDF-1.7");
       WriteFile(w.src_root / " Fundstücke/unbekannt.CHK", "?");
     },
     {" -->  mit Leerzeichen .chk als .pdf identifiziert",
      " --> Urlaub Ähre Öl ß.CHK als .jpg identifiziert"}},
    {"FolderTextsEndingInSeparators", "/dev/shm", 1, 1,
     [](World& w) {
       w.view.source = w.src + "/";
       w.view.output = w.out + "//";
       WriteFile(w.src + "/A.CHK", Jpeg(2000));
       WriteFile(w.src + "/B.CHK", "%PDF-1.7");
     },
     {" --> A.CHK identified as .jpg", " --> B.CHK identified as .pdf"}},

    // ---- entries that are not regular files --------------------------------------
    // All count, none is identified, moved or opened: a FIFO would block, a
    // device might act on being opened, a link points elsewhere.
    {"EntriesThatAreNotRegularFiles", "/tmp", 1, 0,
     [](World& w) {
       const std::string target = w.src_root / "photo.jpg";
       WriteFile(target, Jpeg(2000));
       fs::create_directory(w.src + "/SUB.CHK");
       ::symlink(target.c_str(), (w.src + "/LINK.CHK").c_str());
       ::symlink("nowhere", (w.src + "/DANGLING.CHK").c_str());
       ::mkfifo((w.src + "/PIPE.CHK").c_str(), 0644);
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.kept[target] = Jpeg(2000);
       for (const char* n : {"SUB.CHK", "LINK.CHK", "DANGLING.CHK", "PIPE.CHK"})
         w.not_opened.push_back(w.src + "/" + n);
     },
     {" --> ZZ.CHK als .jpg identifiziert"}},
    {"CharacterDeviceNamedChk", "/tmp", 0, 1,
     [](World& w) {
       // The same device as /dev/zero: read, it never ends.
       if (::mknod((w.src + "/DEV.CHK").c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0) {
         w.skip = std::string("cannot create a device node here (") + std::strerror(errno) +
                  "; needs CAP_MKNOD)";
         return;
       }
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.not_opened.push_back(w.src + "/DEV.CHK");
     },
     {" --> ZZ.CHK identified as .jpg"}},
};

class FaultMatrix : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { Language = 0; }
};

TEST_P(FaultMatrix, RunGoesOnSaysWhatFailedAndLosesNothing) {
  const Case& c = GetParam();
  if (std::string(c.src_base) == "/dev/shm" && (!Exists("/dev/shm") || SameDevice("/dev/shm", "/tmp")))
    GTEST_SKIP() << "/dev/shm and /tmp are one file system here; no cross-device case";
  World w(c.src_base);
  w.view.mode = c.mode;
  Language = c.language;
  c.arrange(w);
  if (!w.skip.empty()) GTEST_SKIP() << w.skip;

  Fragments fragments;
  std::map<std::string, mode_t> kinds;
  Snapshot(w.view.source, fragments, kinds);
  const std::size_t count = fragments.size() + kinds.size();
  for (const auto& [name, bytes] : w.changed) fragments[name] = bytes;
  for (const std::string& name : w.removed) fragments.erase(name);

  RecoveryRun(w.view, w.files);

  // The log: the count, one line per identified file and one per failure, the statistics.
  ASSERT_GE(w.view.log.size(), 3 + c.per_file.size() + 1);
  EXPECT_EQ(w.view.log[2], std::to_string(count) + GetLangText(3));
  const Lines per_file(w.view.log.begin() + 3, w.view.log.begin() + 3 + static_cast<long>(c.per_file.size()));
  EXPECT_EQ(per_file, c.per_file);
  EXPECT_EQ(w.view.log[3 + c.per_file.size()], kSep);
  const auto identified = std::count_if(c.per_file.begin(), c.per_file.end(),
                                        [](const std::string& l) { return l.starts_with(" --> "); });
  EXPECT_EQ(w.view.log[3 + c.per_file.size() + 3], GetLangText(8) + std::to_string(identified));
  EXPECT_EQ(w.view.log.back(), GetLangText(11));
  EXPECT_EQ(w.view.statuses.back(), GetLangText(4) + std::to_string(count) + GetLangText(5) +
                                        std::to_string(count));
  EXPECT_FALSE(w.view.scan_visible);
  EXPECT_LE(w.view.scan_pos, w.view.scan_max);

  ExpectNothingLost(w, fragments, c.mode == 0);
  for (const auto& [name, kind] : kinds) {
    struct stat st;
    EXPECT_EQ(::lstat((w.view.source + "/" + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & S_IFMT, kind) << name;
  }
  for (const std::string& path : w.not_opened)
    EXPECT_EQ(std::count(w.sys.opened.begin(), w.sys.opened.end(), path), 0) << "opened: " << path;
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultMatrix, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a run killed at any moment ------------------------------------------------

// A move run in a process of its own (run_driver), killed with SIGKILL at a
// random moment, again and again over a folder of a few hundred fragments.
// The moment is a random file system call of the run, just before which the
// driver stops itself for the kill: only those calls change what is on disk,
// so this reaches every state a kill can leave, and the seed replays it.
// After every kill: no fragment is missing, no output differs from its
// fragment, the kill left at most one temporary file, and later runs neither
// count a temporary file nor take it for a fragment.
class KilledRun : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override { Language = 0; }
  void SetUp() override {
    const std::string base = GetParam();
    if (base == "/dev/shm" && (!Exists("/dev/shm") || SameDevice("/dev/shm", "/tmp")))
      GTEST_SKIP() << "/dev/shm and /tmp are one file system here; no cross-device case";
    src_root_ = std::make_unique<TempDir>(base);
    out_root_ = std::make_unique<TempDir>("/tmp");
    src_ = *src_root_ / "src";
    out_ = *out_root_ / "out";
    fs::create_directory(src_);
    fs::create_directory(out_);
    cross_fs_ = base != "/tmp";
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
  pid_t Start(long stop_at, int out_fd) const {
    const std::string stop = std::to_string(stop_at);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out_fd, 1);
      ::execl(ORVIK_RUN_DRIVER, ORVIK_RUN_DRIVER, "move", src_.c_str(), out_.c_str(), stop.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }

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

  // No fragment missing, no output that differs, nothing unexpected.
  void ExpectAllThere() const {
    for (const std::string& e : Entries(src_)) {
      EXPECT_TRUE(originals_.count(e)) << "unexpected in the source: " << e;
    }
    std::map<std::string, int> outputs;
    for (const std::string& e : Entries(out_)) {
      if (IsTemp(e)) continue;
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

  std::unique_ptr<TempDir> src_root_, out_root_;
  std::string src_, out_;
  bool cross_fs_ = false;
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
    const std::set<std::string> temps_before = Temps();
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
    std::size_t new_temps = 0;
    for (const std::string& t : Temps()) new_temps += !temps_before.count(t);
    EXPECT_LE(new_temps, 1u) << "after kill " << kill << " at call " << stop_at;
    temps_left += new_temps;
    if (HasFailure()) break;
  }
  ::close(devnull);
  RecordProperty("killed", killed);
  RecordProperty("temporary_files_left", static_cast<int>(temps_left));
  if (HasFailure()) return;

  // Later runs, over the source and over the output folder: temporary files
  // are neither counted nor processed, and the run finishes the job.
  std::size_t fragments_left = 0;
  for (const std::string& e : Entries(src_)) fragments_left += IsChkName(e);
  const std::set<std::string> temps = Temps();
  RecordingView view;
  view.source = src_;
  view.output = out_;
  view.mode = 1;
  Language = 1;
  RecoveryRun(view, DefaultFiles());
  EXPECT_EQ(view.log[2], std::to_string(fragments_left) + GetLangText(3));
  for (const std::string& line : view.log) EXPECT_EQ(line.find(kTempPrefix), std::string::npos) << line;
  ExpectAllThere();
  EXPECT_EQ(Temps(), temps);  // left alone, never moved or renamed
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

INSTANTIATE_TEST_SUITE_P(FileSystems, KilledRun, ::testing::Values("/tmp", "/dev/shm"),
                         [](const auto& info) {
                           return std::string(info.param) == "/tmp" ? "SameFileSystem"
                                                                     : "AcrossFileSystems";
                         });

}  // namespace
}  // namespace orvik
