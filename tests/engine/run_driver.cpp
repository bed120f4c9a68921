// Runs one recovery over real folders with a view that shows nothing, so a
// test can kill the process in the middle of a run.
//
//   run_driver copy|move|none SOURCE OUTPUT [STOP_AT]
//
// With STOP_AT, the process stops itself (SIGSTOP) just before its STOP_AT-th
// file system call, for the test to kill it there. On-disk state changes only
// at those calls, so stopping before a random one reaches every state a kill
// at a random moment can leave, reproducibly. At the end of a whole run the
// number of calls made is printed.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "files.h"
#include "headless_view.h"
#include "run.h"

namespace {

// Counts the file system calls and stops the process before the chosen one.
class StoppingSys : public orvik::Sys {
 public:
  explicit StoppingSys(long stop_at) : stop_at_(stop_at) {}
  long calls() const { return calls_; }

  int Open(const char* path, int flags, mode_t mode) override {
    Tick();
    return Sys::Open(path, flags, mode);
  }
  ssize_t Pread(int fd, void* buf, std::size_t n, off_t offset) override {
    Tick();
    return Sys::Pread(fd, buf, n, offset);
  }
  ssize_t Write(int fd, const void* buf, std::size_t n) override {
    Tick();
    return Sys::Write(fd, buf, n);
  }
  int Fsync(int fd) override {
    Tick();
    return Sys::Fsync(fd);
  }
  int Close(int fd) override {
    Tick();
    return Sys::Close(fd);
  }
  int Rename(const char* from, const char* to, bool no_replace) override {
    Tick();
    return Sys::Rename(from, to, no_replace);
  }
  int Link(const char* from, const char* to) override {
    Tick();
    return Sys::Link(from, to);
  }
  int Unlink(const char* path) override {
    Tick();
    return Sys::Unlink(path);
  }

 private:
  void Tick() {
    if (++calls_ == stop_at_) ::raise(SIGSTOP);
  }
  long stop_at_;
  long calls_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s copy|move|none SOURCE OUTPUT [STOP_AT]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  orvik::HeadlessView view(argv[2], argv[3],
                          mode == "copy"   ? orvik::Mode::Copy
                          : mode == "move" ? orvik::Mode::Move
                                           : orvik::Mode::Neither);
  StoppingSys sys(argc == 5 ? std::atol(argv[4]) : 0);
  orvik::PosixFiles files(sys);
  orvik::RecoveryRun(view, files);
  std::printf("%ld\n", sys.calls());
  return 0;
}
