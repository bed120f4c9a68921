// How fast a run over a large folder of small fragments is, through the real
// main window, against plain copying of the same files in the same process.
//
//   bench_folder [folder [count]]   (default: /tmp and 100,000 fragments; the
//                                    work folder is made inside the folder)
//
// Writes 100,000 fragments of 0 to 4 KiB (fixed seed, a fixed mix of
// signatures so that about half are identified, some through a deep scan),
// flushes them to disk and then, round after round, times in turn:
//   - the baseline: every fragment copied into a fresh folder with plain
//     read()/write(), which is what `cp -r` costs;
//   - a copy-mode run of the engine through a view that does nothing;
//   - a copy-mode run through the real main window (log, status line, bars);
//   - a move-mode run through the real window, from a fresh folder of hard
//     links to the fragments, so every round moves the same files.
// Every timing writes into a folder of its own, flushed to disk outside the
// timings, and all are removed at the end: a file system without a journal
// (ext4 as this machine has it) searches past recently deleted inodes when it
// creates files, which would make every timing after a removal many times
// slower. For the same reason, on such a file system leave some minutes
// between two runs of this benchmark (or after removing many files).
// Times are wall clock; the CPU seconds of the process follow them, since a
// shared machine disturbs the first more than the second.
//
// During the window runs a zero-interval timer fires on every pass of event
// processing; the longest gap between two passes (and from the start of the
// run to the first, and from the last to the end) is the longest time the
// window could not have answered the user. The last line is the ratio of the
// window's copy run to the baseline copy (medians).
//
// orvik-cli runs twice per round, as a child process: plain, and with
// --second-opinion, which also asks libmagic about every fragment the chain
// leaves unidentified or calls .zip or .exe (about half of them here, most of them
// plain text or random bytes). The difference between the two, divided by
// the number of fragments asked about, is the second opinion's cost per
// fragment.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "directoryedit.h"
#include "frmmain.h"
#include "headless_view.h"
#include "radiogroup.h"
#include "run.h"
#include "second_opinion.h"

namespace {

using orvik::test::Clock;
using orvik::test::Fail;
using orvik::test::Median;
using orvik::test::SplitMix;

int fragment_count = 100'000;
constexpr int kMaxSize = 4096;
constexpr int kRounds = 3;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// What a fragment starts with, and a banner placed somewhere after it for
// the kinds that a deep scan confirms. Weights add up to 100; the kinds
// above the line are identified when the file is long enough to hold them.
struct Kind {
  int weight;
  std::string header;
  std::string banner;
  bool text;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {14, std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11), "", false},
      {8, "%PDF-1.4\n", "", false},
      {6, std::string("\x89PNG\r\n\x1A\n", 8), "", false},
      {5, std::string("PK\x03\x04\x14\x00", 6), "", false},
      {4, "GIF89a", "", false},
      {3, std::string("ID3\x03\x00", 5), "", false},
      {4, std::string("RIFF\x24\x10\x00\x00", 8), "AVI LIST", false},  // deep scan
      {3, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), "Microsoft Word", false},
      {3, "MZ\x90", "This program cannot be run in DOS mode", false},
      // ---- not identified
      {2, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), "", false},  // scanned in vain
      {28, "", "", false},                                                 // random bytes
      {20, "", "", true},                                                  // plain text
  };
  return kinds;
}

void WriteAll(int fd, const char* data, std::size_t n, const std::string& what) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w <= 0) Fail("write " + what);
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

std::string FragmentName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "FILE%06d.CHK", i);
  return name;
}

void MakeFragments(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0755) != 0) Fail("mkdir " + dir);
  std::uint64_t seed = 20240601;
  std::vector<char> data;
  for (int i = 0; i < fragment_count; ++i) {
    const std::size_t size = SplitMix(seed) % (kMaxSize + 1);
    int pick = static_cast<int>(SplitMix(seed) % 100);
    const Kind* kind = nullptr;
    for (const Kind& k : Kinds()) {
      if (pick < k.weight) {
        kind = &k;
        break;
      }
      pick -= k.weight;
    }
    data.resize(size);
    for (char& c : data) {
      const std::uint64_t r = SplitMix(seed);
      c = kind->text ? " etaoinsrhldcumfpgwybvk\n"[r % 24] : static_cast<char>(r);
    }
    std::copy_n(kind->header.begin(), std::min(kind->header.size(), size), data.begin());
    const std::size_t used = kind->header.size() + kind->banner.size();
    if (!kind->banner.empty() && size >= used) {
      const std::size_t at = kind->header.size() + SplitMix(seed) % (size - used + 1);
      std::copy(kind->banner.begin(), kind->banner.end(), data.begin() + static_cast<long>(at));
    }
    const std::string path = dir + "/" + FragmentName(i);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) Fail("open " + path);
    WriteAll(fd, data.data(), data.size(), path);
    ::close(fd);
  }
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) Fail("opendir " + dir);
  while (const dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.emplace_back(e->d_name);
  ::closedir(d);
  return names;
}

