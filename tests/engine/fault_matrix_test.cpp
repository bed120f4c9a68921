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
// On Windows the cases run over the Win32 layer; the few that need what
// Windows or Wine lacks (a tmpfs to mount, device nodes, FIFOs, links) skip
// or say what they left out.
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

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
#include "fault_sys.h"
#include "test_support.h"

namespace orvik {
namespace {

using test::Bytes;
using test::Entries;
using test::Exists;
using test::IsTemp;
using test::Jpeg;
using test::FaultSys;
using test::Op;
using test::ReadFile;
using test::RecordingView;
using test::TempDir;
using test::WriteFile;

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;
using Fragments = std::map<std::string, std::string>;  // name -> bytes

const std::string kSep(26, '-');

// A compound document: row 36 scans the whole file for a banner.
std::string Compound(std::size_t zeros, const std::string& banner = "") {
  return Bytes("D0CF11E0A1B11AE1") + std::string(zeros, '\0') + banner;
}

// The folder a case's base names: "/tmp" the temporary folder, "/dev/shm"
// a second volume (on Windows ORVIK_SECOND_VOLUME).
std::string BaseFolder(const std::string& base) {
  if (base != "/dev/shm") return test::TempBase();
  std::string why;
  return test::SecondVolume(why);
}

// The call that gives a complete temporary file its output name.
bool PlacesTemp(Op op, const std::string& path) {
  return op == Op::NameUnnamed ||
         ((op == Op::RenameNoReplace || op == Op::Rename) && IsTemp(path.substr(path.find_last_of("/\\") + 1)));
}

// Passes every call through and lets a case act at two moments the run
// cannot be stopped at otherwise: in the middle of a deep scan, and between
// identifying a fragment and copying or moving it.
class HookedFiles : public FileServices {
 public:
  explicit HookedFiles(FileServices& inner) : inner_(inner) {}
  std::function<void(const std::string& path)> mid_scan;      // once per open file
  std::function<void(const std::string& path)> before_place;  // before Copy or Move
  // Both see the path with "/" (test::Slashed).

  bool ListChk(const std::string& dir, std::vector<std::string>& names) override {
    return inner_.ListChk(dir, names);
  }
  std::unique_ptr<InputFile> OpenRead(const std::string& path) override {
    auto file = inner_.OpenRead(path);
    if (!file || !mid_scan) return file;
    return std::make_unique<Hooked>(std::move(file), [this, path] { mid_scan(test::Slashed(path)); });
  }
  int Copy(const std::string& src, const std::string& dst) override {
    if (before_place) before_place(test::Slashed(src));
    return inner_.Copy(src, dst);
  }
  int Move(const std::string& src, const std::string& dst) override {
    if (before_place) before_place(test::Slashed(src));
    return inner_.Move(src, dst);
  }
  void RemoveStaleTemps(const std::string& dir) override { inner_.RemoveStaleTemps(dir); }
  bool IsFolder(const std::string& dir) override { return inner_.IsFolder(dir); }
  int MakeFolders(const std::string& dir, bool& created) override { return inner_.MakeFolders(dir, created); }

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
      : src_root(BaseFolder(src_base)), out_root(BaseFolder("/tmp")), src(src_root / "src"),
        out(out_root / "out") {
    test::MakeFolder(src);
    test::MakeFolder(out);
    view.source = src;
    view.output = out;
    view.scan_visible = false;  // so that a scan that forgets to hide the bar shows
    outputs = {out};
    cwd = test::CurrentFolder();
  }
  ~World() {
    if (!test::ChangeFolder(cwd)) std::abort();
#ifndef _WIN32
    for (const std::string& m : mounts) ::umount2(m.c_str(), MNT_DETACH);
#endif
  }
  void Chdir(const std::string& dir) {
    if (!test::ChangeFolder(dir)) std::abort();
  }

