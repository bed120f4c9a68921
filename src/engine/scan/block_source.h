// Reading for the deep scan: a stretch of the file in blocks, in order,
// sized so that the window gets its turn often also on a slow disk.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "input_file.h"
#include "scan.h"

namespace orvik::scan {

// The window gets its turn after every block, so a block should not take
// much longer than this to read and search.
constexpr std::chrono::steady_clock::duration kBlockTime = std::chrono::milliseconds(10);

// A stretch of the file, [start, end), in blocks and in order. The first is
// read on the calling thread; after it a reader thread may fill one buffer
// while the caller searches another.
//
// A file on a slow device (a hard disk, a USB stick, a network share) is
// read ahead: once four reads in a row have come slower than 500 MiB/s, a
// reader thread reads the next blocks while the calling thread searches, so
// that the search hides behind the reading. Once something has been found,
// the reader starts no read past the data that settles it. A block from the
// page cache is a copy in memory, which the calling thread makes as fast as
// a second one would on a busy machine, and small blocks would cost more to
// hand over than they take to read: those the calling thread reads itself.
// Blocks come in file order whichever thread read them, so the answer never
// depends on timing. (A read-only mapping of the file would save the copy,
// but a file that shrinks under the mapping kills the process with SIGBUS,
// and it would bypass the file services that tests inject faults through.)
class BlockSource {
 public:
  struct Block {
    const unsigned char* data;
    std::size_t size;
    bool last;    // no block follows: the stretch or the data ended
    bool at_end;  // the data ended before the stretch did
  };

  BlockSource(InputFile& file, std::int64_t start, std::int64_t end, std::size_t block,
              ScanOptions::ReadAhead mode)
      : file_(file), block_(block), want_(block), offset_(start), end_(end), mode_(mode) {}
  ~BlockSource();
  BlockSource(const BlockSource&) = delete;
  BlockSource& operator=(const BlockSource&) = delete;

  // The next block; the one returned before is no longer needed.
  Block Next();

  // Data from byte `end` on cannot change the answer: the reader need not
  // start a read there.
  void NotNeededFrom(std::int64_t end);

  // Whether reads come as from a slow device: a reader thread reads ahead,
  // or they would have it read ahead.
  bool Slow() const { return reader_.joinable() || slow_ >= kSlowReads; }
  // Whether the last read on this thread came fast.
  bool LastReadFast() const { return !reader_.joinable() && slow_ == 0; }

 private:
  // Enough buffers that the reader rarely waits for the search or the
  // window, few enough to stay small: kSlots blocks of at most 1 MiB.
  static constexpr std::size_t kSlots = 4;

  struct Slot {
    std::unique_ptr<unsigned char[]> buf;  // filled by reads only, so never cleared
    std::size_t size = 0;
    bool last = false;
    bool at_end = false;
    bool full = false;
  };

  // A read slower than this, per MiB, waited for a device rather than
  // copied from the page cache (below 500 MiB/s: a hard disk, a USB stick,
  // a network share). Four in a row, since a busy machine holds up a copy
  // as long whenever it takes the processor away in the middle: on a
  // two-core machine running eight threads, two such reads in a row came
  // several times in every GiB read from the page cache.
  static constexpr std::chrono::steady_clock::duration kSlowPerMiB = std::chrono::milliseconds(2);
  static constexpr int kSlowReads = 4;
  static constexpr std::size_t kMinReadAheadBlock = std::size_t{64} << 10;

  bool WantReader() const;
  void Fill(Slot& s);
  void ReadAhead();

  InputFile& file_;
  const std::size_t block_;
  std::size_t want_;     // the next read's size: the reader's alone once it runs
  std::int64_t offset_;  // where the next read starts: likewise
  const std::int64_t end_;
  Slot slot_[kSlots];
  std::size_t next_ = 0;  // the slot the caller gets next
  bool handed_ = false;   // the caller holds the slot before it
  bool caller_waits_ = false;
  bool reader_waits_ = false;
  const ScanOptions::ReadAhead mode_;
  int slow_ = 0;       // slow reads in a row on the calling thread
  bool sync_ = false;  // no thread could be started
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::int64_t not_needed_from_ = std::numeric_limits<std::int64_t>::max();
  std::thread reader_;
};

}  // namespace orvik::scan