// Flushes everything written so far, so no write-back runs into a timing.
void Flush(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) Fail("open " + dir);
  ::syncfs(fd);
  ::close(fd);
}

void RemoveFolder(const std::string& dir) {
  for (const std::string& name : Names(dir)) ::unlink((dir + "/" + name).c_str());
  if (::rmdir(dir.c_str()) != 0) Fail("rmdir " + dir);
}

// A fresh source folder for a move run: hard links to the fragments.
void LinkFragments(const std::string& from, const std::string& to) {
  for (const std::string& name : Names(from))
    if (::link((from + "/" + name).c_str(), (to + "/" + name).c_str()) != 0) Fail("link " + name);
}

// The baseline: list the folder, copy each file with read() and write().
void PlainCopy(const std::string& from, const std::string& to) {
  std::vector<char> buf(64 << 10);
  DIR* d = ::opendir(from.c_str());
  if (!d) Fail("opendir " + from);
  int copied = 0;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string src = from + "/" + e->d_name, dst = to + "/" + e->d_name;
    const int in = ::open(src.c_str(), O_RDONLY);
    if (in < 0) Fail("open " + src);
    const int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) Fail("open " + dst);
    for (ssize_t n; (n = ::read(in, buf.data(), buf.size())) > 0;)
      WriteAll(out, buf.data(), static_cast<std::size_t>(n), dst);
    ::close(in);
    ::close(out);
    ++copied;
  }
  ::closedir(d);
  if (copied != fragment_count) Fail("baseline copied " + std::to_string(copied) + " files");
}


// Fires on every pass of event processing and keeps the longest gap, with
// the number of files the window had done when it ended.
class StallMeter {
 public:
  explicit StallMeter(TfrmMain& window) : window_(window) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    longest_ = 0;
    passes_ = 0;
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  void Stop() {
    timer_.stop();
    Tick();
  }
  double LongestMs() const { return static_cast<double>(longest_) / 1e6; }
  int FilesBeforeLongest() const { return files_before_longest_; }
  long passes() const { return passes_; }

 private:
  void Tick() {
    const qint64 now = clock_.nsecsElapsed();
    if (now - last_ > longest_) {
      longest_ = now - last_;
      files_before_longest_ = window_.Files().done;
    }
    last_ = now;
    ++passes_;
  }
  TfrmMain& window_;
  int files_before_longest_ = 0;
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  long passes_ = 0;
};

rusage Usage() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage;
}

long PeakMiB() { return Usage().ru_maxrss / 1024; }

double CpuSeconds(const rusage& u) {
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// Wall and CPU seconds of one timing.
struct Timing {
  double wall = 0;
  double cpu = 0;
};

template <typename Work>
Timing Timed(Work work) {
  const rusage before = Usage();
  const auto start = Clock::now();
  work();
  return {Seconds(start), CpuSeconds(Usage()) - CpuSeconds(before)};
}

// Runs a program with its output thrown away; wall seconds and its CPU time.
Timing Spawned(const std::vector<std::string>& args) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail(args[0] + " failed");
  return {Seconds(start), CpuSeconds(usage)};
}

