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
//
// Two searchers find the first occurrences. Hyperscan, where the build has
// it, streams the blocks through a database of both byte patterns of every
// pattern. The portable searcher needs nothing but the compiler. Each byte
// pattern gets one anchor: two adjacent bytes of it (exact values, or a
// nibble where the pattern starts or ends half-way into a byte), chosen
// greedily so that the list needs few anchors and none common in fragments
// (zeros and text above all). Row 36's sixteen byte patterns need seven:
// the five banners starting "Microsoft" share 4D 69 at even digits and
// 26 F7 at odd ones. A vector pass marks the positions where some anchor's two bytes
// stand (SSE2 on every x86-64, AVX2 where the processor has it, one byte at
// a time elsewhere); each mark is checked against the byte patterns anchored
// there, byte by byte. Occurrences that straddle two blocks are found in the
// kept last bytes of the one before plus the first bytes of the next. Every
// path checks every candidate in full, so all record the same first
// occurrences, whatever the processor.
//
// Reading is mostly the copy out of the page cache, and it costs more than
// the search. A file of 4 MiB or more is therefore cut into parts of whole
// chunks that the calling thread and a helper thread each read and search
// for themselves, so that both the copies and the searches run side by
// side; handing blocks from a reading thread to a searching one measured
// slower than no second thread at all, since the block then has to travel
// to the other core. Part i is searched as the walk from its first chunk on,
// over the bytes from that chunk's start to the end of its last chunk, so
// neighbouring parts overlap like chunks do. Parts are handed out in order
// to whichever thread is free, so a thread that the machine holds up takes
// fewer. A part decides the walk when it finds something, or when its data
// ends early (a short or failed read, a file that shrank): the walk never
// gets past that point, so nothing found beyond it counts. Otherwise the
// walk goes on into the next part. The first deciding part gives the answer;
// parts after it are dropped, those before it awaited. Worked example with
// the list above and parts of 10 chunks (2470 bytes apart): part 0 covers the
// bytes [0, 2479), part 1 [2470, 4949). WAVE at byte 2472 is whole in chunk 9,
// part 0's last, and answers 1 even though part 1 sees AVI at byte 2500 in
// chunk 10; WAVE at byte 2477 runs past byte 2479, belongs to chunk 10 and
// loses to AVI there.
//
// A file on a slow device is read ahead instead: once four reads in a row
// have come slower than 500 MiB/s, a reader thread reads the next blocks
// while the calling thread searches, and the helper takes no further parts,
// since a disk serves one reader in order best. Once something has been
// found, the reader starts no read past the data that settles it. Only the
// calling thread talks to the observer, and what each thread searches comes
// in file order, so the answer never depends on timing. (A read-only mapping
// of the file would save the copy, but a file that shrinks under the mapping
// kills the process with SIGBUS, and it would bypass the file services that
// tests inject faults through.)
#include "scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVIK_SSE2 1
#endif
// GCC and Clang (MinGW's GCC too) build an SSSE3 and an AVX2 pass beside the
// SSE2 one and take the widest the processor has. All mark the same positions.
#if defined(ORVIK_SSE2) && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ORVIK_WIDE_PASSES 1
#endif

#ifdef ORVIK_HAVE_HYPERSCAN
#include <hs/hs.h>
#endif

