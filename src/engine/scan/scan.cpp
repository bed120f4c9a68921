// The deep scan's entry: a list prepared once as a ScanRule, and the walk
// that finds which of its patterns a file holds first, in parts on two
// threads where that pays.
#include "scan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "block_source.h"
#include "byte_pattern.h"
#include "hits.h"
#include "portable_searcher.h"
#ifdef ORVIK_HAVE_HYPERSCAN
#include "hyperscan_searcher.h"
#endif

namespace orvik {

using scan::BlockSource;
using scan::Hits;
using scan::kChunk;
using scan::kNotFound;
using scan::Searcher;

// How the scan answers what a walk of small overlapping chunks answers,
// without walking chunks.
//
// The walk that defines the result reads 256-byte chunks, chunk k starting at
// byte k·(255 - L), turns each into hex text and tests the patterns in list
// order on it; the first chunk that holds any pattern decides, and within it
// the lowest index. It stops after the first chunk shorter than 256 bytes.
// Chunk k therefore covers the digits [2k·step, 2k·step + 512) of the file's
// hex text, step = 255 - L, cut at the end of the data.
//
// Here the file is read in large blocks and each pattern is searched once,
// over the byte stream, as two byte patterns: one for occurrences at even
// digit positions, one for odd positions, whose first digit is the low nibble
// of a byte (a class of 16 byte values) and, for an even number of digits,
// whose last digit is the high nibble of a byte (a range of 16). Only the
// first occurrence of each pattern matters: an occurrence of m digits at digit
// p lies whole in chunk k when 2k·step <= p and p + m <= 2k·step + 512, so the
// earliest chunk holding it is k = max(0, ceil((p + m - 512) / (2·step))),
// and k never decreases as p grows. Since m <= L, that chunk starts at or
// before p (the overlap of L + 1 bytes guarantees it), and it is never past
// the walk's last chunk, which reaches the end of the data. The answer is the
// pattern with the smallest (k, index).
//
// Once chunk k of the best candidate has been read whole (the data up to byte
// k·step + 256), nothing later can beat it: any occurrence in an earlier or
// the same chunk ends inside data already searched. The scan stops there.
//
// Worked example, L = 8 (step 247, chunk k covering digits [494k, 494k + 512)),
// list "415649" (AVI), "57415645" (WAVE). WAVE at byte 500 is digit 1000 and
// ends at digit 1008: chunk 1 ends at digit 1006, so chunk 2 is the earliest.
// AVI at byte 747 (digits 1494..1500) still fits chunk 2 and wins by its lower
// index; AVI at byte 748 ends at digit 1502, first held by chunk 3, and WAVE
// wins. The data up to byte 2·247 + 256 = 750 decides either way.
//
// What the walk is built from: the byte patterns (byte_pattern.h), the two
// searchers that find the first occurrences, Hyperscan where the build has
// it (hyperscan_searcher.h) and the portable one everywhere
// (portable_searcher.h), what they find and settle (hits.h), and the blocks
// they are fed, read here or ahead on a reader thread (block_source.h).
// Large files are searched in parts by two threads: see Walk below.

struct ScanRule::Prepared {
  explicit Prepared(const std::vector<std::string>& patterns) : portable(patterns) {}

  bool valid = false;     // a list ScanFile searches at all
  bool possible = false;  // some pattern is hex text, so it may occur
  std::int64_t step = 1;  // 255 - L
  std::vector<std::int64_t> length;
  scan::PortableProgram portable;

#ifdef ORVIK_HAVE_HYPERSCAN
  // Null when Hyperscan cannot run here or refused the list.
  const scan::HyperscanProgram* Hyperscan(const std::vector<std::string>& patterns) const {
    std::call_once(once_, [&] { hyperscan_ = scan::HyperscanProgram::Compile(patterns); });
    return hyperscan_.get();
  }

