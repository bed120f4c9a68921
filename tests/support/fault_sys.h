// The native layer with faults on demand: the one fault-injecting Sys of the
// test programs. It fails chosen calls the way a damaged source disk, a full
// or read-only output disk, or a file system without some operation would;
// it watches every call (a hook runs before each one); and it records what
// was opened for reading. Everything not asked for passes through to the
// system's own layer (POSIX, or Win32 on Windows).
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#include "win32/win32_sys.h"
#else
#include "posix/posix_sys.h"
#endif

namespace orvik::test {

#ifdef _WIN32
using NativeLayer = Win32Sys;
#else
using NativeLayer = PosixSys;
#endif

// A path as tests spell it, with "/" between its parts, whichever separator
// the system joined it with.
inline std::string Slashed(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '\\', '/');
#endif
  return path;
}

enum class Op {
  Stat, StatOpen, List, OpenRead, CreateNew, CreateUnnamed, NameUnnamed, Read, Write, Flush,
  Close, TryLock, Rename /* replacing */, RenameNoReplace, Link, Remove, FlushFolder, MakeFolder
};

class FaultSys : public NativeLayer {
 public:
  // A call of `op` whose path satisfies `when` (any path when unset) fails
  // with `err`. Calls on a handle see the path it was opened or created
  // under (a folder and "/" for an unnamed file); renames and links see
  // their source.
  struct Fault {
    Op op;
    int err;
    std::function<bool(const std::string& path)> when;
  };
  std::vector<Fault> faults;
  FaultSys& Fail(Op op, int err, std::function<bool(const std::string& path)> when = {}) {
    faults.push_back({op, err, std::move(when)});
    return *this;
  }
  // Neither rename-without-replace, nor hard links, nor unnamed files: what
  // exFAT and FAT through FUSE offer.
  FaultSys& LikeExfatFuse() {
    return Fail(Op::RenameNoReplace, EINVAL).Fail(Op::Link, EPERM).Fail(Op::CreateUnnamed, EOPNOTSUPP);
  }

  // Reads of a file whose path ends in `name` fail from byte `from` on; a
  // read that reaches past it stops there, as at a bad spot on the disk.
  struct BadSpot {
    std::string name;
    std::int64_t from;
    int err = EIO;
  };
  std::vector<BadSpot> bad_spots;

  // Free bytes on the file system of `space_dir`; writes beyond fail with
  // ENOSPC, and removing a file there (or dropping an unnamed one) gives its
  // space back. -1: unlimited.
  std::string space_dir;
  std::int64_t free_space = -1;

  // Runs before every call, with its operation and path. Every path a fault,
  // a hook, a bad spot or `opened` sees is in the tests' own spelling, with
  // "/" between its parts, whichever separator the system joined it with.
  std::function<void(Op op, const std::string& path)> before;
  long calls = 0;

  std::vector<std::string> opened;  // paths opened for reading

  // Closes every handle still open, as the end of a process does: for a
  // test that stops the logic midway (an exception from `before`) as a kill
  // would. Their locks go with them.
  void CloseAll() {
    for (const auto& [h, path] : paths_) NativeLayer::Close(h);
    paths_.clear();
    unnamed_.clear();
  }