namespace orvik {

namespace {

constexpr std::int64_t kChunk = 256;
constexpr std::int64_t kNotFound = std::numeric_limits<std::int64_t>::max();

bool IsHexText(std::string_view text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

int DigitValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// One byte of a byte pattern: the data byte b matches when (b & mask) == value.
struct ByteTest {
  std::uint8_t mask;
  std::uint8_t value;
  bool operator==(const ByteTest&) const = default;
};

// The bytes of `digits` starting at a high (odd = false) or a low (odd =
// true) nibble: an odd start tests the low nibble of its first byte, an odd
// end the high nibble of its last.
std::vector<ByteTest> BytePattern(std::string_view digits, bool odd) {
  std::vector<ByteTest> out;
  if (odd) {
    out.push_back({0x0F, static_cast<std::uint8_t>(DigitValue(digits.front()))});
    digits.remove_prefix(1);
  }
  for (; digits.size() >= 2; digits.remove_prefix(2))
    out.push_back(
        {0xFF, static_cast<std::uint8_t>(DigitValue(digits[0]) << 4 | DigitValue(digits[1]))});
  if (!digits.empty()) out.push_back({0xF0, static_cast<std::uint8_t>(DigitValue(digits[0]) << 4)});
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The portable searcher's tables.

namespace {

class PortableProgram {
 public:
  struct Variant {
    std::uint32_t pattern;
    std::uint32_t odd;
    std::uint32_t span;  // bytes
    std::uint32_t at;    // its first ByteTest in tests_
  };
  struct Entry {
    std::uint32_t variant;
    std::uint32_t offset;  // of the anchor within the variant
  };
  // An anchor: a byte pattern's byte at some offset and the byte after it
  // (for a one-byte pattern, any byte after it).
  struct Anchor {
    ByteTest first, second;
    bool operator==(const Anchor&) const = default;
  };
  // More anchors than this cost the vector pass more than testing each
  // byte against the table.
  static constexpr std::size_t kMaxAnchors = 16;

  explicit PortableProgram(const std::vector<std::string>& patterns);

  std::span<const Entry> EntriesOf(std::uint8_t byte) const {
    return {entries_.data() + first_[byte], entries_.data() + first_[byte + 1u]};
  }
  bool IsAnchor(std::uint8_t byte) const { return first_[byte] != first_[byte + 1u]; }
  const Variant& variant(std::uint32_t i) const { return variants_[i]; }
  bool Matches(const Variant& v, const unsigned char* at) const {
    const ByteTest* t = tests_.data() + v.at;
    for (std::uint32_t j = 0; j < v.span; ++j)
      if ((at[j] & t[j].mask) != t[j].value) return false;
    return true;
  }
  std::size_t max_span() const { return max_span_; }
  const std::vector<Anchor>& anchors() const { return anchors_; }  // empty: use the table

  // The anchors as nibble tables, eight anchors a group, one bit each: a
  // position passes anchor a of a group when bit a is set in
  //   lo1[b & 15] & hi1[b >> 4] & lo2[c & 15] & hi2[c >> 4]
  // for its byte b and the byte c after it. Since every test is a test of
  // each nibble, that is exactly the anchor's test.
  struct NibbleTables {
    alignas(16) std::uint8_t lo1[16], hi1[16], lo2[16], hi2[16];
  };
  const std::vector<NibbleTables>& nibbles() const { return nibbles_; }  // empty with anchors_

 private:
  std::vector<Variant> variants_;
  std::vector<ByteTest> tests_;
  std::array<std::uint32_t, 257> first_{};  // entries of byte b: [first_[b], first_[b + 1])
  std::vector<Entry> entries_;
  std::vector<Anchor> anchors_;
  std::vector<NibbleTables> nibbles_;
  std::size_t max_span_ = 1;
};

// How often a data byte passes a test, in 256ths, guessed for what
// fragments hold: runs of zeros first, then text (blanks, lower-case
// letters) and 0xFF.
double Frequency(ByteTest t) {
  if (t.mask == 0) return 256;
  if (t.mask != 0xFF) return t.value == 0 ? 48 : 16;
  if (t.value == 0x00) return 32;
  if (t.value == 0x20 || t.value == 0xFF) return 8;
  if (t.value >= 'a' && t.value <= 'z') return 4;
  return 1;
}

PortableProgram::PortableProgram(const std::vector<std::string>& patterns) {
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (!IsHexText(patterns[i]) || patterns[i].empty()) continue;  // never occurs in hex text
    for (std::uint32_t odd = 0; odd < 2; ++odd) {
      const std::vector<ByteTest> bytes = BytePattern(patterns[i], odd != 0);
      variants_.push_back({static_cast<std::uint32_t>(i), odd,
                           static_cast<std::uint32_t>(bytes.size()),
                           static_cast<std::uint32_t>(tests_.size())});
      tests_.insert(tests_.end(), bytes.begin(), bytes.end());
      max_span_ = std::max(max_span_, bytes.size());
    }
  }

  // The anchor of a variant at offset j, and the same packed into a number.
  auto anchor_at = [&](const Variant& v, std::uint32_t j) {
    return Anchor{tests_[v.at + j], j + 1 < v.span ? tests_[v.at + j + 1] : ByteTest{0, 0}};
  };
  auto pack = [](Anchor a) {
    return std::uint32_t{a.first.mask} << 24 | std::uint32_t{a.first.value} << 16 |
           std::uint32_t{a.second.mask} << 8 | a.second.value;
  };
  auto unpack = [](std::uint32_t k) {
    auto byte = [k](int shift) { return static_cast<std::uint8_t>(k >> shift); };
    return Anchor{{byte(24), byte(16)}, {byte(8), byte(0)}};
  };
  // Anchors, greedily: the one shared by the most byte patterns not yet
  // anchored, rare ones first, until every one has an anchor. Each anchor
  // costs the vector pass as much as false alarms at a rate of 1/256.
  constexpr double kAnchorCost = 1;
  std::vector<std::uint32_t> offset(variants_.size());
  std::vector<bool> done(variants_.size());
  std::vector<std::uint32_t> keys, mine;
  for (std::size_t left = variants_.size(); left > 0;) {
    keys.clear();  // each uncovered variant's anchors, each once
    for (std::size_t v = 0; v < variants_.size(); ++v) {
      if (done[v]) continue;
      mine.clear();
      for (std::uint32_t j = 0; j < variants_[v].span; ++j)
        mine.push_back(pack(anchor_at(variants_[v], j)));
      std::sort(mine.begin(), mine.end());
      keys.insert(keys.end(), mine.begin(), std::unique(mine.begin(), mine.end()));
    }
    std::sort(keys.begin(), keys.end());
    Anchor best{};
    double best_score = -1;
    for (std::size_t i = 0, j = 0; i < keys.size(); i = j) {
      while (j < keys.size() && keys[j] == keys[i]) ++j;
      const Anchor a = unpack(keys[i]);
      // Adjacent bytes go together in real data far more than by chance
      // (letters in words, zeros in runs): the pair is guessed at 1/16 of
      // the product, not 1/256.
      const double score = static_cast<double>(j - i) /
                           (Frequency(a.first) * Frequency(a.second) / 16 + kAnchorCost);
      if (score > best_score) best_score = score, best = a;
    }
    anchors_.push_back(best);
    for (std::size_t v = 0; v < variants_.size(); ++v) {
      if (done[v]) continue;
      for (std::uint32_t j = 0; j < variants_[v].span; ++j) {
        if (anchor_at(variants_[v], j) == best) {
          offset[v] = j;
          done[v] = true;
          --left;
          break;
        }
      }
    }
  }

  // Each byte value lists the byte patterns whose anchor's first byte it passes.
  std::array<std::vector<Entry>, 256> by_byte;
  for (std::size_t v = 0; v < variants_.size(); ++v) {
    const ByteTest t = tests_[variants_[v].at + offset[v]];
    for (unsigned b = 0; b < 256; ++b)
      if ((b & t.mask) == t.value) by_byte[b].push_back({static_cast<std::uint32_t>(v), offset[v]});
  }
  for (unsigned b = 0; b < 256; ++b) {
    first_[b] = static_cast<std::uint32_t>(entries_.size());
    entries_.insert(entries_.end(), by_byte[b].begin(), by_byte[b].end());
  }
  first_[256] = static_cast<std::uint32_t>(entries_.size());
#ifndef ORVIK_SSE2
  anchors_.clear();
#endif
  if (anchors_.size() > kMaxAnchors) anchors_.clear();

  auto bits = [](ByteTest t, std::uint8_t* lo, std::uint8_t* hi, std::uint8_t bit) {
    for (unsigned nibble = 0; nibble < 16; ++nibble) {
      if ((nibble & t.mask & 15u) == (t.value & 15u)) lo[nibble] |= bit;
      if ((nibble & t.mask >> 4) == (t.value >> 4)) hi[nibble] |= bit;
    }
  };
  for (std::size_t a = 0; a < anchors_.size(); ++a) {
    if (a % 8 == 0) nibbles_.emplace_back();
    NibbleTables& t = nibbles_.back();
    const auto bit = static_cast<std::uint8_t>(1u << (a % 8));
    bits(anchors_[a].first, t.lo1, t.hi1, bit);
    bits(anchors_[a].second, t.lo2, t.hi2, bit);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Hyperscan's database for a list, compiled on the first scan that wants it.

#ifdef ORVIK_HAVE_HYPERSCAN
namespace {

std::string ByteEscape(int value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {'\\', 'x', kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

// Expression 2i finds pattern i at even digit positions, 2i + 1 at odd ones.
// Each scan clones the prototype scratch space, so scans never share one,
// not even a scan started from an observer call in the middle of another.
class HyperscanProgram {
 public:
  static std::unique_ptr<const HyperscanProgram> Compile(const std::vector<std::string>& patterns);
  ~HyperscanProgram() {
    hs_free_scratch(prototype_);
    hs_free_database(db_);
  }
  HyperscanProgram(const HyperscanProgram&) = delete;
  HyperscanProgram& operator=(const HyperscanProgram&) = delete;

  hs_database_t* db() const { return db_; }
  hs_scratch_t* prototype() const { return prototype_; }
  std::int64_t Span(unsigned id) const { return span_[id]; }  // bytes that expression `id` spans

 private:
  HyperscanProgram(hs_database_t* db, hs_scratch_t* prototype, std::vector<std::int64_t> span)
      : db_(db), prototype_(prototype), span_(std::move(span)) {}
  hs_database_t* db_;
  hs_scratch_t* prototype_;
  std::vector<std::int64_t> span_;
};

std::string Expression(const std::vector<ByteTest>& bytes) {
  std::string out;
  for (const ByteTest& t : bytes) {
    if (t.mask == 0xFF) {
      out += ByteEscape(t.value);
    } else if (t.mask == 0xF0) {  // any byte whose high nibble is the digit
      out += '[' + ByteEscape(t.value) + '-' + ByteEscape(t.value | 15) + ']';
    } else {  // any byte whose low nibble is the digit
      out += '[';
      for (int high = 0; high < 16; ++high) out += ByteEscape(high << 4 | t.value);
      out += ']';
    }
  }
  return out;
}

std::unique_ptr<const HyperscanProgram> HyperscanProgram::Compile(
    const std::vector<std::string>& patterns) {
  static const bool usable = hs_valid_platform() == HS_SUCCESS;
  if (!usable) return nullptr;
  std::vector<std::string> expressions;
  std::vector<unsigned> flags, ids;
  std::vector<std::int64_t> span;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const std::string& p = patterns[i];
    for (int odd = 0; odd < 2; ++odd) {
      const auto id = static_cast<unsigned>(2 * i + static_cast<std::size_t>(odd));
      const auto m = static_cast<std::int64_t>(p.size());
      span.push_back(odd ? m / 2 + 1 : (m + 1) / 2);
      if (p.empty() || !IsHexText(p)) continue;  // never occurs in hex text
      expressions.push_back(Expression(BytePattern(p, odd != 0)));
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
  return std::unique_ptr<const HyperscanProgram>(
      new HyperscanProgram(db, prototype, std::move(span)));
}

}  // namespace
#endif

// ---------------------------------------------------------------------------
// The rule.

struct ScanRule::Prepared {
  explicit Prepared(const std::vector<std::string>& patterns) : portable(patterns) {}

  bool valid = false;     // a list ScanFile searches at all
  bool possible = false;  // some pattern is hex text, so it may occur
  std::int64_t step = 1;  // 255 - L
  std::vector<std::int64_t> length;
  PortableProgram portable;

#ifdef ORVIK_HAVE_HYPERSCAN
  // Null when Hyperscan cannot run here or refused the list.
  const HyperscanProgram* Hyperscan(const std::vector<std::string>& patterns) const {
    std::call_once(once_, [&] { hyperscan_ = HyperscanProgram::Compile(patterns); });
    return hyperscan_.get();
  }

 private:
  mutable std::once_flag once_;
  mutable std::unique_ptr<const HyperscanProgram> hyperscan_;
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
    p.possible = p.possible || IsHexText(s);
    p.length.push_back(static_cast<std::int64_t>(s.size()));
  }
  p.valid = !patterns_.empty() && !any_empty && longest <= 254;
  p.possible = p.possible && p.valid;
  p.step = p.valid ? static_cast<std::int64_t>(255 - longest) : 1;
}

ScanRule::~ScanRule() = default;

namespace {

// ---------------------------------------------------------------------------
// What the searchers found, and what it settles.

class Hits {
 public:
  // Digits are counted from the start of the file. A part of the walk that
  // begins at chunk `first_chunk` decides only chunks from there on.
  Hits(const ScanRule::Prepared& rule, std::int64_t first_chunk)
      : length_(rule.length),
        step_(rule.step),
        first_chunk_(first_chunk),
        first_(rule.length.size(), kNotFound) {}

  std::int64_t First(std::size_t i) const { return first_[i]; }

  // An occurrence of pattern i at digit `digit`; only the first counts.
  void Record(std::size_t i, std::int64_t digit) {
    if (digit >= first_[i]) return;
    first_[i] = digit;
    settled_at_ = std::min(settled_at_, ChunkOf(i) * step_ + kChunk);
  }

  // Once the data up to this byte has been searched, nothing later can
  // change the answer; kNotFound while nothing has been found.
  std::int64_t settled_at() const { return settled_at_; }

  // The pattern with the smallest (chunk, index), or -1.
  std::int32_t Answer() const {
    std::int32_t best = -1;
    std::int64_t best_chunk = 0;
    for (std::size_t i = 0; i < first_.size(); ++i) {
      if (first_[i] == kNotFound) continue;
      const std::int64_t chunk = ChunkOf(i);
      if (best < 0 || chunk < best_chunk) best = static_cast<std::int32_t>(i), best_chunk = chunk;
    }
    return best;
  }

 private:
  // The earliest chunk of the part that holds the first occurrence of
  // pattern i whole. An occurrence that lies at or after the part's first
  // chunk's start and whole in an earlier chunk lies whole in that first one
  // too, since chunks only grow later.
  std::int64_t ChunkOf(std::size_t i) const {
    const std::int64_t over = first_[i] + length_[i] - 2 * kChunk;
    return std::max(first_chunk_, over <= 0 ? 0 : (over + 2 * step_ - 1) / (2 * step_));
  }

  const std::vector<std::int64_t>& length_;
  std::int64_t step_;
  std::int64_t first_chunk_;
  std::vector<std::int64_t> first_;  // digit position of each pattern's first occurrence
  std::int64_t settled_at_ = kNotFound;
};

// Consumes the file's bytes in order, block by block, and records in `hits`
// the first occurrence of each pattern that it can see.
class Searcher {
 public:
  virtual ~Searcher() = default;
  // False when the search itself failed; the hits are then incomplete.
  virtual bool Feed(const unsigned char* data, std::size_t n) = 0;
  virtual bool Finish() { return true; }
};

// The vector passes that mark anchors, narrowest first.
enum class Pass { kNone, kSse2, kSsse3, kAvx2 };

// The widest pass this processor runs.
Pass WidestPass() {
#if defined(ORVIK_WIDE_PASSES)
  static const Pass widest = __builtin_cpu_supports("avx2")    ? Pass::kAvx2
                             : __builtin_cpu_supports("ssse3") ? Pass::kSsse3
                                                               : Pass::kSse2;
  return widest;
#elif defined(ORVIK_SSE2)
  return Pass::kSse2;
#else
  return Pass::kNone;
#endif
}

Pass PassFor(ScanOptions::Vectors asked) {
  Pass pass = Pass::kAvx2;
  switch (asked) {
    case ScanOptions::Vectors::kBest:
      break;
    case ScanOptions::Vectors::kSsse3:
      pass = Pass::kSsse3;
      break;
    case ScanOptions::Vectors::kSse2:
      pass = Pass::kSse2;
      break;
    case ScanOptions::Vectors::kNone:
      pass = Pass::kNone;
      break;
  }
  return std::min(pass, WidestPass());
}

class PortableSearcher : public Searcher {
 public:
  // `base`: the file offset of the first byte fed.
  PortableSearcher(const PortableProgram& program, Hits& hits, std::int64_t base,
                   ScanOptions::Vectors vectors)
      : program_(program), hits_(hits), base_(base), pass_(PassFor(vectors)) {}

  bool Feed(const unsigned char* data, std::size_t n) override {
    const std::size_t keep = program_.max_span() - 1;  // an unfinished occurrence is this short
    if (!tail_.empty()) {
      // Occurrences that start in the kept bytes and end in this block.
      std::copy(tail_.begin(), tail_.end(), joint_.begin());
      std::size_t len = tail_.size();
      const std::size_t head = std::min(n, keep);
      std::copy(data, data + head, joint_.begin() + static_cast<std::ptrdiff_t>(len));
      len += head;
      const std::int64_t base = base_ - static_cast<std::int64_t>(tail_.size());
      for (std::size_t pos = 0; pos < len; ++pos)
        if (program_.IsAnchor(joint_[pos])) Try(joint_.data(), len, pos, tail_.size(), base);
    }
    Interior(data, n);
    // Keep the last `keep` bytes of everything fed so far.
    if (n >= keep) {
      tail_.assign(data + n - keep, data + n);
    } else {
      tail_.insert(tail_.end(), data, data + n);
      if (tail_.size() > keep)
        tail_.erase(tail_.begin(), tail_.end() - static_cast<std::ptrdiff_t>(keep));
    }
    joint_.resize(2 * keep);
    base_ += static_cast<std::int64_t>(n);
    return true;
  }

 private:
  // The byte at `pos` passed an anchor: checks the byte patterns anchored on
  // it that start before `starts_end` and end within `len`.
  void Try(const unsigned char* buf, std::size_t len, std::size_t pos, std::size_t starts_end,
           std::int64_t base) {
    for (const PortableProgram::Entry& e : program_.EntriesOf(buf[pos])) {
      if (pos < e.offset) continue;
      const std::size_t start = pos - e.offset;
      const PortableProgram::Variant& v = program_.variant(e.variant);
      if (start >= starts_end || v.span > len - start) continue;
      const std::int64_t digit = 2 * (base + static_cast<std::int64_t>(start)) + v.odd;
      if (digit < hits_.First(v.pattern) && program_.Matches(v, buf + start))
        hits_.Record(v.pattern, digit);
    }
  }

  // Bytes of the block from which no occurrence can matter any more.
  std::size_t StopAt(std::size_t n) const {
    const std::int64_t settled = hits_.settled_at();
    if (settled == kNotFound) return n;
    const std::int64_t stop = settled - base_ + static_cast<std::int64_t>(program_.max_span());
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(stop, 0, static_cast<std::int64_t>(n)));
  }

  // Occurrences that lie whole in the block: a vector pass marks the
  // positions where some anchor stands, the bytes it leaves are tested one
  // at a time.
  void Interior(const unsigned char* data, std::size_t n) {
    std::size_t stop = StopAt(n);
    std::size_t pos = 0;
    if (!program_.anchors().empty()) {
      switch (pass_) {
#ifdef ORVIK_WIDE_PASSES
        case Pass::kAvx2:
          pos = program_.nibbles().size() == 1 ? PassAvx2<1>(data, n, stop)
                                               : PassAvx2<2>(data, n, stop);
          break;
        case Pass::kSsse3:
          pos = program_.nibbles().size() == 1 ? PassSsse3<1>(data, n, stop)
                                               : PassSsse3<2>(data, n, stop);
          break;
#endif
#ifdef ORVIK_SSE2
        case Pass::kSse2:
          pos = PassSse2(data, n, stop);
          break;
#endif
        default:
          break;
      }
    }
    for (; pos < stop; ++pos) {
      if (!program_.IsAnchor(data[pos])) continue;
      Try(data, n, pos, n, base_);
      stop = StopAt(n);
    }
  }

  // Tries each position pos + i whose bit i is set in `marks`.
  void TryMarked(const unsigned char* data, std::size_t n, std::size_t pos, std::uint64_t marks,
                 std::size_t& stop) {
    for (; marks != 0; marks &= marks - 1)
      Try(data, n, pos + static_cast<std::size_t>(__builtin_ctzll(marks)), n, base_);
    if (hits_.settled_at() != kNotFound) stop = StopAt(n);
  }

#ifdef ORVIK_SSE2
  // Both bytes of every anchor compared sixteen positions at a time; SSE2
  // has no byte shuffle for the tables. Returns where it stopped; the last
  // position of a block has no byte after it here.
  std::size_t PassSse2(const unsigned char* data, std::size_t n, std::size_t& stop) {
    const std::vector<PortableProgram::Anchor>& anchors = program_.anchors();
    // Anchors of two whole bytes need no masking; they come first.
    constexpr std::size_t kMax = PortableProgram::kMaxAnchors;
    __m128i m1[kMax], v1[kMax], m2[kMax], v2[kMax];
    std::size_t exact = 0, count = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (const PortableProgram::Anchor& a : anchors) {
        if ((a.first.mask == 0xFF && a.second.mask == 0xFF) != (pass == 0)) continue;
        m1[count] = _mm_set1_epi8(static_cast<char>(a.first.mask));
        v1[count] = _mm_set1_epi8(static_cast<char>(a.first.value));
        m2[count] = _mm_set1_epi8(static_cast<char>(a.second.mask));
        v2[count] = _mm_set1_epi8(static_cast<char>(a.second.value));
        ++count;
      }
      if (pass == 0) exact = count;
    }
    std::size_t pos = 0;
    for (; pos + 16 <= std::min(stop, n - 1); pos += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos + 1));
      __m128i any = _mm_setzero_si128();
      for (std::size_t a = 0; a < exact; ++a)
        any = _mm_or_si128(any, _mm_and_si128(_mm_cmpeq_epi8(x, v1[a]), _mm_cmpeq_epi8(y, v2[a])));
      for (std::size_t a = exact; a < count; ++a)
        any = _mm_or_si128(any, _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(x, m1[a]), v1[a]),
                                              _mm_cmpeq_epi8(_mm_and_si128(y, m2[a]), v2[a])));
      if (const auto marks = static_cast<unsigned>(_mm_movemask_epi8(any)))
        TryMarked(data, n, pos, marks, stop);
    }
    return pos;
  }
#endif

#ifdef ORVIK_WIDE_PASSES
  // The nibble tables looked up with byte shuffles: four lookups and three
  // ANDs test every anchor of a group at 16 (SSSE3) or 32 (AVX2) positions,
  // however many anchors the group holds. Both return where they stopped.
  template <int kGroups>
  __attribute__((target("ssse3"))) std::size_t PassSsse3(const unsigned char* data,
                                                         std::size_t n, std::size_t& stop) {
    __m128i t[4 * kGroups];
    for (int g = 0; g < kGroups; ++g) {
      const PortableProgram::NibbleTables& tables = program_.nibbles()[static_cast<std::size_t>(g)];
      t[4 * g + 0] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.lo1));
      t[4 * g + 1] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.hi1));
      t[4 * g + 2] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.lo2));
      t[4 * g + 3] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.hi2));
    }
    const __m128i low = _mm_set1_epi8(0x0F), zero = _mm_setzero_si128();
    auto marks = [&](const unsigned char* at) __attribute__((target("ssse3"))) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
      const __m128i xl = _mm_and_si128(x, low), xh = _mm_and_si128(_mm_srli_epi16(x, 4), low);
      const __m128i yl = _mm_and_si128(y, low), yh = _mm_and_si128(_mm_srli_epi16(y, 4), low);
      __m128i any = zero;
      for (int g = 0; g < kGroups; ++g)
        any = _mm_or_si128(
            any, _mm_and_si128(_mm_and_si128(_mm_shuffle_epi8(t[4 * g], xl),
                                             _mm_shuffle_epi8(t[4 * g + 1], xh)),
                               _mm_and_si128(_mm_shuffle_epi8(t[4 * g + 2], yl),
                                             _mm_shuffle_epi8(t[4 * g + 3], yh))));
      return ~static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero))) & 0xFFFFu;
    };
    std::size_t pos = 0;
    for (; pos + 32 <= std::min(stop, n - 1); pos += 32) {
      const std::uint64_t found = marks(data + pos) | marks(data + pos + 16) << 16;
      if (found != 0) TryMarked(data, n, pos, found, stop);
    }
    return pos;
  }

  template <int kGroups>
  __attribute__((target("avx2"))) std::size_t PassAvx2(const unsigned char* data, std::size_t n,
                                                       std::size_t& stop) {
    __m256i t[4 * kGroups];
    for (int g = 0; g < kGroups; ++g) {
      const PortableProgram::NibbleTables& tables = program_.nibbles()[static_cast<std::size_t>(g)];
      const std::uint8_t* table[4] = {tables.lo1, tables.hi1, tables.lo2, tables.hi2};
      for (int k = 0; k < 4; ++k)
        t[4 * g + k] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(table[k])));
    }
    const __m256i low = _mm256_set1_epi8(0x0F), zero = _mm256_setzero_si256();
    auto marks = [&](const unsigned char* at) __attribute__((target("avx2"))) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
      const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
      const __m256i xl = _mm256_and_si256(x, low);
      const __m256i xh = _mm256_and_si256(_mm256_srli_epi16(x, 4), low);
      const __m256i yl = _mm256_and_si256(y, low);
      const __m256i yh = _mm256_and_si256(_mm256_srli_epi16(y, 4), low);
      __m256i any = zero;
      for (int g = 0; g < kGroups; ++g)
        any = _mm256_or_si256(
            any, _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(t[4 * g], xl),
                                                   _mm256_shuffle_epi8(t[4 * g + 1], xh)),
                                  _mm256_and_si256(_mm256_shuffle_epi8(t[4 * g + 2], yl),
                                                   _mm256_shuffle_epi8(t[4 * g + 3], yh))));
      return std::uint64_t{
          ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(any, zero)))};
    };
    std::size_t pos = 0;
    for (; pos + 64 <= std::min(stop, n - 1); pos += 64) {
      const std::uint64_t found = marks(data + pos) | marks(data + pos + 32) << 32;
      if (found != 0) TryMarked(data, n, pos, found, stop);
    }
    return pos;
  }