  TempDir src_root, out_root;
  const std::string src, out;
  RecordingView view;
  FaultSys sys;
  SysFiles posix{sys};
  HookedFiles files{posix};
  std::vector<std::string> outputs;    // folders where outputs may end up
  std::set<std::string> removed;       // fragments the case removes itself
  Fragments changed;                   // fragments the case changes itself: their final bytes
  Fragments kept;                      // files (paths) that must keep their bytes
  std::vector<std::string> not_opened;  // paths the run must never open
  std::vector<std::string> mounts;
  std::string skip;    // why this machine cannot set the case up
  std::string unmade;  // entries this system cannot make, left out of the case
  std::string cwd;
};

// Regular files among the fragment entries, with their bytes; the kinds of
// the other entries.
void Snapshot(const std::string& dir, Fragments& fragments, std::map<std::string, std::string>& kinds) {
  std::vector<std::string> names;
  SysFiles().ListChk(dir, names);
  for (const std::string& name : names) {
    const std::string kind = test::KindOf(JoinPath(dir, name));
    ASSERT_NE(kind, "") << name;
    if (kind == "file")
      fragments[name] = ReadFile(JoinPath(dir, name));
    else
      kinds[name] = kind;
  }
}

// Every fragment is whole in the source folder or as one output file, no
// output differs from its fragment, no temporary file is left anywhere.
void ExpectNothingLost(const World& w, const std::string& source, const Fragments& fragments,
                       bool copy_mode) {
  std::map<std::string, std::vector<std::string>> outputs_of;
  for (const std::string& dir : w.outputs) {
    if (test::KindOf(dir) != "folder") continue;
    for (const std::string& e : Entries(dir)) {
      const std::string path = JoinPath(dir, e);
      EXPECT_FALSE(IsTemp(e)) << "temporary file left: " << path;
      if (w.kept.count(path) || IsTemp(e)) continue;
      const std::string stem = e.substr(0, e.rfind('.'));
      if (fragments.count(stem))
        outputs_of[stem].push_back(path);
      else
        ADD_FAILURE() << "unexpected file in the output: " << path;
    }
  }
  for (const std::string& e : Entries(source)) EXPECT_FALSE(IsTemp(e)) << e;

  for (const auto& [name, bytes] : fragments) {
    const std::string in_source = JoinPath(source, name);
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
  test::MakeFolder(dir);
#ifdef _WIN32
  w.skip = "no tmpfs to mount on Windows; the injected full disk cases cover a full disk";
  return;
#else
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0) {
    w.skip = std::string("cannot mount a 1 MiB tmpfs here (") + std::strerror(errno) +
             "; needs CAP_SYS_ADMIN); the injected full disk cases cover a full disk";
    return;
  }
  w.mounts.push_back(dir);
  w.view.output = dir;
  w.outputs = {dir};
#endif
}

const Case kCases[] = {
    // ---- the output folder ----------------------------------------------------
    // A missing output folder is made, with its missing parents, before the
    // first fragment; "{output}" stands for its path.
    {"OutputFolderMissingCopy", "/tmp", 0, 1,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.view.output = w.out + "/missing/deeper";
       w.outputs = {w.view.output};
     },
     {"Output folder created: {output}", " --> A.CHK identified as .jpg", " --> ZZ.CHK identified as .jpg"}},
    {"OutputFolderMissingMove", "/tmp", 1, 0,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.view.output = w.out + "/missing";
       w.outputs = {w.view.output};
     },
     {"Ausgabeordner angelegt: {output}", " --> A.CHK als .jpg identifiziert", " --> ZZ.CHK als .jpg identifiziert"}},
    {"OutputFolderMissingCrossFsMove", "/dev/shm", 1, 1,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       w.view.output = w.out + "/missing";
       w.outputs = {w.view.output};
     },
     {"Output folder created: {output}", " --> A.CHK identified as .jpg"}},
    // Moved away (unplugged, renamed) after the first file: what was moved
    // there stays there, the rest stays in the source folder.
    {"OutputFolderGoesAwayMidRunMove", "/tmp", 1, 0,
     [](World& w) {
       for (const char* n : {"A.CHK", "B.CHK", "ZZ.CHK"}) WriteFile(JoinPath(w.src, n), Jpeg(2000));
       const std::string gone = w.out_root / "gone";
       w.outputs.push_back(gone);
       w.view.on_events = [&w, gone] {
         if (w.view.statuses.size() == 1 && Exists(w.out)) test::Rename(w.out, gone);
       };
     },
     {" --> A.CHK als .jpg identifiziert", " --> B.CHK als .jpg identifiziert",
      " !! Verschieben fehlgeschlagen: B.CHK (Ausgabeordner nicht gefunden)", " --> ZZ.CHK als .jpg identifiziert",
      " !! Verschieben fehlgeschlagen: ZZ.CHK (Ausgabeordner nicht gefunden)"}},
    {"OutputFolderDeletedMidRunCopy", "/tmp", 0, 1,
     [](World& w) {
       for (const char* n : {"A.CHK", "B.CHK", "ZZ.CHK"}) WriteFile(JoinPath(w.src, n), Jpeg(2000));
       w.view.on_events = [&w] {
         if (w.view.statuses.size() == 1) test::RemoveAll(w.out);
       };
     },
     {" --> A.CHK identified as .jpg", " --> B.CHK identified as .jpg",
      " !! Copy failed: B.CHK (output folder not found)", " --> ZZ.CHK identified as .jpg",
      " !! Copy failed: ZZ.CHK (output folder not found)"}},
    // Deleted while the copy sits in its temporary file, just before it is renamed into place.
    {"OutputFolderDeletedDuringACopy", "/tmp", 0, 0,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(300000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.sys.before = [&w](Op op, const std::string& path) {
         if (PlacesTemp(op, path) && Exists(w.out)) test::RemoveAll(w.out);
       };
     },
     {" --> A.CHK als .jpg identifiziert", " !! Kopieren fehlgeschlagen: A.CHK (Ausgabeordner nicht gefunden)",
      " --> ZZ.CHK als .jpg identifiziert", " !! Kopieren fehlgeschlagen: ZZ.CHK (Ausgabeordner nicht gefunden)"}},
    {"OutputFolderDeletedDuringACrossFsMove", "/dev/shm", 1, 1,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(300000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.sys.before = [&w](Op op, const std::string& path) {
         if (PlacesTemp(op, path) && Exists(w.out)) test::RemoveAll(w.out);
       };
     },
     {" --> A.CHK identified as .jpg", " !! Move failed: A.CHK (output folder not found)",
      " --> ZZ.CHK identified as .jpg", " !! Move failed: ZZ.CHK (output folder not found)"}},
    {"OutputReadOnlyCopy", "/tmp", 0, 1,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       w.sys.Fail(Op::CreateNew, EROFS).Fail(Op::CreateUnnamed, EROFS);
     },
     {" --> A.CHK identified as .jpg", " !! Copy failed: A.CHK (read-only file system)"}},
    {"OutputReadOnlyMove", "/tmp", 1, 0,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       w.sys.Fail(Op::RenameNoReplace, EROFS).Fail(Op::Rename, EROFS).Fail(Op::Link, EROFS);
     },
     {" --> A.CHK als .jpg identifiziert",
      " !! Verschieben fehlgeschlagen: A.CHK (schreibgeschützter Datenträger)"}},

    // ---- existing outputs -----------------------------------------------------
    {"MoveTargetExists", "/tmp", 1, 0,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       WriteFile(w.out + "/A.CHK.jpg", "already here");
       w.kept[JoinPath(w.out, "A.CHK.jpg")] = "already here";
     },
     {" --> A.CHK als .jpg identifiziert",
      " !! Verschieben fehlgeschlagen: A.CHK (Datei existiert bereits)",
      " --> ZZ.CHK als .jpg identifiziert"}},
    {"MoveTargetExistsCrossFs", "/dev/shm", 1, 1,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       WriteFile(w.out + "/A.CHK.jpg", "already here");
       w.kept[JoinPath(w.out, "A.CHK.jpg")] = "already here";
     },
     {" --> A.CHK identified as .jpg", " !! Move failed: A.CHK (file exists)",
      " --> ZZ.CHK identified as .jpg"}},
    // A copy never replaces an output that differs from its fragment (a
    // fragment of the same name from another FOUND folder); one with the
    // fragment's very bytes is a repeated run's, and done.
    {"CopyOntoADifferentFile", "/tmp", 0, 0,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3 << 20));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       WriteFile(w.out + "/A.CHK.jpg", "an earlier copy of another A.CHK");
       w.kept[JoinPath(w.out, "A.CHK.jpg")] = "an earlier copy of another A.CHK";
     },
     {" --> A.CHK als .jpg identifiziert", " !! Kopieren fehlgeschlagen: A.CHK (Datei existiert bereits)",
      " --> ZZ.CHK als .jpg identifiziert"}},
    {"CopyOntoADifferentFileOfTheSameSize", "/tmp", 0, 1,
     [](World& w) {
       std::string other = Jpeg(3 << 20);
       other[(3 << 20) - 1] = 'x';
       WriteFile(w.src + "/A.CHK", Jpeg(3 << 20));
       WriteFile(w.out + "/A.CHK.jpg", other);
       w.kept[JoinPath(w.out, "A.CHK.jpg")] = other;
     },
     {" --> A.CHK identified as .jpg", " !! Copy failed: A.CHK (file exists)"}},
    {"CopyRepeated", "/tmp", 0, 1,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3 << 20));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       WriteFile(w.out + "/A.CHK.jpg", Jpeg(3 << 20));
     },
     {" --> A.CHK identified as .jpg", " --> ZZ.CHK identified as .jpg"}},

    // ---- a full disk ----------------------------------------------------------
    // The space the failed copy took comes back, and the next file fits.
    {"DiskFullDuringACopy", "/tmp", 0, 1,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(2 << 20));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(5000));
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
       for (const char* n : {"A.CHK", "B.CHK"}) WriteFile(JoinPath(w.src, n), Jpeg(600 << 10));
       WriteFile(w.src + "/C.CHK", Jpeg(100 << 10));
     },
     {" --> A.CHK als .jpg identifiziert", " --> B.CHK als .jpg identifiziert",
      " !! Kopieren fehlgeschlagen: B.CHK (Datenträger voll)", " --> C.CHK als .jpg identifiziert"}},
    {"RealTmpfsFullMove", "/tmp", 1, 1,
     [](World& w) {
       MountSmallTmpfs(w);
       for (const char* n : {"A.CHK", "B.CHK"}) WriteFile(JoinPath(w.src, n), Jpeg(600 << 10));
       WriteFile(w.src + "/C.CHK", Jpeg(100 << 10));
     },
     {" --> A.CHK identified as .jpg", " --> B.CHK identified as .jpg",
      " !! Move failed: B.CHK (disk full)", " --> C.CHK identified as .jpg"}},

    // ---- read errors on the source disk ---------------------------------------
    // Unreadable from its first byte: an empty header, not identified, left
    // alone, and said.
    {"ReadErrorInTheHeader", "/tmp", 1, 0,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.sys.bad_spots.push_back({"/A.CHK", 0});
     },
     {" !! Lesen fehlgeschlagen: A.CHK (Ein-/Ausgabefehler)", " --> ZZ.CHK als .jpg identifiziert"}},
    {"FragmentCannotBeOpened", "/tmp", 0, 1,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(3000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.sys.Fail(Op::OpenRead, EACCES, [](const std::string& p) { return p.ends_with("/A.CHK"); });
     },
     {" !! Read failed: A.CHK (access denied)", " --> ZZ.CHK identified as .jpg"}},
    // The banner lies beyond the bad spot: the scan ends there, unidentified.
    {"ReadErrorInADeepScanBeforeTheBanner", "/tmp", 1, 1,
     [](World& w) {
       WriteFile(w.src + "/X.CHK", Compound(200000, "Microsoft Excel"));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.sys.bad_spots.push_back({"/X.CHK", 70000});
     },
     {" !! Read failed: X.CHK (input/output error)", " --> ZZ.CHK identified as .jpg"}},
    // The same in a fragment large enough that two threads read it in parts
    // at once, both through the fault layer: the part with the bad spot
    // decides, whichever thread reads it.
    {"ReadErrorInALargeDeepScanBeforeTheBanner", "/tmp", 0, 1,
     [](World& w) {
       WriteFile(w.src + "/X.CHK", Compound(12 << 20, "Microsoft Excel"));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.sys.bad_spots.push_back({"/X.CHK", 9 << 20});
     },
     {" !! Read failed: X.CHK (input/output error)", " --> ZZ.CHK identified as .jpg"}},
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
       for (const char* n : {"A.CHK", "B.CHK", "ZZ.CHK"}) WriteFile(JoinPath(w.src, n), Jpeg(2000));
       w.removed.insert("B.CHK");
       w.view.on_events = [&w] {
         if (w.view.statuses.size() == 1) test::RemoveFile(w.src + "/B.CHK");
       };
     },
     {" --> A.CHK als .jpg identifiziert", " !! Lesen fehlgeschlagen: B.CHK (nicht gefunden)",
      " --> ZZ.CHK als .jpg identifiziert"}},
    {"FragmentRemovedAfterItsIdentificationMove", "/tmp", 1, 1,
     [](World& w) {
       WriteFile(w.src + "/A.CHK", Jpeg(2000));
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.removed.insert("A.CHK");
       w.files.before_place = [](const std::string& path) {
         if (path.ends_with("/A.CHK")) test::RemoveFile(path);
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
         if (path.ends_with("/A.CHK")) test::RemoveFile(path);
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
         if (p == test::Slashed(path)) WriteFile(path, ReadFile(path) + "Microsoft Excel");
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
         if (p == test::Slashed(path) && !test::Resize(path, 500000)) std::abort();
       };
     },
     {" --> ZZ.CHK identified as .jpg"}},

    // ---- fields emptied during the run ------------------------------------------
    // The run keeps the folders it started with: nothing goes to "/" + name,
    // and the files after the edit go where the files before it went.
    {"OutputFieldEmptiedMidRunCopy", "/tmp", 0, 1,
     [](World& w) {
       for (const char* n : {"A.CHK", "B.CHK"}) WriteFile(JoinPath(w.src, n), Jpeg(2000));
       w.view.on_events = [&w] {
         if (w.view.statuses.size() == 1) w.view.output = " \t";
       };
     },
     {" --> A.CHK identified as .jpg", " --> B.CHK identified as .jpg"}},
    {"OutputFieldEmptiedMidRunMove", "/tmp", 1, 0,
     [](World& w) {
       for (const char* n : {"A.CHK", "B.CHK"}) WriteFile(JoinPath(w.src, n), Jpeg(2000));
       w.view.on_events = [&w] {
         if (w.view.statuses.size() == 1) w.view.output = "";
       };
     },
     {" --> A.CHK als .jpg identifiziert", " --> B.CHK als .jpg identifiziert"}},
    {"SourceFieldEmptiedMidRun", "/tmp", 1, 1,
     [](World& w) {
       for (const char* n : {"A.CHK", "B.CHK"}) WriteFile(JoinPath(w.src, n), Jpeg(2000));
       w.view.on_events = [&w] {
         if (w.view.statuses.size() == 1) w.view.source = " ";
       };
     },
     {" --> A.CHK identified as .jpg", " --> B.CHK identified as .jpg"}},
    // Emptied between identifying and moving.
    {"SourceFieldEmptiedBeforeTheMove", "/tmp", 1, 1,
     [](World& w) {
       for (const char* n : {"A.CHK", "B.CHK"}) WriteFile(JoinPath(w.src, n), Jpeg(2000));
       w.sys.before = [&w](Op op, const std::string& path) {
         if (op == Op::OpenRead && path.ends_with("/B.CHK")) w.view.source = "";
       };
     },
     {" --> A.CHK identified as .jpg", " --> B.CHK identified as .jpg"}},

    // ---- names ------------------------------------------------------------------
    // 251 characters plus ".bdsproj" is more than a name may hold.
    {"OutputNameTooLongMove", "/tmp", 1, 0,
     [](World& w) {
       WriteFile(JoinPath(w.src, kLong), "<BorlandProject>");
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
     },
     {" --> " + kLong + " als .bdsproj identifiziert",
      " !! Verschieben fehlgeschlagen: " + kLong + " (Name zu lang)",
      " --> ZZ.CHK als .jpg identifiziert"}},
    {"OutputNameTooLongCopy", "/tmp", 0, 1,
     [](World& w) {
       WriteFile(JoinPath(w.src, kLong), "<BorlandProject>");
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
       test::MakeFolder(w.src_root / " Fundstücke");
       test::MakeFolder(w.src_root / "  Ausgabe Ä");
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
       test::MakeFolder(w.src + "/SUB.CHK");
       std::string why;
       if (!test::MakeLink(target, w.src + "/LINK.CHK", why) ||
           !test::MakeLink("nowhere", w.src + "/DANGLING.CHK", why))
         w.unmade += "links: " + why + "; ";
       if (!test::MakeFifo(w.src + "/PIPE.CHK", why)) w.unmade += "FIFOs: " + why;
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.kept[target] = Jpeg(2000);
       for (const char* n : {"SUB.CHK", "LINK.CHK", "DANGLING.CHK", "PIPE.CHK"})
         w.not_opened.push_back(JoinPath(w.src, n));
     },
     {" --> ZZ.CHK als .jpg identifiziert"}},
    {"CharacterDeviceNamedChk", "/tmp", 0, 1,
     [](World& w) {
       // The same device as /dev/zero: read, it never ends.
#ifdef _WIN32
       w.skip = "Windows has no device nodes in folders; Win32Files tests refuse \\\\.\\ devices";
       return;
#else
       if (::mknod((w.src + "/DEV.CHK").c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0) {
         w.skip = std::string("cannot create a device node here (") + std::strerror(errno) +
                  "; needs CAP_MKNOD)";
         return;
       }
       WriteFile(w.src + "/ZZ.CHK", Jpeg(100));
       w.not_opened.push_back(w.src + "/DEV.CHK");
#endif
     },
     {" --> ZZ.CHK identified as .jpg"}},
};

