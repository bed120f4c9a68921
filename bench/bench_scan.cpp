// How fast the deep scan reads a large file, against plain read() of the
// same file in the same process, for each searcher.
//
//   bench_scan [path]   (default: a temporary file in /tmp)
//
// Writes 1 GiB of random bytes that hold none of the compound-document
// banners (checked with the portable searcher) and reads it once into the
// page cache. Page-cached: alternates plain 1 MiB read() passes with ScanFile
// passes over the banner list, one per searcher and way of reading (split
// into parts for two threads as the run does, or in one pass), and reports
// the medians.
// Cold: the same, with the file evicted from the page cache
// (posix_fadvise(POSIX_FADV_DONTNEED)) before every timed pass, so each pass
// reads from the disk; each scan pass is compared with a plain read right
// before or after it. The literal chunked walk is timed on a 16 MiB file of
// its own so the speed-up over it shows. The verdicts are the "ratio" lines:
// scan throughput over read throughput, measured in this run. Last, files of
// 1 to 32 MiB are scanned split and in one pass, to show the size from
// which splitting pays on this machine.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scan.h"
#include "files.h"
#include "bench_support.h"
#include "reference_walk.h"
#include "signatures.h"

namespace {

using orvik::test::Clock;
using orvik::test::Fail;
using orvik::test::Median;
using orvik::test::SplitMix;

constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kFileSize = 1024 * kMiB;
constexpr std::int64_t kWalkSize = 16 * kMiB;
constexpr int kRuns = 5;
constexpr int kColdRuns = 6;  // even: as many rounds read first as scan first
constexpr int kSplitRuns = 41;

void WriteRandom(const std::string& path, std::int64_t size, std::uint64_t seed) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) Fail("open " + path);
  std::vector<std::uint64_t> block(kMiB / 8);
  for (std::int64_t done = 0; done < size; done += kMiB) {
    for (auto& word : block) word = SplitMix(seed);
    if (::write(fd, block.data(), kMiB) != kMiB) Fail("write " + path);
  }
  // On disk before timing starts, so no write-back competes with the passes,
  // and clean, so that eviction drops every page.
  if (::fsync(fd) != 0) Fail("fsync " + path);
  ::close(fd);
}

// Drops the file's pages from the page cache: the next pass reads the disk.
void Evict(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) Fail("open " + path);
  if (::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) Fail("posix_fadvise " + path);
  ::close(fd);
}

// Seconds for one plain pass of read() in 1 MiB blocks, announced as
// sequential as cat announces it (and as the engine opens fragments).
double PlainRead(const std::string& path, std::int64_t size = kFileSize) {
  std::vector<char> buf(kMiB);
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) Fail("open " + path);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::int64_t total = 0;
  for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) total += n;
  ::close(fd);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (total != size) Fail("short read of " + path);
  return seconds;
}

