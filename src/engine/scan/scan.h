// Whole-file confirmation: which pattern of a list a file holds first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input_file.h"

namespace orvik {

// What a scan tells the window while it reads. Always called on the thread
// that called ScanFile.
class ScanObserver {
 public:
  virtual ~ScanObserver() = default;
  virtual void ScanStarted(std::int64_t size) = 0;       // before the first read
  virtual void ScanProgress(std::int64_t position) = 0;  // bytes searched, rising, never past size
  virtual void ScanFinished() = 0;                       // on every way out
  virtual void HandleInput() = 0;                        // let the front end handle input
  // Asked after each HandleInput: true ends the scan within a block, and
  // ScanFile then returns -1, which the caller does not take as an answer.
  virtual bool StopRequested() { return false; }
};

// A pattern list prepared for searching, built once and then only read: any
// number of scans, also nested ones and ones on other threads, may use one
// rule at the same time. The confirmed rows keep one each for the whole run.
class ScanRule {
 public:
  explicit ScanRule(std::vector<std::string> patterns);
  ~ScanRule();
  ScanRule(const ScanRule&) = delete;
  ScanRule& operator=(const ScanRule&) = delete;

  const std::vector<std::string>& patterns() const { return patterns_; }

  struct Prepared;  // the searchers' tables; defined in scan.cpp
  const Prepared& prepared() const { return *prepared_; }

 private:
  std::vector<std::string> patterns_;
  std::unique_ptr<Prepared> prepared_;
};

// How ScanFile reads and searches. The result never depends on it; tests
// shrink the blocks to reach their edges cheaply and check both searchers.
struct ScanOptions {
  // Bytes per read; 0 counts as 1. Reads that take long make later blocks
  // smaller, so the observer hears from the scan often also on a slow disk.
  std::size_t block_size = std::size_t{1} << 20;
  // The portable searcher instead of Hyperscan. Without Hyperscan in the
  // build the portable one does all scans.
  bool portable = false;
  // Whether a second thread reads the next blocks while this one searches.
  // By default it does once reads of large blocks have been slow, as from a
  // hard disk, a USB stick or a network share (block_source.h says why).
  // Tests force it on to reach the hand-over's edges with tiny blocks.
  enum class ReadAhead { kWhenSlow, kAlways, kNever };
  ReadAhead read_ahead = ReadAhead::kWhenSlow;
  // Whether a second thread searches parts of the file while this one
  // searches others. By default it does for files of 4 MiB and more where
  // the processor has a second core, once a read has come fast (the walk in
  // scan.cpp says why and how). Tests force it on with small parts to reach
  // the parts' edges.
  enum class Split { kWhenWorthIt, kAlways, kNever };
  Split split = Split::kWhenWorthIt;
  // Bytes from one part's start to the next one's, rounded down to whole
  // chunks (one at least); 0: chosen from the file's size.
  std::size_t part_size = 0;
  // The widest vector pass the portable searcher marks candidate positions
  // with: the widest this processor has (AVX2, SSSE3, SSE2), at most SSSE3
  // or SSE2, or none (one byte at a time). Tests reach each pass with it.
  enum class Vectors { kBest, kSsse3, kSse2, kNone };
  Vectors vectors = Vectors::kBest;
};

// Whether this build searches with Hyperscan where options.portable is off.
bool HyperscanBuilt();

// The index of the pattern that the chunked walk finds first, or -1.
//
// The walk: chunks of 256 bytes, each starting 255 - L bytes after the one
// before (L = longest pattern in hex digits); a pattern occurs in a chunk when
// its digits are a substring of the chunk's hex text at any digit position;
// the first chunk holding any pattern decides, the lowest index within it.
// The walk ends after the first chunk shorter than 256 bytes; a failed read
// counts as the end of the data. Positions are 64-bit, so a file of any size
// is searched to its end.
// Patterns are upper-case hex texts. An empty list, an empty pattern or
// L > 254 gives -1 without reading and without telling the observer.
//
// A large file is searched in parts by two threads at once, or, on a slow
// device, read ahead on a second thread while the calling thread searches.
// Only the calling thread calls the observer, and the result never depends
// on which thread searched what. `file` is then read from two threads at once.
std::int32_t ScanFile(InputFile& file, const ScanRule& rule, ScanObserver* observer = nullptr,
                      const ScanOptions& options = {});

}  // namespace orvik