#endif

  const PortableProgram& program_;
  Hits& hits_;
  std::int64_t base_;                 // file offset of the next block
  const Pass pass_;
  std::vector<unsigned char> tail_;   // the last bytes fed, up to max_span - 1
  std::vector<unsigned char> joint_;  // tail_ and the head of the next block
};

#ifdef ORVIK_HAVE_HYPERSCAN
// Streams the blocks through the compiled database; the stream carries
// occurrences across block edges.
class HyperscanSearcher : public Searcher {
 public:
  // `base`: the file offset of the first byte fed.
  static std::unique_ptr<HyperscanSearcher> Open(const HyperscanProgram& program, Hits& hits,
                                                 std::int64_t base) {
    hs_scratch_t* scratch = nullptr;
    if (hs_clone_scratch(program.prototype(), &scratch) != HS_SUCCESS) return nullptr;
    hs_stream_t* stream = nullptr;
    if (hs_open_stream(program.db(), 0, &stream) != HS_SUCCESS) {
      hs_free_scratch(scratch);
      return nullptr;
    }
    return std::unique_ptr<HyperscanSearcher>(
        new HyperscanSearcher(program, scratch, stream, hits, base));
  }

  ~HyperscanSearcher() override {
    if (stream_) hs_close_stream(stream_, nullptr, nullptr, nullptr);
    hs_free_scratch(scratch_);
  }