// Each case runs twice: on the file system as it is, and as if it had
// neither rename-without-replace, nor hard links, nor unnamed files (exFAT
// and FAT through FUSE), where moves rename onto a reservation and copies
// write named temporary files. The log must not tell the two apart.
class FaultMatrix : public ::testing::TestWithParam<std::tuple<Case, bool>> {
 protected:
  void TearDown() override { Language = 0; }
};

TEST_P(FaultMatrix, RunGoesOnSaysWhatFailedAndLosesNothing) {
  const Case& c = std::get<0>(GetParam());
  if (std::string why; std::string(c.src_base) == "/dev/shm" && test::SecondVolume(why).empty())
    GTEST_SKIP() << why;
  World w(c.src_base);
  w.view.mode = c.mode == 0 ? Mode::Copy : Mode::Move;
  Language = c.language;
  c.arrange(w);
  if (!w.skip.empty()) GTEST_SKIP() << w.skip;
  if (std::get<1>(GetParam())) w.sys.LikeExfatFuse();  // after the case's own faults, which come first

  const std::string source = w.view.source;
  const std::vector<std::string> root_before = Entries("/");
  Fragments fragments;
  std::map<std::string, std::string> kinds;
  Snapshot(source, fragments, kinds);
  const std::size_t count = fragments.size() + kinds.size();
  for (const auto& [name, bytes] : w.changed) fragments[name] = bytes;
  for (const std::string& name : w.removed) fragments.erase(name);

  RecoveryRun(w.view, w.files);

  // The log: the count, one line per identified file and one per failure, the statistics.
  ASSERT_GE(w.view.log.size(), 3 + c.per_file.size() + 1);
  EXPECT_EQ(w.view.log[2], std::to_string(count) + GetLangText(3));
  const Lines per_file(w.view.log.begin() + 3, w.view.log.begin() + 3 + static_cast<long>(c.per_file.size()));
  Lines expected = c.per_file;
  for (std::string& line : expected)  // the output folder as the system spells what was typed
    if (const auto at = line.find("{output}"); at != std::string::npos) line.replace(at, 8, NormalizePath(w.view.output));
  EXPECT_EQ(per_file, expected);
  EXPECT_EQ(w.view.log[3 + c.per_file.size()], kSep);
  const auto identified = std::count_if(c.per_file.begin(), c.per_file.end(),
                                        [](const std::string& l) { return l.starts_with(" --> "); });
  EXPECT_EQ(w.view.log[3 + c.per_file.size() + 3], GetLangText(8) + std::to_string(identified));
  EXPECT_EQ(w.view.log.back(), GetLangText(11));
  EXPECT_EQ(w.view.statuses.back(), GetLangText(4) + std::to_string(count) + GetLangText(5) +
                                        std::to_string(count));
  EXPECT_FALSE(w.view.scan_visible);
  EXPECT_LE(w.view.scan_pos, w.view.scan_max);

  ExpectNothingLost(w, source, fragments, c.mode == 0);
  EXPECT_EQ(Entries("/"), root_before) << "written into the root folder";
  for (const auto& [name, kind] : kinds) EXPECT_EQ(test::KindOf(JoinPath(source, name)), kind) << name;
  for (const std::string& path : w.not_opened)
    EXPECT_EQ(std::count(w.sys.opened.begin(), w.sys.opened.end(), test::Slashed(path)), 0)
        << "opened: " << path;
  if (!w.unmade.empty()) GTEST_SKIP() << "checked all but: " << w.unmade;
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultMatrix, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_LikeExfatFuse" : "");
                         });

