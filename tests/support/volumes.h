// Scratch volumes of the kinds users carry fragments on (exFAT through FUSE,
// the kernel's vfat and exfat), each a fresh image file on a loop device,
// mounted for one test and gone after it. Where the machine cannot mount
// one (not root, no /dev/fuse, no loop device, no such file system, tools
// missing) Mount says why, for the test to skip with that reason.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "sys.h"

namespace orvik::test {

class Volume {
 public:
  enum class Kind { ExfatFuse, KernelVfat, KernelExfat };

  static const char* Name(Kind kind) {
    switch (kind) {
      case Kind::ExfatFuse: return "ExfatFuse";
      case Kind::KernelVfat: return "KernelVfat";
      case Kind::KernelExfat: return "KernelExfat";
    }
    return "?";
  }

  // A fresh, empty, mounted volume of `size` bytes (a sparse image), or null
  // with `why` saying what this machine lacks.
  static std::unique_ptr<Volume> Mount(Kind kind, std::int64_t size, std::string& why) {
    if (::geteuid() != 0) {
      why = "not root: mounting a loop device needs root";
      return nullptr;
    }
    if (::access("/dev/loop-control", R_OK | W_OK) != 0) {
      why = "no loop device (/dev/loop-control)";
      return nullptr;
    }
    const bool fuse = kind == Kind::ExfatFuse;
    const std::string fs_type = kind == Kind::KernelVfat ? "vfat" : "exfat";
    const std::string mkfs = kind == Kind::KernelVfat ? "mkfs.vfat" : "mkfs.exfat";
    if (fuse && ::access("/dev/fuse", R_OK | W_OK) != 0) {
      why = "no /dev/fuse";
      return nullptr;
    }
    if (!Shell("command -v " + mkfs) || (fuse && !Shell("command -v mount.exfat-fuse"))) {
      why = mkfs + (fuse ? " or mount.exfat-fuse" : "") +
            " not found (packages exfatprogs, exfat-fuse, dosfstools)";
      return nullptr;
    }
    if (!fuse && !KernelHas(fs_type)) {
      // Load the module where the kernel has it as one.
      Shell("modprobe " + fs_type);
      if (!KernelHas(fs_type)) {
        why = "this kernel has no " + fs_type + " (not in /proc/filesystems, and modprobe " +
              fs_type + " did not add it)";
        return nullptr;
      }
    }

    std::unique_ptr<Volume> v(new Volume);
    std::string dir = "/tmp/orvik-volume-XXXXXX";
    if (!::mkdtemp(dir.data())) {
      why = "cannot make a scratch folder in /tmp";
      return nullptr;
    }
    v->dir_ = dir;
    v->image_ = dir + "/image";
    v->path_ = dir + "/mnt";
    std::filesystem::create_directory(v->path_);
    { std::ofstream create(v->image_); }
    std::filesystem::resize_file(v->image_, static_cast<std::uintmax_t>(size));
    std::string out;
    if (!Shell(mkfs + " " + v->image_, &out)) {
      why = mkfs + " failed: " + out;
      return nullptr;
    }
    if (!Shell("losetup -f --show " + v->image_, &out)) {
      why = "no free loop device: " + out;
      return nullptr;
    }
    v->loop_ = out.substr(0, out.find('\n'));
    const std::string mount = fuse ? "mount.exfat-fuse " + v->loop_ + " " + v->path_
                                   : "mount -t " + fs_type + " " + v->loop_ + " " + v->path_;
    if (!Shell(mount, &out)) {
      why = "cannot mount " + std::string(Name(kind)) + ": " + out;
      return nullptr;
    }
    v->mounted_ = true;
    struct stat inside, outside;
    if (::stat(v->path_.c_str(), &inside) != 0 || ::stat(dir.c_str(), &outside) != 0 ||
        inside.st_dev == outside.st_dev) {
      why = "the mount of " + std::string(Name(kind)) + " did not take";
      return nullptr;
    }
    return v;
  }

  ~Volume() {
    if (mounted_ && !Shell("umount " + path_)) Shell("umount -l " + path_);
    if (!loop_.empty()) Shell("losetup -d " + loop_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return JoinPath(path_, name); }

 private:
  Volume() = default;

  // Runs a shell command; true when it exits 0. Its output (both streams)
  // goes to `out` when given.
  static bool Shell(const std::string& command, std::string* out = nullptr) {
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return false;
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) text += buf;
    const int status = ::pclose(p);
    if (out) *out = text;
    return status == 0;
  }

  static bool KernelHas(const std::string& fs_type) {
    std::ifstream in("/proc/filesystems");
    std::string line;
    while (std::getline(in, line))
      if (line.size() >= fs_type.size() && line.compare(line.size() - fs_type.size(), fs_type.size(), fs_type) == 0 &&
          (line.size() == fs_type.size() || std::isspace(static_cast<unsigned char>(line[line.size() - fs_type.size() - 1]))))
        return true;
    return false;
  }

  std::string dir_, image_, path_, loop_;
  bool mounted_ = false;
};

inline void PrintTo(Volume::Kind kind, std::ostream* os) { *os << Volume::Name(kind); }

}  // namespace orvik::test