struct Series {
  const char* label;
  std::vector<Timing> runs;
  double Wall() const {
    std::vector<double> v;
    for (const Timing& t : runs) v.push_back(t.wall);
    return Median(v);
  }
  double Cpu() const {
    std::vector<double> v;
    for (const Timing& t : runs) v.push_back(t.cpu);
    return Median(v);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  orvik::SetDecimalSeparator(".");
  if (argc > 2) fragment_count = std::max(1, std::atoi(argv[2]));

  std::string root = std::string(argc > 1 ? argv[1] : "/tmp") + "/orvik-bench-XXXXXX";
  if (!::mkdtemp(root.data())) Fail("mkdtemp " + root);
  const std::string fragments = root + "/fragments";

  std::printf("writing %d fragments of 0 to %d bytes to %s\n", fragment_count, kMaxSize,
              fragments.c_str());
  const auto made = Clock::now();
  MakeFragments(fragments);
  Flush(root);
  std::printf("written and flushed in %.2f s\n", Seconds(made));

  TfrmMain window;
  window.show();
  QCoreApplication::processEvents();
  auto* source_field = window.findChild<TDirectoryEdit*>(QStringLiteral("DirectoryEdit1"));
  auto* output_field = window.findChild<TDirectoryEdit*>(QStringLiteral("DirectoryEdit2"));
  auto* mode = window.findChild<TRadioGroup*>(QStringLiteral("RadioGroup1"));
  if (!source_field || !output_field || !mode) Fail("main window controls");
  StallMeter meter(window);
  double longest_stall = 0;
  int stall_files = 0;
  long fewest_passes = -1;

  std::vector<std::string> folders;  // removed at the end
  auto fresh = [&](const std::string& name) {
    folders.push_back(root + "/" + name);
    if (::mkdir(folders.back().c_str(), 0755) != 0) Fail("mkdir " + folders.back());
    return folders.back();
  };
  int found = -1;
  auto check = [&](const std::string& output, const char* what) {
    const int n = static_cast<int>(Names(output).size());
    if (found < 0) found = n;
    if (n != found) Fail(std::string(what) + " identified a different number of files");
    Flush(root);
  };
  auto window_run = [&](const std::string& source, const std::string& output, int option) {
    source_field->SetText(QString::fromStdString(source));
    output_field->SetText(QString::fromStdString(output));
    mode->SetItemIndex(option);
    const Timing t = Timed([&] {
      meter.Start();
      window.Button2Click();
      meter.Stop();
    });
    if (meter.LongestMs() > longest_stall) {
      longest_stall = meter.LongestMs();
      stall_files = meter.FilesBeforeLongest();
    }
    fewest_passes = fewest_passes < 0 ? meter.passes() : std::min(fewest_passes, meter.passes());
    return t;
  };

  Series plain{"plain copy (read/write)", {}}, engine{"engine, copy, null view", {}},
      copy{"window, copy", {}}, move{"window, move", {}}, cli{"orvik-cli, copy", {}},
      second{"orvik-cli --second-opinion", {}};
  int asked = -1;        // fragments the chain leaves unidentified or calls .zip or .exe
  int found_second = -1;  // identified with the second opinion
  for (int round = 1; round <= kRounds; ++round) {
    const std::string r = "r" + std::to_string(round) + "-";

    std::string out = fresh(r + "plain");
    plain.runs.push_back(Timed([&] { PlainCopy(fragments, out); }));
    Flush(root);

    out = fresh(r + "engine");
    orvik::test::HeadlessView view(fragments, out, orvik::Mode::Copy);
    engine.runs.push_back(Timed([&] { orvik::RecoveryRun(view, orvik::DefaultFiles()); }));
    check(out, "the engine run");

    out = fresh(r + "copy");
    copy.runs.push_back(window_run(fragments, out, 0));
    check(out, "the window's copy run");

    const std::string moving = fresh(r + "moving");
    LinkFragments(fragments, moving);
    Flush(root);
    out = fresh(r + "move");
    move.runs.push_back(window_run(moving, out, 1));
    check(out, "the window's move run");

    out = fresh(r + "cli");
    cli.runs.push_back(Spawned({ORVIK_CLI, "copy", "--lang", "en", "--quiet", fragments, out}));
    check(out, "orvik-cli's copy run");
    if (asked < 0) {
      asked = fragment_count - found;
      for (const std::string& name : Names(out))
        if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".zip") == 0 ||
                                name.compare(name.size() - 4, 4, ".exe") == 0))
          ++asked;
    }

    if (orvik::SecondOpinionAvailable()) {
      out = fresh(r + "second");
      second.runs.push_back(
          Spawned({ORVIK_CLI, "copy", "--lang", "en", "--quiet", "--second-opinion", fragments, out}));
      const int n = static_cast<int>(Names(out).size());
      if (found_second >= 0 && n != found_second) Fail("--second-opinion identified a different number");
      found_second = n;
      Flush(root);
    } else {
      second.runs.push_back({0, 0});
    }

    std::printf(
        "round %d: copy %.2f s, engine %.2f s, window copy %.2f s, window move %.2f s, cli %.2f s, "
        "cli --second-opinion %.2f s\n",
        round, plain.runs.back().wall, engine.runs.back().wall, copy.runs.back().wall,
        move.runs.back().wall, cli.runs.back().wall, second.runs.back().wall);
    std::fflush(stdout);
  }
  const long peak = PeakMiB();

  std::printf("removing the work folder\n");
  std::fflush(stdout);
  for (const std::string& folder : folders) RemoveFolder(folder);
  RemoveFolder(fragments);
  if (::rmdir(root.c_str()) != 0) Fail("rmdir " + root);

  std::printf("identified: %d of %d; with --second-opinion %d (%d asked)\n", found, fragment_count,
              found_second, asked);
  std::printf("median of %d rounds          wall       cpu\n", kRounds);
  for (const Series* s : {&plain, &engine, &copy, &move, &cli, &second})
    std::printf("%-26s %7.2f s %7.2f s\n", s->label, s->Wall(), s->Cpu());
  std::printf("event passes per window run: at least %ld\n", fewest_passes);
  std::printf("peak memory: %ld MiB\n", peak);
  std::printf("the longest stall ended with %d files done\n", stall_files);
  std::printf("longest stall: %.0f ms\n", longest_stall);
  std::printf("second opinion per fragment asked: %.1f us wall, %.1f us cpu\n",
              (second.Wall() - cli.Wall()) / std::max(asked, 1) * 1e6,
              (second.Cpu() - cli.Cpu()) / std::max(asked, 1) * 1e6);
  std::printf("cli/copy ratio: %.2f\n", cli.Wall() / plain.Wall());
  std::printf("cli --second-opinion/copy ratio: %.2f\n", second.Wall() / plain.Wall());
  std::printf("window/copy ratio: %.2f\n", copy.Wall() / plain.Wall());
  return 0;
}