 private:
  mutable std::once_flag once_;
  mutable std::unique_ptr<const scan::HyperscanProgram> hyperscan_;
#endif
};

ScanRule::ScanRule(std::vector<std::string> patterns)
    : patterns_(std::move(patterns)), prepared_(std::make_unique<Prepared>(patterns_)) {
  Prepared& p = *prepared_;
  std::size_t longest = 0;
  bool any_empty = false;
  for (const auto& s : patterns_) {
    any_empty = any_empty || s.empty();
    longest = std::max(longest, s.size());
    p.possible = p.possible || scan::IsHexText(s);
    p.length.push_back(static_cast<std::int64_t>(s.size()));
  }
  p.valid = !patterns_.empty() && !any_empty && longest <= 254;
  p.possible = p.possible && p.valid;
  p.step = p.valid ? static_cast<std::int64_t>(255 - longest) : 1;
}

ScanRule::~ScanRule() = default;

namespace {

// A stretch of the file, [start, end), and the searcher that searches it.
struct RangeSearch {
  InputFile& file;
  std::int64_t start;
  std::int64_t end;  // kNotFound: to the end of the data
  std::size_t block;
  ScanOptions::ReadAhead read_ahead;
  Searcher& searcher;
  const Hits& hits;  // the searcher's
};

struct RangeEnd {
  enum class How { kDone, kSearchFailed, kNotWanted };
  How how;
  bool complete = false;  // every byte of the stretch was read
};

// Reads the stretch into its searcher until it ends, the data ends, or
// nothing later can change the answer. After every block,
// `after_block(bytes, source, open)` says whether the search is still
// wanted; `open`: the data goes on and nothing has been found in it yet.
template <typename AfterBlock>
RangeEnd SearchRange(const RangeSearch& range, AfterBlock after_block) {
  BlockSource source(range.file, range.start, range.end, range.block, range.read_ahead);
  RangeEnd result{RangeEnd::How::kDone};
  std::int64_t offset = range.start;
  for (;;) {
    const BlockSource::Block b = source.Next();
    if (b.size > 0 && !range.searcher.Feed(b.data, b.size)) return {RangeEnd::How::kSearchFailed};
    offset += static_cast<std::int64_t>(b.size);
    // Once this stretch has found something, it decides: nothing later matters.
    const bool open = !b.last && range.hits.settled_at() == kNotFound;
    if (!after_block(static_cast<std::int64_t>(b.size), std::as_const(source), open))
      return {RangeEnd::How::kNotWanted};
    if (b.last) {
      result.complete = !b.at_end;
      break;
    }
    if (offset >= range.hits.settled_at()) break;
    source.NotNeededFrom(range.hits.settled_at());
  }
  if (!range.searcher.Finish()) result.how = RangeEnd::How::kSearchFailed;
  return result;
}

// Files from this size on are split where the processor has a second core;
// below it a second thread costs more than it saves. (bench_scan, page-cached,
// one-pass time over split time: 0.8 at 2 MiB, 1.3 at 4 MiB, 1.4 at 8 MiB.)
constexpr std::int64_t kMinSplitSize = std::int64_t{4} << 20;
// Parts of a split file: small enough that neither thread waits long for
// the other's last one, large enough that starting one costs nothing.
constexpr std::int64_t kMinPartSize = std::int64_t{2} << 20;
constexpr std::int64_t kMaxPartSize = std::int64_t{32} << 20;
// However small the parts asked for, a file is split into at most so many.
constexpr std::int64_t kMaxParts = std::int64_t{1} << 16;

// The walk in parts, on the calling thread and, for a split file, on a
// helper thread at the same time.
//
// Reading is mostly the copy out of the page cache, and it costs more than
// the search. A file of kMinSplitSize or more, where the processor has a
// second core, is therefore cut into parts of whole chunks that the calling
// thread and the helper each read and search for themselves, so that both
// the copies and the searches run side by side; handing blocks from a
// reading thread to a searching one measured slower than no second thread at
// all, since the block then has to travel to the other core. The helper
// starts once a read has come fast, and takes no further parts once reads
// come as from a slow device, since a disk serves one reader in order best.
//
// Part i holds the chunks [i·n, (i + 1)·n) and is searched as the walk from
// its first chunk on, over the bytes from that chunk's start to its last
// chunk's end, so neighbouring parts overlap by L + 1 bytes as chunks do;
// the last part runs to the end of the data. Parts are handed out in order
// to whichever thread is free, so a thread that the machine holds up takes
// fewer. A part decides the walk when it finds something, or when its data
// ends early (a short or failed read, a file that shrank): the walk never
// gets past that point, so nothing found beyond it counts. Otherwise the
// walk goes on into the next part. The first deciding part gives the answer;
// parts after it are dropped, those before it awaited. So the answer never
// depends on which thread searched what, or when.
//
// Worked example with the list above and parts of 10 chunks (2470 bytes
// apart): part 0 covers the bytes [0, 2479), part 1 [2470, 4949). WAVE at
// byte 2472 is whole in chunk 9, part 0's last, and answers 1 even though
// part 1 sees AVI at byte 2500 in chunk 10; WAVE at byte 2477 runs past byte
// 2479, belongs to chunk 10 and loses to AVI there.
//
// Only the calling thread talks to the observer. Progress is the number of
// bytes searched by both threads, which only grows; it is capped at the size.
class Walk {
 public:
  Walk(InputFile& file, const ScanRule& rule, const ScanOptions& options, std::size_t block,
       std::int64_t size, ScanObserver* observer)
      : file_(file),
        rule_(rule),
        prepared_(rule.prepared()),
        options_(options),
        block_(block),
        size_(size),
        observer_(observer) {
    Layout();
  }
  ~Walk() {
    if (!helper_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    helper_.join();
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  std::int32_t Run() {
    if (options_.split == ScanOptions::Split::kAlways && parts_.size() > 1) StartHelper();
    do {
      while (const std::optional<std::size_t> i = Claim()) Finish(*i, Search(*i, true));
    } while (!AwaitHelper());
    return Answer();
  }

 private:
  struct Part {
    std::int64_t first_chunk;
    std::int64_t start;
    std::int64_t end;  // kNotFound: to the end of the data
  };
  struct Result {
    std::int32_t found = -1;
    bool complete = false;  // every byte of the part was read
  };
  enum class State { kOpen, kRunning, kDone, kDropped };

  void Layout() {
    const std::int64_t step = prepared_.step;
    const bool split = options_.split == ScanOptions::Split::kAlways ||
                       (options_.split == ScanOptions::Split::kWhenWorthIt &&
                        size_ >= kMinSplitSize && std::thread::hardware_concurrency() > 1);
    std::int64_t part = kNotFound;
    if (split) {
      part = options_.part_size > 0
                 ? static_cast<std::int64_t>(std::min<std::size_t>(options_.part_size, kNotFound))
                 : std::clamp(size_ / 16, kMinPartSize, kMaxPartSize);
      part = std::max(part, size_ / kMaxParts);
    }
    const std::int64_t chunks = std::max<std::int64_t>(1, part / step);  // per part
    const std::int64_t stride = chunks * step;
    // The last part takes the rest of the file, up to almost two parts: a
    // short last part would cost the helper's start for a few blocks.
    const std::int64_t count = split ? std::max<std::int64_t>(1, size_ / stride) : 1;
    for (std::int64_t i = 0; i < count; ++i) {
      const std::int64_t first = i * chunks;
      parts_.push_back({first, first * step,
                        i + 1 == count ? kNotFound : ((i + 1) * chunks - 1) * step + kChunk});
    }
    state_.assign(parts_.size(), State::kOpen);
    result_.resize(parts_.size());
    decisive_ = parts_.size() - 1;  // the last part always ends with the data
  }

  // The next part to search, or none.
  std::optional<std::size_t> Claim() {
    std::lock_guard lock(mutex_);
    if (orphan_) {
      state_[*orphan_] = State::kRunning;
      return std::exchange(orphan_, std::nullopt);
    }
    if (stop_ || next_ > decisive_) return std::nullopt;
    state_[next_] = State::kRunning;
    return next_++;
  }

  bool Wanted(std::size_t i) const {
    return i <= decisive_.load(std::memory_order_relaxed) && !stop_.load(std::memory_order_relaxed);
  }

  void Finish(std::size_t i, const std::optional<Result>& result) {
    std::lock_guard lock(mutex_);
    if (!result) {
      state_[i] = State::kDropped;
      return;
    }
    state_[i] = State::kDone;
    result_[i] = *result;
    if (result->found >= 0 || !result->complete) decisive_ = std::min(decisive_.load(), i);
    while (done_ < parts_.size() && state_[done_] == State::kDone) ++done_;
    if (caller_waits_) changed_.notify_all();
  }

  // Searches part i; none when it was dropped midway.
  std::optional<Result> Search(std::size_t i, bool on_caller) {
    const Part& part = parts_[i];
    const ScanOptions::ReadAhead read_ahead =
        on_caller ? options_.read_ahead : ScanOptions::ReadAhead::kNever;
    auto after_block = [&](std::int64_t bytes, const BlockSource& source, bool open) {
      progress_.fetch_add(bytes, std::memory_order_relaxed);
      if (on_caller) {
        Show();
        if (source.Slow()) {
          slow_ = true;  // the helper's reads would compete with these for the device
        } else if (open && source.LastReadFast() && parts_.size() > 1 &&
                   options_.split == ScanOptions::Split::kWhenWorthIt) {
          // Not once this part has found something: it decides, and the
          // helper would only read a later part for nothing.
          StartHelper();
        }
      } else if (source.Slow()) {
        slow_ = true;
      }
      return Wanted(i);
    };
    auto search_with = [&](Searcher& searcher, const Hits& hits) {
      return SearchRange({file_, part.start, part.end, block_, read_ahead, searcher, hits},
                         after_block);
    };
#ifdef ORVIK_HAVE_HYPERSCAN
    if (!options_.portable) {
      if (const scan::HyperscanProgram* program = prepared_.Hyperscan(rule_.patterns())) {
        Hits hits(prepared_.length, prepared_.step, part.first_chunk);
        if (auto searcher = scan::HyperscanSearcher::Open(*program, hits, part.start)) {
          const RangeEnd end = search_with(*searcher, hits);
          switch (end.how) {
            case RangeEnd::How::kDone:
              return Result{hits.Answer(), end.complete};
            case RangeEnd::How::kNotWanted:
              return std::nullopt;
            case RangeEnd::How::kSearchFailed:
              break;  // the portable search does the part again
          }
        }
      }
    }
#endif
    Hits hits(prepared_.length, prepared_.step, part.first_chunk);
    scan::PortableSearcher searcher(prepared_.portable, hits, part.start, options_.vectors);
    const RangeEnd end = search_with(searcher, hits);
    if (end.how == RangeEnd::How::kNotWanted) return std::nullopt;
    return Result{hits.Answer(), end.complete};
  }

  // Shows the progress and lets the front end handle input; calling thread only.
  void Show() {
    if (!observer_) return;
    const std::int64_t progress = progress_.load(std::memory_order_relaxed);
    shown_ = std::max(shown_, std::min(progress, size_));
    observer_->ScanProgress(shown_);
    observer_->HandleInput();
    // Both threads drop their parts at their next block.
    if (observer_->StopRequested()) stop_ = true;
  }

  void StartHelper() {
    if (helper_tried_) return;
    helper_tried_ = true;
    try {
      helper_ = std::thread([this] { Help(); });
    } catch (const std::system_error&) {
      // no thread to be had: the calling thread searches every part
    }
  }

  void Help() {
    const bool always = options_.split == ScanOptions::Split::kAlways;
    std::optional<std::size_t> i;
    try {
      // A slow device serves one reader best: the helper stops taking parts.
      while ((always || !slow_) && (i = Claim())) {
        Finish(*i, Search(*i, false));
        i.reset();
      }
    } catch (...) {
      if (i) {  // the calling thread searches it instead
        std::lock_guard lock(mutex_);
        state_[*i] = State::kOpen;
        orphan_ = i;
        changed_.notify_all();
      }
    }
  }

  // Waits, giving the front end its turn, until every part that may decide
  // has been searched: true. False when a part came back from a failed helper.
  bool AwaitHelper() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (orphan_) return false;
      if (done_ > decisive_ || stop_) break;
      caller_waits_ = true;
      changed_.wait_for(lock, scan::kBlockTime);
      caller_waits_ = false;
      lock.unlock();
      Show();
      lock.lock();
    }
    lock.unlock();
    // The helper's last bytes; and the front end gets its turn even when
    // the helper searched every part before this thread took one.
    if (helper_.joinable()) Show();
    return true;
  }

