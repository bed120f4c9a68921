// ScanFile against the literal chunked walk of the tests (reference_walk.h):
// the fast scan, in every reading size, read ahead on a second thread or
// not, split into parts that two threads search at once or not, and with
// both searchers (Hyperscan and the portable one, with each of its vector
// passes), must answer what the walk answers, also when the file fails to
// read from some byte on, or only over a bad spot after which reads succeed
// again (failing, or reading as the end of the file). Each input's list is prepared once as a rule and dropped
// after the input.
//
// Input layout (every input is valid):
//   byte 0        number of patterns, 1 + b % 8
//   per pattern   kind byte, length byte (1 + b % 254 digits), then
//                   kind even: the digits, two per byte (high nibble first);
//                   kind odd:  two bytes, a digit offset into the file's hex
//                              text where the pattern is taken from, so that
//                              patterns occur, at odd digits and chunk edges too
//   2 bytes       a byte offset from which reads fail (0xFFFF: never)
//   the rest      the file's content
// A short input simply ends the list; missing digits count as 0.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scan.h"
#include "hex.h"
#include "reference_walk.h"

namespace {

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int Word() {
    const int high = Byte();
    return high << 8 | Byte();
  }
  std::string Rest() {
    std::string rest(reinterpret_cast<const char*>(data_) + std::min(at_, size_),
                     size_ - std::min(at_, size_));
    at_ = size_;
    return rest;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct Plant {
  bool from_file;
  std::size_t length;
  std::string digits;      // literal
  std::size_t offset = 0;  // from the file's hex text
};

// Checks the promises to the observer: started once before anything else,
// progress within the size, finished exactly once.
class CheckingObserver : public orvik::ScanObserver {
 public:
  void ScanStarted(std::int64_t size) override {
    if (started_ || finished_) std::abort();
    started_ = true;
    size_ = size;
  }
  void ScanProgress(std::int64_t position) override {
    if (!started_ || finished_ || position < 0 || position > size_) std::abort();
  }
  void ScanFinished() override {
    if (!started_ || finished_) std::abort();
    finished_ = true;
  }
  void HandleInput() override {
    if (!started_ || finished_) std::abort();
  }
  bool balanced() const { return started_ == finished_; }

 private:
  bool started_ = false, finished_ = false;
  std::int64_t size_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  Reader in(data, size);
  std::vector<Plant> plants(1 + static_cast<std::size_t>(in.Byte() % 8));
  for (Plant& s : plants) {
    s.from_file = in.Byte() & 1;
    s.length = 1 + static_cast<std::size_t>(in.Byte() % 254);
    if (s.from_file) {
      s.offset = static_cast<std::size_t>(in.Word());
    } else {
      for (std::size_t i = 0; i < s.length; i += 2) {
        const int b = in.Byte();
        s.digits += kDigits[b >> 4];
        s.digits += kDigits[b & 15];
      }
      s.digits.resize(s.length);
    }
  }
  const int fail = in.Word();
  const std::int64_t fail_from = fail == 0xFFFF ? -1 : fail;
  const std::string content = in.Rest();

  const std::string hex =
      orvik::BufToHex(content.data(), static_cast<std::int64_t>(content.size()));
  std::vector<std::string> patterns;
  for (const Plant& s : plants) {
    if (!s.from_file) {
      patterns.push_back(s.digits);
    } else if (hex.empty()) {
      patterns.push_back(std::string(s.length, '0'));
    } else {
      const std::size_t at = s.offset % hex.size();
      patterns.push_back(hex.substr(at, std::min(s.length, hex.size() - at)));
    }
  }

  // Compiling a pattern list for Hyperscan costs far more than a scan, so
  // one list in four goes through Hyperscan too: the rest run many times
  // faster through the portable search alone, which shares everything after
  // the matching. The choice, the size of the parts of a split scan and
  // whether reads fail only over a bad spot follow from the list and the
  // content, so they replay.
  std::size_t list_hash = 0;
  for (const std::string& p : patterns) list_hash = list_hash * 31 + std::hash<std::string>{}(p);
  const std::size_t mix = list_hash ^ std::hash<std::string>{}(content);
  const bool hyperscan = orvik::HyperscanBuilt() && list_hash % 4 == 0;
  const std::size_t part_size = 1 + (mix >> 8) % 700;
  std::int64_t fail_to = orvik::test::MemoryFile::kNever, fail_result = -1;
  if (fail_from >= 0 && (mix >> 20) % 2 == 0) {
    fail_to = fail_from + 1 + static_cast<std::int64_t>((mix >> 21) % 600);
    fail_result = (mix >> 31) % 2 == 0 ? -1 : 0;
  }
  auto file_for = [&] {
    return orvik::test::MemoryFile(content, fail_from, fail_to, fail_result);
  };

  orvik::test::MemoryFile reference_file = file_for();
  const std::int32_t expected = orvik::test::ReferenceWalk(reference_file, patterns);

  auto check = [&](const char* how, std::int32_t got, const CheckingObserver& observer) {
    if (got == expected && observer.balanced()) return;
    std::fprintf(stderr,
                 "%s: ScanFile says %d, the walk %d (file %zu bytes, reads fail from %lld to "
                 "%lld with %lld, parts %zu bytes)\n",
                 how, got, expected, content.size(), static_cast<long long>(fail_from),
                 static_cast<long long>(fail_to), static_cast<long long>(fail_result), part_size);
    std::abort();
  };
  const orvik::ScanRule rule(patterns);
  if (hyperscan) {
    orvik::test::MemoryFile file = file_for();
    CheckingObserver observer;
    check("default", orvik::ScanFile(file, rule, &observer), observer);
  }
  for (bool portable : {false, true}) {
    if (!portable && !hyperscan) continue;
    for (std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{31}, std::size_t{255},
                              std::size_t{257}, std::size_t{4096}}) {
      // Small blocks are read ahead too, so the hand-over between the reader
      // thread and the search meets every edge. Not the tiniest: a thread's
      // hand-over per byte would slow the fuzzer down tenfold. Some are
      // split as well, so that part edges meet block edges anywhere.
      for (bool read_ahead : {false, true}) {
        if (read_ahead != (block == 31 || block == 257)) continue;
        for (bool split : {false, true}) {
          if (split && block != 3 && block != 257) continue;
          orvik::test::MemoryFile file = file_for();
          CheckingObserver observer;
          orvik::ScanOptions options;
          options.block_size = block;
          options.portable = portable;
          options.read_ahead = read_ahead ? orvik::ScanOptions::ReadAhead::kAlways
                                          : orvik::ScanOptions::ReadAhead::kNever;
          options.split =
              split ? orvik::ScanOptions::Split::kAlways : orvik::ScanOptions::Split::kNever;
          options.part_size = part_size;
          const std::string how = std::string(portable ? "portable" : "Hyperscan") +
                                  (read_ahead ? ", read ahead" : "") + (split ? ", split" : "");
          check(how.c_str(), orvik::ScanFile(file, rule, &observer, options), observer);
        }
      }
    }
  }
  // The portable searcher's narrower vector passes, which this processor
  // would not take by itself, on blocks long enough for them.
  using Vectors = orvik::ScanOptions::Vectors;
  for (const auto& [vectors, how] : {std::pair{Vectors::kSsse3, "portable, at most SSSE3"},
                                     std::pair{Vectors::kSse2, "portable, at most SSE2"},
                                     std::pair{Vectors::kNone, "portable, no vectors"}}) {
    orvik::test::MemoryFile file = file_for();
    CheckingObserver observer;
    orvik::ScanOptions options;
    options.block_size = 4096;
    options.portable = true;
    options.read_ahead = orvik::ScanOptions::ReadAhead::kNever;
    options.split = orvik::ScanOptions::Split::kNever;
    options.vectors = vectors;
    check(how, orvik::ScanFile(file, rule, &observer, options), observer);
  }
  return 0;
}