  bool Feed(const unsigned char* data, std::size_t n) override {
    // Hyperscan takes an unsigned length; blocks stay far below that.
    return hs_scan_stream(stream_, reinterpret_cast<const char*>(data), static_cast<unsigned>(n), 0,
                          scratch_, &HyperscanSearcher::OnMatch, this) == HS_SUCCESS;
  }

  bool Finish() override {
    hs_stream_t* stream = std::exchange(stream_, nullptr);
    return hs_close_stream(stream, scratch_, &HyperscanSearcher::OnMatch, this) == HS_SUCCESS;
  }

 private:
  HyperscanSearcher(const HyperscanProgram& program, hs_scratch_t* scratch, hs_stream_t* stream,
                    Hits& hits, std::int64_t base)
      : program_(program), scratch_(scratch), stream_(stream), hits_(hits), base_(base) {}

  // `to` is the stream offset just past the match; the expressions have a
  // fixed length, so the start follows from it.
  static int OnMatch(unsigned id, unsigned long long /*from*/, unsigned long long to,
                     unsigned /*flags*/, void* context) {
    auto* self = static_cast<HyperscanSearcher*>(context);
    const std::int64_t start =
        self->base_ + static_cast<std::int64_t>(to) - self->program_.Span(id);
    self->hits_.Record(id / 2, 2 * start + (id & 1));
    return 0;
  }