// A source folder that cannot be listed: the count line says 0 and the next
// line names the folder and why.
TEST(SourceFolder, ThatCannotBeListedIsSaid) {
  TempDir root;
  WriteFile(root / "a file", "x");
  test::MakeFolder(root / "out");
  FaultSys denied;
  denied.Fail(Op::List, EACCES);
  struct Row {
    std::string folder;
    Sys& sys;
    int language;
    std::string line;
  } rows[] = {
      {root / "missing", NativeSys(), 0, " !! Verzeichnis nicht lesbar: " + (root / "missing") + " (nicht gefunden)"},
      {root / "a file", NativeSys(), 0, " !! Verzeichnis nicht lesbar: " + (root / "a file") + " (kein Verzeichnis)"},
      {root.path(), denied, 0, " !! Verzeichnis nicht lesbar: " + root.path() + " (Zugriff verweigert)"},
      {root / "missing", NativeSys(), 1, " !! Cannot read directory: " + (root / "missing") + " (not found)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Language = row.language;
    RecordingView view;
    view.source = row.folder;
    view.output = root / "out";
    SysFiles files(row.sys);
    RecoveryRun(view, files);
    EXPECT_EQ(view.log, (Lines{GetLangText(2), kSep, "0" + GetLangText(3), row.line, kSep,
                               GetLangText(10), GetLangText(11)}));
  }
  Language = 0;
}

}  // namespace
}  // namespace orvik