template <typename Scan>
double Timed(const std::string& path, std::int32_t& result, Scan scan) {
  const auto start = Clock::now();
  auto file = orvik::DefaultFiles().OpenRead(path);
  if (!file) Fail("open " + path);
  result = scan(*file);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double MiBps(std::int64_t bytes, double seconds) {
  return static_cast<double>(bytes) / kMiB / seconds;
}

struct Searcher {
  const char* name;
  bool portable;
  orvik::ScanOptions::ReadAhead read_ahead;
  orvik::ScanOptions::Split split;
  std::vector<double> warm_s, cold_s;
  orvik::ScanOptions::Vectors vectors = orvik::ScanOptions::Vectors::kBest;
  std::vector<double> cold_ratio = {};  // each cold pass against the plain read beside it
};

}  // namespace

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : "/tmp/orvik-bench-XXXXXX";
  if (argc <= 1) {
    const int fd = ::mkstemp(path.data());
    if (fd < 0) Fail("mkstemp");
    ::close(fd);
  }
  const std::string small = path + ".walk";

  std::vector<std::string> banners;
  for (const auto& row : orvik::ConfirmedRows())
    if (row.number == 36) banners.assign(row.list.begin(), row.list.end());
  const orvik::ScanRule rule(banners);  // prepared once, as the run does

  std::vector<Searcher> searchers;
  // Each searcher as the run uses it (split into parts for two threads once
  // reads come fast, read ahead once they are slow), then each in one pass
  // on the calling thread (the portable one also with its SSE2 pass alone),
  // and the first also always and never reading
  // ahead in one pass, so what each thread gains or costs on this machine
  // shows in the same run.
  using RA = orvik::ScanOptions::ReadAhead;
  using Split = orvik::ScanOptions::Split;
  const bool hs = orvik::HyperscanBuilt();
  if (hs) searchers.push_back({"Hyperscan", false, RA::kWhenSlow, Split::kWhenWorthIt, {}, {}});
  searchers.push_back({"portable", true, RA::kWhenSlow, Split::kWhenWorthIt, {}, {}});
  if (hs) searchers.push_back({"Hyperscan, one pass", false, RA::kWhenSlow, Split::kNever, {}, {}});
  searchers.push_back({"portable, one pass", true, RA::kWhenSlow, Split::kNever, {}, {}});
  // The portable searcher's baseline pass, as on a processor without SSSE3.
  searchers.push_back({"portable, one pass, SSE2", true, RA::kWhenSlow, Split::kNever, {}, {},
                       orvik::ScanOptions::Vectors::kSse2});
  searchers.push_back({hs ? "Hyperscan, always ahead" : "portable, always ahead",
                       !hs,
                       RA::kAlways,
                       Split::kNever,
                       {},
                       {}});
  searchers.push_back({hs ? "Hyperscan, never ahead" : "portable, never ahead",
                       !hs,
                       RA::kNever,
                       Split::kNever,
                       {},
                       {}});
  auto scan_with = [&](const Searcher& s) {
    return [&](orvik::InputFile& f) {
      orvik::ScanOptions options{kMiB, s.portable};
      options.read_ahead = s.read_ahead;
      options.split = s.split;
      options.vectors = s.vectors;
      return orvik::ScanFile(f, rule, nullptr, options);
    };
  };

  std::printf("writing 1 GiB of random bytes to %s\n", path.c_str());
  std::int32_t found = 0;
  for (std::uint64_t seed = 1;; ++seed) {
    WriteRandom(path, kFileSize, seed);
    Timed(path, found, [&](orvik::InputFile& f) {
      return orvik::ScanFile(f, rule, nullptr, {kMiB, true});
    });
    if (found < 0) break;
    std::printf("seed %llu holds a banner by chance, trying the next\n",
                static_cast<unsigned long long>(seed));
  }

  WriteRandom(small, kWalkSize, 1);
  std::int32_t walk_found = 0, scan_small_found = 0;
  std::vector<double> walk_s, scan_small_s;
  for (int run = 0; run < 3; ++run) {  // also compiles the rule for Hyperscan before timing
    walk_s.push_back(Timed(small, walk_found, [&](orvik::InputFile& f) {
      return orvik::test::ReferenceWalk(f, banners);
    }));
    scan_small_s.push_back(Timed(small, scan_small_found, scan_with(searchers.front())));
  }
  const double walk = Median(walk_s), scan_small = Median(scan_small_s);
  ::unlink(small.c_str());
  if (walk_found != scan_small_found) {
    std::printf("walk and scan disagree on %s: %d vs %d\n", small.c_str(), walk_found,
                scan_small_found);
    return 1;
  }

  auto check = [&](const Searcher& s) {
    if (found == -1) return;
    std::printf("%s scan found %d in a file without banners\n", s.name, found);
    std::exit(1);
  };
  PlainRead(path);  // into the page cache
  std::vector<double> read_s;
  for (int run = 0; run < kRuns; ++run) {
    read_s.push_back(PlainRead(path));
    for (Searcher& s : searchers) {
      s.warm_s.push_back(Timed(path, found, scan_with(s)));
      check(s);
    }
  }
  // The virtual disks of our machines swing by 2x from one minute to the
  // next, and the host's own cache can make a read right after another one
  // faster. So each cold scan pass is paired with a plain read next to it,
  // the order alternating from round to round; the verdict compares the
  // medians of all passes, and the median of the pairs' own ratios shows
  // beside it.
  std::vector<double> cold_read_s;
  for (int run = 0; run < kColdRuns; ++run) {
    for (Searcher& s : searchers) {
      double read = 0, scan = 0;
      for (int step = 0; step < 2; ++step) {
        Evict(path);
        if ((step == 0) == (run % 2 == 0)) {
          read = PlainRead(path);
        } else {
          scan = Timed(path, found, scan_with(s));
          check(s);
        }
      }
      cold_read_s.push_back(read);
      s.cold_s.push_back(scan);
      s.cold_ratio.push_back(read / scan);
    }
  }
  ::unlink(path.c_str());

  const double read_rate = MiBps(kFileSize, Median(read_s));
  const double cold_read_rate = MiBps(kFileSize, Median(cold_read_s));
  std::printf("row 36's banners in 1 GiB of random bytes\n");
  std::printf("page-cached: plain read(), 1 MiB blocks   %8.0f MiB/s (median of %d)\n", read_rate,
              kRuns);
  for (const Searcher& s : searchers) {
    const double rate = MiBps(kFileSize, Median(s.warm_s));
    std::printf("page-cached: ScanFile %-25s %8.0f MiB/s, scan/read ratio %.2f\n", s.name, rate,
                rate / read_rate);
  }
  std::printf("cold:        plain read(), 1 MiB blocks   %8.0f MiB/s (median of %zu)\n",
              cold_read_rate, cold_read_s.size());
  for (const Searcher& s : searchers) {
    const double rate = MiBps(kFileSize, Median(s.cold_s));
    std::printf(
        "cold:        ScanFile %-25s %8.0f MiB/s, scan/read ratio %.2f (median of %d pairs %.2f)\n",
        s.name, rate, rate / cold_read_rate, kColdRuns, Median(s.cold_ratio));
  }
  std::printf(
      "chunked walk, 16 MiB: %.1f MiB/s (median of 3; ScanFile %s on it %.0f MiB/s, %.0fx)\n",
      MiBps(kWalkSize, walk), searchers.front().name, MiBps(kWalkSize, scan_small),
      walk / scan_small);

  // Where splitting starts to pay: page-cached files of a few MiB, each
  // scanned in one pass and split into parts (as the run splits files from
  // 8 MiB on), alternately, many times; above 1 the split was faster.
  std::printf("split against one pass, page-cached (one-pass time / split time, median of %d):\n",
              kSplitRuns);
  for (const std::int64_t mib : {1, 2, 4, 8, 16, 32}) {
    const std::string part_file = path + ".split";
    WriteRandom(part_file, mib * kMiB, 7);
    PlainRead(part_file, mib * kMiB);
    std::vector<Searcher> both = {searchers.front()};
    if (hs) both.push_back(searchers[1]);  // the portable one
    for (Searcher s : both) {
      std::vector<double> one_s, split_s;
      for (int run = 0; run < kSplitRuns; ++run) {
        s.split = Split::kNever;
        one_s.push_back(Timed(part_file, found, scan_with(s)));
        check(s);
        s.split = Split::kAlways;
        split_s.push_back(Timed(part_file, found, scan_with(s)));
        check(s);
      }
      std::printf("  %2lld MiB, %-10s %.2f\n", static_cast<long long>(mib),
                  s.portable ? "portable" : "Hyperscan", Median(one_s) / Median(split_s));
    }
    ::unlink(part_file.c_str());
  }
  return 0;
}