  const HyperscanProgram& program_;
  hs_scratch_t* scratch_;
  hs_stream_t* stream_;
  Hits& hits_;
  std::int64_t base_;
};
#endif

// ---------------------------------------------------------------------------
// Reading.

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

// A stretch of the file, [start, end), in blocks and in order. The first is
// read on the calling thread; after it a reader thread may fill one buffer
// while the caller searches another.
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
  ~BlockSource() {
    if (!reader_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    reader_.join();
  }
  BlockSource(const BlockSource&) = delete;
  BlockSource& operator=(const BlockSource&) = delete;

  // The next block; the one returned before is no longer needed.
  Block Next() {
    if (!slot_[0].buf) {  // the first block
      slot_[0].buf = std::make_unique_for_overwrite<unsigned char[]>(block_);
      Fill(slot_[0]);
      return {slot_[0].buf.get(), slot_[0].size, slot_[0].last, slot_[0].at_end};
    }
    if (!reader_.joinable() && !sync_ && WantReader()) {
      for (std::size_t i = 1; i < kSlots; ++i)
        slot_[i].buf = std::make_unique_for_overwrite<unsigned char[]>(block_);
      try {
        reader_ = std::thread([this] { ReadAhead(); });
        next_ = 1;
      } catch (const std::system_error&) {
        sync_ = true;  // no thread to be had: read here
      }
    }
    if (!reader_.joinable()) {
      Fill(slot_[0]);
      return {slot_[0].buf.get(), slot_[0].size, slot_[0].last, slot_[0].at_end};
    }
    std::unique_lock lock(mutex_);
    if (handed_) {
      slot_[(next_ + kSlots - 1) % kSlots].full = false;  // the caller is done with it
      if (reader_waits_) changed_.notify_all();
    }
    caller_waits_ = true;
    changed_.wait(lock, [&] { return slot_[next_].full; });
    caller_waits_ = false;
    Slot& s = slot_[next_];
    handed_ = true;
    next_ = (next_ + 1) % kSlots;
    return {s.buf.get(), s.size, s.last, s.at_end};
  }

  // Data from byte `end` on cannot change the answer: the reader need not
  // start a read there.
  void NotNeededFrom(std::int64_t end) {
    std::lock_guard lock(mutex_);
    not_needed_from_ = end;
  }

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

  bool WantReader() const {
    switch (mode_) {
      case ScanOptions::ReadAhead::kAlways:
        return true;
      case ScanOptions::ReadAhead::kNever:
        return false;
      case ScanOptions::ReadAhead::kWhenSlow:
        break;
    }
    return block_ >= kMinReadAheadBlock && slow_ >= kSlowReads;
  }

  // Reads the next block into `s`, on whichever thread reads.
  void Fill(Slot& s) {
    const auto start = std::chrono::steady_clock::now();
    s.at_end = false;
    const auto asked =
        static_cast<std::size_t>(std::min(static_cast<std::int64_t>(want_), end_ - offset_));
    s.size = ReadBlock(file_, offset_, s.buf.get(), asked, s.at_end);
    const auto took = std::chrono::steady_clock::now() - start;
    offset_ += static_cast<std::int64_t>(s.size);
    s.last = s.at_end || offset_ >= end_;
    if (asked < want_) return;  // the stretch's last block says nothing of the device
    want_ = NextBlock(want_, block_, took);
    const bool slow = s.size == asked && took * static_cast<std::int64_t>(std::size_t{1} << 20) >
                                             kSlowPerMiB * static_cast<std::int64_t>(asked);
    slow_ = slow ? slow_ + 1 : 0;
  }

  void ReadAhead() {
    for (std::size_t i = 1;; i = (i + 1) % kSlots) {
      std::unique_lock lock(mutex_);
      reader_waits_ = true;
      changed_.wait(lock, [&] { return stop_ || (!slot_[i].full && offset_ < not_needed_from_); });
      reader_waits_ = false;
      if (stop_) return;
      lock.unlock();
      Fill(slot_[i]);
      lock.lock();
      slot_[i].full = true;
      if (caller_waits_) changed_.notify_all();
      if (slot_[i].last) return;
    }
  }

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
  std::int64_t not_needed_from_ = kNotFound;
  std::thread reader_;
};