  std::int32_t Answer() const {
    std::lock_guard lock(mutex_);
    if (stop_) return -1;
    for (std::size_t i = 0; i <= decisive_; ++i)
      if (result_[i].found >= 0 || !result_[i].complete) return result_[i].found;
    return -1;
  }

  InputFile& file_;
  const ScanRule& rule_;
  const ScanRule::Prepared& prepared_;
  const ScanOptions& options_;
  const std::size_t block_;
  const std::int64_t size_;
  ScanObserver* const observer_;
  std::vector<Part> parts_;  // fixed once laid out

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<State> state_;
  std::vector<Result> result_;
  std::size_t next_ = 0;  // the first part not yet handed out
  std::size_t done_ = 0;  // the parts before it are all searched
  std::optional<std::size_t> orphan_;
  bool caller_waits_ = false;
  // Written under the mutex; read without it only to drop a part early.
  std::atomic<std::size_t> decisive_{0};  // the first part known to decide
  std::atomic<bool> stop_{false};

  std::atomic<std::int64_t> progress_{0};  // bytes searched
  std::atomic<bool> slow_{false};          // reads come as from a slow device
  std::int64_t shown_ = 0;                 // calling thread only
  bool helper_tried_ = false;              // likewise
  std::thread helper_;
};

class FinishGuard {
 public:
  explicit FinishGuard(ScanObserver* observer) : observer_(observer) {}
  ~FinishGuard() {
    if (observer_) observer_->ScanFinished();
  }
  FinishGuard(const FinishGuard&) = delete;
  FinishGuard& operator=(const FinishGuard&) = delete;

 private:
  ScanObserver* observer_;
};

}  // namespace

bool HyperscanBuilt() {
#ifdef ORVIK_HAVE_HYPERSCAN
  return true;
#else
  return false;
#endif
}

std::int32_t ScanFile(InputFile& file, const ScanRule& rule, ScanObserver* observer,
                      const ScanOptions& options) {
  const ScanRule::Prepared& p = rule.prepared();
  if (!p.valid) return -1;

  // An unknown size shows as an empty range; the data is read to its end anyway.
  const std::int64_t size = std::max<std::int64_t>(file.Size(), 0);
  if (observer) observer->ScanStarted(size);
  FinishGuard finish(observer);
  if (!p.possible) return -1;

  // A small file needs no full-size block; one byte more shows its end.
  // The floor keeps reads sensible when the size was unknown or understated.
  std::size_t block = std::clamp<std::size_t>(options.block_size, 1, std::size_t{1} << 30);
  block = std::min(block, std::max(static_cast<std::size_t>(size) + 1, std::size_t{64} << 10));

  Walk walk(file, rule, options, block, size, observer);
  return walk.Run();
}

}  // namespace orvik