  int Stat(const std::string& path, bool follow, FileInfo& info) override {
    if (int e = Enter(Op::Stat, path)) return e;
    return NativeLayer::Stat(path, follow, info);
  }
  int StatOpen(Handle h, FileInfo& info) override {
    if (int e = Enter(Op::StatOpen, paths_[h])) return e;
    return NativeLayer::StatOpen(h, info);
  }
  int ListFolder(const std::string& dir, const std::function<void(std::string_view)>& each) override {
    if (int e = Enter(Op::List, dir)) return e;
    return NativeLayer::ListFolder(dir, each);
  }
  int OpenRead(const std::string& path, Handle& h) override {
    opened.push_back(Slashed(path));
    if (int e = Enter(Op::OpenRead, path)) return e;
    const int err = NativeLayer::OpenRead(path, h);
    return Opened(err, h, path);
  }
  int CreateNew(const std::string& path, Handle& h) override {
    if (int e = Enter(Op::CreateNew, path)) return e;
    const int err = NativeLayer::CreateNew(path, h);
    return Opened(err, h, path);
  }
  int CreateUnnamed(const std::string& dir, Handle& h) override {
    if (int e = Enter(Op::CreateUnnamed, dir + "/")) return e;
    int err = NativeLayer::CreateUnnamed(dir, h);
    err = Opened(err, h, dir + "/");
    if (!err) unnamed_[h] = 0;
    return err;
  }
  int NameUnnamed(Handle h, const std::string& path) override {
    if (int e = Enter(Op::NameUnnamed, paths_[h])) return e;
    const int err = NativeLayer::NameUnnamed(h, path);
    if (!err) unnamed_.erase(h);
    return err;
  }
  // The deep scan reads a large file from two threads at once; nothing else
  // calls in while it does.
  int Read(Handle h, std::int64_t offset, void* buf, std::size_t n, std::size_t& got) override {
    std::string path;
    {
      std::lock_guard lock(mutex_);
      if (auto it = paths_.find(h); it != paths_.end()) path = it->second;
    }
    if (int e = Enter(Op::Read, path)) return e;
    for (const BadSpot& spot : bad_spots) {
      if (!path.ends_with(spot.name)) continue;
      if (offset >= spot.from) return spot.err;
      n = std::min<std::size_t>(n, static_cast<std::size_t>(spot.from - offset));
    }
    return NativeLayer::Read(h, offset, buf, n, got);
  }
  int Write(Handle h, const void* buf, std::size_t n, std::size_t& written) override {
    if (int e = Enter(Op::Write, paths_[h])) return e;
    if (free_space < 0 || !InSpace(paths_[h])) return NativeLayer::Write(h, buf, n, written);
    if (free_space == 0) return ENOSPC;
    n = std::min<std::size_t>(n, static_cast<std::size_t>(free_space));
    const int err = NativeLayer::Write(h, buf, n, written);
    if (!err) {
      free_space -= static_cast<std::int64_t>(written);
      if (auto it = unnamed_.find(h); it != unnamed_.end()) it->second += static_cast<std::int64_t>(written);
    }
    return err;
  }
  int Flush(Handle h) override {
    if (int e = Enter(Op::Flush, paths_[h])) return e;
    return NativeLayer::Flush(h);
  }
  int Close(Handle h) override {
    const std::string path = paths_[h];
    // A hook that stops the logic here leaves the handle open, for CloseAll.
    const int injected = Enter(Op::Close, path);
    paths_.erase(h);
    if (auto it = unnamed_.find(h); it != unnamed_.end()) {
      if (free_space >= 0 && InSpace(path)) free_space += it->second;
      unnamed_.erase(it);
    }
    // The handle is gone whatever the result, as with close(2).
    const int err = NativeLayer::Close(h);
    return injected ? injected : err;
  }
  int TryLock(Handle h) override {
    if (int e = Enter(Op::TryLock, paths_[h])) return e;
    return NativeLayer::TryLock(h);
  }
  int Rename(const std::string& from, const std::string& to, bool replace) override {
    if (int e = Enter(replace ? Op::Rename : Op::RenameNoReplace, from)) return e;
    return NativeLayer::Rename(from, to, replace);
  }
  int Link(const std::string& from, const std::string& to) override {
    if (int e = Enter(Op::Link, from)) return e;
    return NativeLayer::Link(from, to);
  }
  int Remove(const std::string& path) override {
    if (int e = Enter(Op::Remove, path)) return e;
    FileInfo info;
    const bool gives_space = free_space >= 0 && InSpace(path) && NativeLayer::Stat(path, false, info) == 0;
    const int err = NativeLayer::Remove(path);
    if (!err && gives_space) free_space += info.size;
    return err;
  }
  int MakeFolder(const std::string& path) override {
    if (int e = Enter(Op::MakeFolder, path)) return e;
    return NativeLayer::MakeFolder(path);
  }
  int FlushFolder(const std::string& dir) override {
    if (int e = Enter(Op::FlushFolder, dir)) return e;
    return NativeLayer::FlushFolder(dir);
  }

 private:
  int Enter(Op op, const std::string& system_path) {
    const std::string path = Slashed(system_path);
    std::lock_guard lock(mutex_);  // recursive: a hook may call in again
    ++calls;
    if (before) before(op, path);
    for (const Fault& f : faults)
      if (f.op == op && (!f.when || f.when(path))) return f.err;
    return 0;
  }
  // Called with the handle as the call left it (not as an argument of the
  // call itself, whose evaluation order is unspecified).
  int Opened(int err, Handle h, const std::string& path) {
    if (!err) paths_[h] = Slashed(path);
    return err;
  }
  bool InSpace(const std::string& path) const {
    return !space_dir.empty() && Slashed(path).starts_with(Slashed(space_dir));
  }
  std::map<Handle, std::string> paths_;
  std::map<Handle, std::int64_t> unnamed_;  // bytes written to each unnamed file
  std::recursive_mutex mutex_;              // Enter and Read's path, for the scan's two readers
};

}  // namespace orvik::test
