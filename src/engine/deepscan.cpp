// The deep scan answers what a walk of small overlapping chunks answers,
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
#include "deepscan.h"

#include <hs/hs.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "hex.h"

namespace orvik {

namespace {

constexpr std::int64_t kChunk = 256;
constexpr std::int64_t kNotFound = std::numeric_limits<std::int64_t>::max();

bool IsHexText(std::string_view text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// First occurrence of each pattern, as a digit position; kNotFound until seen.
using FirstHits = std::vector<std::int64_t>;

// Consumes the file's bytes in order, block by block, and records in `hits`
// the first occurrence of each pattern that it can see.
class Searcher {
 public:
  virtual ~Searcher() = default;
  // False when the search itself failed; the hits are then incomplete.
  virtual bool Feed(const unsigned char* data, std::size_t n) = 0;
  virtual bool Finish() { return true; }
};

// Hex text of each block plus the tail of the one before, searched with
// find for the patterns not yet seen. Slow, but needs nothing from the CPU.
class PlainSearcher : public Searcher {
 public:
  PlainSearcher(const std::vector<std::string>& patterns, std::size_t longest, FirstHits& hits)
      : patterns_(patterns), keep_(longest - 1), hits_(hits) {}

  bool Feed(const unsigned char* data, std::size_t n) override {
    AppendHex(text_, data, n);
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
      if (hits_[i] != kNotFound) continue;
      const std::size_t at = text_.find(patterns_[i]);
      if (at != std::string::npos) hits_[i] = base_ + static_cast<std::int64_t>(at);
    }
    // An occurrence not yet whole ends in the last longest - 1 digits.
    if (text_.size() > keep_) {
      const std::size_t drop = text_.size() - keep_;
      text_.erase(0, drop);
      base_ += static_cast<std::int64_t>(drop);
    }
    return true;
  }

 private:
  const std::vector<std::string>& patterns_;
  const std::size_t keep_;
  FirstHits& hits_;
  std::string text_;
  std::int64_t base_ = 0;  // digit position of text_[0]
};

// A compiled Hyperscan database for one pattern list: expression 2i finds
// pattern i at even digit positions, 2i + 1 at odd ones. Each scan clones the
// prototype scratch space, so scans never share one, not even a scan started
// from an observer call in the middle of another.
class Program {
 public:
  static std::shared_ptr<const Program> Compile(const std::vector<std::string>& patterns);
  ~Program() {
    hs_free_scratch(prototype_);
    hs_free_database(db_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  hs_database_t* db() const { return db_; }
  hs_scratch_t* prototype() const { return prototype_; }
  // Bytes that expression `id` spans.
  std::int64_t Span(unsigned id) const { return span_[id]; }

 private:
  Program(hs_database_t* db, hs_scratch_t* prototype, std::vector<std::int64_t> span)
      : db_(db), prototype_(prototype), span_(std::move(span)) {}
  hs_database_t* db_;
  hs_scratch_t* prototype_;
  std::vector<std::int64_t> span_;
};

std::string ByteEscape(int value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {'\\', 'x', kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

int DigitValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// The byte expression for `digits` starting at a high (odd = false) or a low
// (odd = true) nibble.
std::string ByteExpression(std::string_view digits, bool odd) {
  std::string out;
  if (odd) {  // any byte whose low nibble is the first digit
    const int low = DigitValue(digits.front());
    out += '[';
    for (int high = 0; high < 16; ++high) out += ByteEscape(high << 4 | low);
    out += ']';
    digits.remove_prefix(1);
  }
  for (; digits.size() >= 2; digits.remove_prefix(2))
    out += ByteEscape(DigitValue(digits[0]) << 4 | DigitValue(digits[1]));
  if (!digits.empty()) {  // any byte whose high nibble is the last digit
    const int high = DigitValue(digits.front()) << 4;
    out += '[' + ByteEscape(high) + '-' + ByteEscape(high | 15) + ']';
  }
  return out;
}

std::shared_ptr<const Program> Program::Compile(const std::vector<std::string>& patterns) {
  std::vector<std::string> expressions;
  std::vector<unsigned> flags, ids;
  std::vector<std::int64_t> span;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const std::string& p = patterns[i];
    const auto m = static_cast<std::int64_t>(p.size());
    for (int odd = 0; odd < 2; ++odd) {
      const auto id = static_cast<unsigned>(2 * i + static_cast<std::size_t>(odd));
      span.push_back(odd ? m / 2 + 1 : (m + 1) / 2);
      // A pattern that is not hex text never occurs in hex text.
      if (!IsHexText(p)) continue;
      expressions.push_back(ByteExpression(p, odd != 0));
      flags.push_back(HS_FLAG_SINGLEMATCH);
      ids.push_back(id);
    }
  }
  std::vector<const char*> text;
  for (const auto& e : expressions) text.push_back(e.c_str());
  hs_database_t* db = nullptr;
  hs_compile_error_t* error = nullptr;
  if (text.empty() ||
      hs_compile_multi(text.data(), flags.data(), ids.data(), static_cast<unsigned>(text.size()),
                       HS_MODE_STREAM, nullptr, &db, &error) != HS_SUCCESS) {
    if (error) hs_free_compile_error(error);
    return nullptr;
  }
  hs_scratch_t* prototype = nullptr;
  if (hs_alloc_scratch(db, &prototype) != HS_SUCCESS) {
    hs_free_database(db);
    return nullptr;
  }
  return std::shared_ptr<const Program>(new Program(db, prototype, std::move(span)));
}

// Compiled once per distinct list: the confirmed rows hand over the same ten
// lists for every file. Entries in use outlive a flush of the cache.
std::shared_ptr<const Program> ProgramFor(const std::vector<std::string>& patterns) {
  static std::mutex mutex;
  static std::map<std::vector<std::string>, std::shared_ptr<const Program>> cache;
  constexpr std::size_t kMaxLists = 64;
  std::lock_guard lock(mutex);
  if (auto it = cache.find(patterns); it != cache.end()) return it->second;
  auto program = Program::Compile(patterns);
  if (!program) return nullptr;
  if (cache.size() >= kMaxLists) cache.clear();
  cache.emplace(patterns, program);
  return program;
}

// Streams the blocks through the compiled database; the stream carries
// occurrences across block edges.
class CompiledSearcher : public Searcher {
 public:
  static std::unique_ptr<CompiledSearcher> Open(const std::vector<std::string>& patterns,
                                                FirstHits& hits) {
    static const bool usable = hs_valid_platform() == HS_SUCCESS;
    if (!usable) return nullptr;
    auto program = ProgramFor(patterns);
    if (!program) return nullptr;
    hs_scratch_t* scratch = nullptr;
    if (hs_clone_scratch(program->prototype(), &scratch) != HS_SUCCESS) return nullptr;
    hs_stream_t* stream = nullptr;
    if (hs_open_stream(program->db(), 0, &stream) != HS_SUCCESS) {
      hs_free_scratch(scratch);
      return nullptr;
    }
    return std::unique_ptr<CompiledSearcher>(
        new CompiledSearcher(std::move(program), scratch, stream, hits));
  }

  ~CompiledSearcher() override {
    if (stream_) hs_close_stream(stream_, nullptr, nullptr, nullptr);
    hs_free_scratch(scratch_);
  }

  bool Feed(const unsigned char* data, std::size_t n) override {
    // Hyperscan takes an unsigned length; blocks stay far below that.
    return hs_scan_stream(stream_, reinterpret_cast<const char*>(data), static_cast<unsigned>(n), 0,
                          scratch_, &CompiledSearcher::OnMatch, this) == HS_SUCCESS;
  }

  bool Finish() override {
    hs_stream_t* stream = std::exchange(stream_, nullptr);
    return hs_close_stream(stream, scratch_, &CompiledSearcher::OnMatch, this) == HS_SUCCESS;
  }

 private:
  CompiledSearcher(std::shared_ptr<const Program> program, hs_scratch_t* scratch,
                   hs_stream_t* stream, FirstHits& hits)
      : program_(std::move(program)), scratch_(scratch), stream_(stream), hits_(hits) {}

  // `to` is the stream offset just past the match; the expressions have a
  // fixed length, so the start follows from it.
  static int OnMatch(unsigned id, unsigned long long /*from*/, unsigned long long to,
                     unsigned /*flags*/, void* context) {
    auto* self = static_cast<CompiledSearcher*>(context);
    const std::int64_t start = static_cast<std::int64_t>(to) - self->program_->Span(id);
    const std::int64_t digit = 2 * start + (id & 1);
    std::int64_t& first = self->hits_[id / 2];
    first = std::min(first, digit);
    return 0;
  }

  std::shared_ptr<const Program> program_;
  hs_scratch_t* scratch_;
  hs_stream_t* stream_;
  FirstHits& hits_;
};

struct Verdict {
  std::int32_t index = -1;
  std::int64_t chunk = 0;  // the walk's deciding chunk
};

Verdict Decide(const FirstHits& hits, const std::vector<std::string>& patterns, std::int64_t step) {
  Verdict best;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (hits[i] == kNotFound) continue;
    const std::int64_t end = hits[i] + static_cast<std::int64_t>(patterns[i].size());
    const std::int64_t over = end - 2 * kChunk;
    const std::int64_t chunk = over <= 0 ? 0 : (over + 2 * step - 1) / (2 * step);
    if (best.index < 0 || chunk < best.chunk) best = {static_cast<std::int32_t>(i), chunk};
  }
  return best;
}

// Reads until `n` bytes are in or the data ends; a failed read ends the data
// like the end of the file.
std::size_t ReadBlock(InputFile& file, std::int64_t offset, unsigned char* buf, std::size_t n,
                      bool& at_end) {
  std::size_t got = 0;
  while (got < n) {
    const std::int64_t r = file.ReadAt(offset + static_cast<std::int64_t>(got), buf + got, n - got);
    if (r <= 0) {
      at_end = true;
      break;
    }
    got += static_cast<std::size_t>(r);
  }
  return got;
}

// The window gets its turn after every block, so a block should not take
// much longer than this to read and search. On a slow disk (a damaged drive,
// a USB stick) a block that took longer makes the next ones proportionally
// smaller, down to kMinBlock; quick blocks let them grow back to the full
// size. Blocks never change the answer.
constexpr std::chrono::steady_clock::duration kBlockTime = std::chrono::milliseconds(10);
constexpr std::size_t kMinBlock = 16 << 10;

std::size_t NextBlock(std::size_t current, std::size_t full,
                      std::chrono::steady_clock::duration took) {
  const std::size_t floor = std::min(kMinBlock, full);
  if (took > kBlockTime) {
    const double scaled = static_cast<double>(current) * kBlockTime.count() / took.count();
    return std::max(floor, static_cast<std::size_t>(scaled));
  }
  if (took < kBlockTime / 4) return std::min(full, 2 * current);
  return current;
}

// Reads the data from its start into a searcher until the data ends or
// nothing later can change the answer.
struct Pass {
  InputFile& file;
  const std::vector<std::string>& patterns;
  std::int64_t step;
  std::int64_t size;
  ScanObserver* observer;
  std::unique_ptr<unsigned char[]> buf;  // filled by reads only, so never cleared
  std::size_t block;
  std::int64_t shown = 0;  // progress never goes back, not even on a second pass

  // False when the searcher failed.
  bool Run(Searcher& searcher, const FirstHits& hits) {
    std::int64_t offset = 0;
    std::size_t want = block;  // the next read's size, at most the buffer's
    for (;;) {
      bool at_end = false;
      const auto start = std::chrono::steady_clock::now();
      const std::size_t got = ReadBlock(file, offset, buf.get(), want, at_end);
      if (got > 0 && !searcher.Feed(buf.get(), got)) return false;
      want = NextBlock(want, block, std::chrono::steady_clock::now() - start);
      offset += static_cast<std::int64_t>(got);
      if (observer) {
        shown = std::max(shown, std::min(offset, size));
        observer->ScanProgress(shown);
        observer->ScanIdle();
      }
      if (at_end) break;
      const Verdict v = Decide(hits, patterns, step);
      if (v.index >= 0 && offset >= v.chunk * step + kChunk) break;
    }
    return searcher.Finish();
  }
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

std::int32_t ScanFile(InputFile& file, const std::vector<std::string>& patterns,
                      ScanObserver* observer) {
  return ScanFile(file, patterns, observer, ScanOptions{});
}

std::int32_t ScanFile(InputFile& file, const std::vector<std::string>& patterns,
                      ScanObserver* observer, const ScanOptions& options) {
  if (patterns.empty()) return -1;
  std::size_t longest = 0;
  bool any_possible = false;
  for (const auto& p : patterns) {
    if (p.empty()) return -1;
    longest = std::max(longest, p.size());
    any_possible = any_possible || IsHexText(p);
  }
  if (longest > 254) return -1;
  const auto step = static_cast<std::int64_t>(255 - longest);

  // An unknown size shows as an empty range; the data is read to its end anyway.
  const std::int64_t size = std::max<std::int64_t>(file.Size(), 0);
  if (observer) observer->ScanStarted(size);
  FinishGuard finish(observer);
  if (!any_possible) return -1;

  // A small file needs no full-size block; one byte more shows its end.
  // The floor keeps reads sensible when the size was unknown or understated.
  std::size_t block = std::clamp<std::size_t>(options.block_size, 1, std::size_t{1} << 30);
  block = std::min(block, std::max(static_cast<std::size_t>(size) + 1, std::size_t{64} << 10));
  Pass pass{file, patterns, step,
            size, observer, std::make_unique_for_overwrite<unsigned char[]>(block),
            block};

  FirstHits hits(patterns.size(), kNotFound);
  if (!options.portable) {
    auto compiled = CompiledSearcher::Open(patterns, hits);
    if (compiled && pass.Run(*compiled, hits)) return Decide(hits, patterns, step).index;
    hits.assign(patterns.size(), kNotFound);  // start over with the plain search
  }
  PlainSearcher plain(patterns, longest, hits);
  pass.Run(plain, hits);
  return Decide(hits, patterns, step).index;
}

}  // namespace orvik