enum class PassEnd { kDone, kSearchFailed, kNotWanted };

// Reads the stretch [start, end) into a searcher until it ends, the data
// ends, or nothing later can change the answer. After every block,
// `after_block(bytes, source, open)` says whether the pass is still wanted;
// `open`: the data goes on and nothing has been found in it yet.
// `complete`: every byte of the stretch was read.
template <typename AfterBlock>
PassEnd Pass(InputFile& file, std::int64_t start, std::int64_t end, std::size_t block,
             ScanOptions::ReadAhead read_ahead, Searcher& searcher, const Hits& hits,
             bool& complete, AfterBlock after_block) {
  BlockSource source(file, start, end, block, read_ahead);
  std::int64_t offset = start;
  for (;;) {
    const BlockSource::Block b = source.Next();
    if (b.size > 0 && !searcher.Feed(b.data, b.size)) return PassEnd::kSearchFailed;
    offset += static_cast<std::int64_t>(b.size);
    // Once this stretch has found something, it decides: nothing later matters.
    const bool open = !b.last && hits.settled_at() == kNotFound;
    if (!after_block(static_cast<std::int64_t>(b.size), std::as_const(source), open))
      return PassEnd::kNotWanted;
    if (b.last) {
      complete = !b.at_end;
      break;
    }
    if (offset >= hits.settled_at()) break;
    source.NotNeededFrom(hits.settled_at());
  }
  return searcher.Finish() ? PassEnd::kDone : PassEnd::kSearchFailed;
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

// The walk, searched in parts, on the calling thread and, for a split file,
// on a helper thread at the same time. Part i holds the chunks
// [i·n, (i + 1)·n) and is searched over the bytes from its first chunk's
// start to its last chunk's end, so neighbouring parts overlap by L + 1
// bytes as chunks do; the last part runs to the end of the data. Each part
// is searched as the walk from its first chunk on, and decides the walk when
// it found something, or when its data ended early (a short or failed read
// ends the walk there, so what later parts found was never reached); else
// the walk goes on into the next part. The answer is that of the first
// deciding part: parts are handed out in order, parts after a deciding one
// are dropped, and those before it are awaited. So the answer never depends
// on which thread searched what, or when.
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
    Result result;
#ifdef ORVIK_HAVE_HYPERSCAN
    if (!options_.portable) {
      if (const HyperscanProgram* program = prepared_.Hyperscan(rule_.patterns())) {
        Hits hits(prepared_, part.first_chunk);
        if (auto searcher = HyperscanSearcher::Open(*program, hits, part.start)) {
          switch (Pass(file_, part.start, part.end, block_, read_ahead, *searcher, hits,
                       result.complete, after_block)) {
            case PassEnd::kDone:
              result.found = hits.Answer();
              return result;
            case PassEnd::kNotWanted:
              return std::nullopt;
            case PassEnd::kSearchFailed:
              break;  // the portable search does the part again
          }
        }
      }
    }
#endif
    Hits hits(prepared_, part.first_chunk);
    PortableSearcher searcher(prepared_.portable, hits, part.start, options_.vectors);
    if (Pass(file_, part.start, part.end, block_, read_ahead, searcher, hits, result.complete,
             after_block) == PassEnd::kNotWanted)
      return std::nullopt;
    result.found = hits.Answer();
    return result;
  }

  // Shows the progress and lets the front end handle input; calling thread only.
  void Show() {
    if (!observer_) return;
    const std::int64_t progress = progress_.load(std::memory_order_relaxed);
    shown_ = std::max(shown_, std::min(progress, size_));
    observer_->ScanProgress(shown_);
    observer_->HandleInput();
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
      if (done_ > decisive_) break;
      caller_waits_ = true;
      changed_.wait_for(lock, kBlockTime);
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
