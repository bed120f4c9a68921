#include "scan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "files.h"
#include "hex.h"
#include "reference_walk.h"
#include "scratch.h"

namespace orvik {
namespace {

using test::MemoryFile;
using test::ReferenceWalk;

// Bytes of a hex text with an even number of digits.
std::string FromHex(const std::string& digits) {
  std::string out(digits.size() / 2, '\0');
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(std::stoi(digits.substr(2 * i, 2), nullptr, 16));
  return out;
}

// A file described by its hex text, so patterns can be planted at any digit,
// odd ones included.
class Canvas {
 public:
  explicit Canvas(std::size_t bytes, char fill = '0') : digits_(2 * bytes, fill) {}
  explicit Canvas(std::string digits) : digits_(std::move(digits)) {}
  Canvas& Put(std::size_t digit, const std::string& pattern) {
    digits_.replace(digit, pattern.size(), pattern);
    return *this;
  }
  std::string Bytes() const { return FromHex(digits_); }

 private:
  std::string digits_;
};

using Split = ScanOptions::Split;

ScanOptions SplitWay(std::size_t block, bool portable, std::size_t part,
                     ScanOptions::ReadAhead read_ahead = ScanOptions::ReadAhead::kWhenSlow) {
  return {block, portable, read_ahead, Split::kAlways, part};
}

// Every way of running the scan that must give the same answer: in one
// pass, and split into parts that two threads search at once. Parts are
// whole chunks, so with short patterns (a step of 150 bytes or more) parts
// of 256 or 300 bytes are one chunk each and every chunk edge is a part
// edge; with the longest, parts stay some hundred bytes long.
std::vector<ScanOptions> AllWays() {
  std::vector<ScanOptions> ways;
  for (bool portable : {false, true}) {
    for (std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{256}, std::size_t{300},
                              std::size_t{4096}, ScanOptions{}.block_size})
      ways.push_back({block, portable, ScanOptions::ReadAhead::kWhenSlow, Split::kNever});
    ways.push_back(SplitWay(1, portable, 300));
    ways.push_back(SplitWay(7, portable, 1000));
    ways.push_back(SplitWay(300, portable, 256));
    ways.push_back(SplitWay(4096, portable, 700));
  }
  // The portable searcher's narrower vector passes, which a processor with
  // a wider one never takes by itself, on blocks long enough for them.
  for (auto vectors : {ScanOptions::Vectors::kSsse3, ScanOptions::Vectors::kSse2,
                       ScanOptions::Vectors::kNone}) {
    for (std::size_t block : {std::size_t{300}, std::size_t{4096}, ScanOptions{}.block_size}) {
      ScanOptions way{block, true, ScanOptions::ReadAhead::kWhenSlow, Split::kNever};
      way.vectors = vectors;
      ways.push_back(way);
    }
  }
  return ways;
}

std::string Describe(const ScanOptions& o) {
  std::string out =
      "block " + std::to_string(o.block_size) + (o.portable ? " portable" : " compiled");
  if (o.split == Split::kAlways) out += ", split every " + std::to_string(o.part_size) + " bytes";
  if (o.read_ahead == ScanOptions::ReadAhead::kAlways) out += ", read ahead";
  if (o.vectors == ScanOptions::Vectors::kSsse3) out += ", at most SSSE3";
  if (o.vectors == ScanOptions::Vectors::kSse2) out += ", at most SSE2";
  if (o.vectors == ScanOptions::Vectors::kNone) out += ", no vectors";
  return out;
}

// Where reads go wrong: from `from` (never when negative) up to `to`, with
// the result `result` (-1 a failure, 0 the end of the file).
struct Faults {
  std::int64_t from = -1;
  std::int64_t to = MemoryFile::kNever;
  std::int64_t result = -1;
};

MemoryFile FaultyFile(const std::string& data, const Faults& f) {
  return MemoryFile(data, f.from, f.to, f.result);
}

// ScanFile in every way, each compared with the reference walk over the same file.
void ExpectAgrees(const std::string& data, const ScanRule& rule, const Faults& faults = {}) {
  MemoryFile ref_file = FaultyFile(data, faults);
  const std::int32_t expected = ReferenceWalk(ref_file, rule.patterns());
  for (const ScanOptions& way : AllWays()) {
    MemoryFile file = FaultyFile(data, faults);
    EXPECT_EQ(ScanFile(file, rule, nullptr, way), expected) << Describe(way);
  }
}

// Row 37's list: L = 8, so chunk k starts at byte 247k and covers the digits
// [494k, 494k + 512).
const std::vector<std::string> kRiff = {"415649", "57415645"};  // AVI, WAVE

// The same prepared once for every test, as the run prepares each row's list.
const ScanRule& RiffRule() {
  static const ScanRule rule(kRiff);
  return rule;
}

struct EdgeCase {
  const char* name;
  std::string data;
  std::vector<std::string> patterns;
  std::int32_t expected;
};

TEST(DeepScan, EdgeCases) {
  const std::vector<EdgeCase> cases = {
      {"empty file", "", kRiff, -1},
      {"short file, pattern in its last bytes", Canvas(100).Put(192, "57415645").Bytes(), kRiff, 1},
      {"short file without a pattern", Canvas(255).Bytes(), kRiff, -1},
      {"exactly 256 bytes, pattern at the end", Canvas(256).Put(506, "415649").Bytes(), kRiff, 0},
      {"last short chunk is searched", Canvas(1000).Put(1992, "57415645").Bytes(), kRiff, 1},
      // Chunk 0 ends at digit 512: 508..516 runs over its end and lies whole in chunk 1.
      {"pattern across a chunk edge", Canvas(600).Put(508, "57415645").Bytes(), kRiff, 1},
      {"pattern at an odd digit", Canvas(600).Put(333, "57415645").Bytes(), kRiff, 1},
      {"odd-length pattern at an odd digit",
       Canvas(600).Put(333, "474946383").Bytes(),
       {"474946383"},
       0},
      {"odd pattern needs its last high nibble",
       Canvas(600).Put(333, "47494638").Put(341, "2").Bytes(),
       {"474946383"},
       -1},
      {"lower index wins inside a chunk, though later in it",
       Canvas(600).Put(20, "57415645").Put(400, "415649").Bytes(), kRiff, 0},
      // WAVE in chunk 0, AVI first held by chunk 1.
      {"lower index only in a later chunk loses",
       Canvas(600).Put(20, "57415645").Put(510, "415649").Bytes(), kRiff, 1},
      // WAVE at digit 1000 is first whole in chunk 2 (digits 988..1500); AVI ending at 1500 too.
      {"both first whole in the same chunk",
       Canvas(2000).Put(1000, "57415645").Put(1494, "415649").Bytes(), kRiff, 0},
      {"one digit further and AVI belongs to the next chunk",
       Canvas(2000).Put(1000, "57415645").Put(1496, "415649").Bytes(), kRiff, 1},
      {"lower-case patterns never occur", Canvas(100).Put(10, "D0CF").Bytes(), {"d0cf"}, -1},
      {"a list with a lower-case entry still finds the others",
       Canvas(100).Put(11, "D0CF").Bytes(),
       {"d0cf", "D0CF"},
       1},
      // With blocks of 4 bytes the buffer still holds 43 44 from the block
      // before when the last block brings only 41 42.
      {"stale buffer bytes are not data", FromHex("000043444142"), {"41424344"}, -1},
      {"a pattern repeated in the list answers with its first index",
       Canvas(300).Put(50, "415649").Bytes(),
       {"57415645", "415649", "415649"},
       1},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile ref_file(c.data);
    ASSERT_EQ(ReferenceWalk(ref_file, c.patterns), c.expected) << "reference walk";
    const ScanRule rule(c.patterns);
    for (const ScanOptions& way : AllWays()) {
      MemoryFile file(c.data);
      EXPECT_EQ(ScanFile(file, rule, nullptr, way), c.expected) << Describe(way);
    }
    MemoryFile tiny_blocks(c.data);
    EXPECT_EQ(ScanFile(tiny_blocks, rule, nullptr, {4, false}), c.expected) << "block 4";
  }
}

TEST(DeepScan, ReferenceWalkSteps255MinusLBytes) {
  // The model itself: a 256-byte file takes a second read of L + 1 bytes.
  MemoryFile file(Canvas(256).Bytes());
  EXPECT_EQ(ReferenceWalk(file, kRiff), -1);
  EXPECT_EQ(file.reads(), 2);
}

TEST(DeepScan, InvalidListsGiveMinusOneWithoutReading) {
  struct Case {
    const char* name;
    std::vector<std::string> patterns;
  };
  const std::vector<Case> cases = {
      {"empty list", {}},
      {"empty pattern", {"415649", ""}},
      {"longest pattern of 255 digits", {std::string(255, 'A')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScanRule rule(c.patterns);
    for (const ScanOptions& way : AllWays()) {
      MemoryFile file(Canvas(1000, 'A').Bytes());
      EXPECT_EQ(ScanFile(file, rule, nullptr, way), -1);
      EXPECT_EQ(file.reads(), 0);
    }
  }
}

TEST(DeepScan, LongestAllowedPatternAdvancesOneByteAChunk) {
  const std::string longest(254, 'B');
  // 127 bytes of BB whole only from chunk 1 on: the walk advances by one byte.
  ExpectAgrees(Canvas(700).Put(260, longest).Bytes(), ScanRule({longest, "0B"}));
  ExpectAgrees(Canvas(700).Put(261, longest).Bytes(), ScanRule({"0B", longest}));
  ExpectAgrees(Canvas(700).Put(400, longest).Bytes(), ScanRule({longest}));
}

TEST(DeepScan, ReadErrorEndsTheData) {
  const std::string data = Canvas(5000).Put(6000, "57415645").Bytes();  // WAVE at byte 3000
  for (std::int64_t fail_from : {0, 1, 255, 256, 2999, 3003, 3004, 4096}) {
    SCOPED_TRACE("reads fail from byte " + std::to_string(fail_from));
    ExpectAgrees(data, RiffRule(), {fail_from});
    MemoryFile file(data, fail_from);
    EXPECT_EQ(ScanFile(file, RiffRule()), fail_from >= 3004 ? 1 : -1);
    // A bad spot of ten bytes, failing or reading as the end of the file:
    // the walk ends there though the data after it reads again, so no part
    // searched beyond it may count.
    for (std::int64_t result : {-1, 0}) {
      const Faults spot{fail_from, fail_from + 10, result};
      ExpectAgrees(data, RiffRule(), spot);
      for (bool portable : {false, true}) {
        MemoryFile split_file = FaultyFile(data, spot);
        EXPECT_EQ(ScanFile(split_file, RiffRule(), nullptr, SplitWay(64, portable, 500)),
                  fail_from >= 3004 ? 1 : -1)
            << "bad spot reading " << result;
      }
    }
  }
}

// Random lists, files and planted occurrences, compared with the walk. The
// plants gather where the walk can go wrong: at chunk starts and ends and at
// block edges, at odd digits. Small digit alphabets make short patterns turn
// up by chance all over, so several patterns compete within chunks.
class RandomCases {
 public:
  explicit RandomCases(std::uint64_t seed) : rng_(seed) {}

  void NewList() {
    static const std::vector<std::string> kAlphabets = {"0123456789ABCDEF", "0F", "05A", "4D"};
    static const std::vector<std::int64_t> kLongest = {1,  2,  3,  5,   8,   12,
                                                       34, 40, 76, 120, 253, 254};
    alphabet_ = kAlphabets[Index(kAlphabets.size())];
    const std::int64_t longest = kLongest[Index(kLongest.size())];
    step_ = 255 - longest;
    patterns_.assign(Index(4) + 1, "");
    for (auto& p : patterns_) p = Digits(Pick(1, longest));
    patterns_[Index(patterns_.size())] = Digits(longest);
  }

  // A file for the current list; `what` says how it was made.
  std::string NewFile(std::int64_t& fail_from, std::string& what) {
    const std::vector<std::int64_t> sizes = {0,
                                             1,
                                             2,
                                             127,
                                             255,
                                             256,
                                             257,
                                             511,
                                             512,
                                             513,
                                             4095,
                                             4096,
                                             4097,
                                             2 * step_ + 256,
                                             2 * step_ + 257,
                                             Pick(0, 6000)};
    const std::int64_t size = sizes[Index(sizes.size())];
    std::string text = Digits(2 * size);
    std::ostringstream out;
    out << size << " bytes of digits " << alphabet_ << ", patterns";
    for (const auto& p : patterns_) out << ' ' << p;
    out << ", planted";
    for (std::int64_t plants = Pick(0, 3); plants > 0; --plants) {
      const std::size_t which = Index(patterns_.size());
      const auto m = static_cast<std::int64_t>(patterns_[which].size());
      if (m > 2 * size) continue;
      const std::int64_t at = std::clamp<std::int64_t>(PlantAt(size, m), 0, 2 * size - m);
      text.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(m), patterns_[which]);
      out << ' ' << which << '@' << at;
    }
    fail_from = Pick(0, 7) == 0 ? Pick(0, size) : -1;
    out << ", reads fail from " << fail_from;
    what = out.str();
    return FromHex(text);
  }

  const std::vector<std::string>& patterns() const { return patterns_; }

 private:
  std::int64_t Pick(std::int64_t lo, std::int64_t hi) {  // inclusive
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng_);
  }
  std::size_t Index(std::size_t n) {
    return static_cast<std::size_t>(Pick(0, static_cast<std::int64_t>(n) - 1));
  }
  std::string Digits(std::int64_t count) {
    std::string s;
    for (std::int64_t i = 0; i < count; ++i) s += alphabet_[Index(alphabet_.size())];
    return s;
  }
  // A digit position for an occurrence of m digits, mostly at an edge.
  std::int64_t PlantAt(std::int64_t size, std::int64_t m) {
    static const std::vector<std::int64_t> kBlocks = {7, 256, 300, 4096};
    const std::int64_t jitter = Pick(-2, 2);
    switch (Pick(0, 3)) {
      case 0:
        return Pick(0, 2 * size - m);
      case 1:  // running over the end of a chunk
        return 2 * Pick(0, size / step_ + 1) * step_ + 512 - m + jitter;
      case 2:  // at the start of a chunk
        return 2 * Pick(0, size / step_ + 1) * step_ + jitter;
      default: {  // across a block edge
        const std::int64_t block = kBlocks[Index(kBlocks.size())];
        return 2 * Pick(1, size / block + 1) * block - m / 2 + jitter;
      }
    }
  }

  std::mt19937_64 rng_;
  std::string alphabet_;
  std::int64_t step_ = 1;
  std::vector<std::string> patterns_;
};

TEST(DeepScan, AgreesWithTheWalkOnRandomFiles) {
  RandomCases cases(0x0C4B5EEDu);
  std::mt19937_64 spots(11);
  // Each list serves several files: compiling a list costs more than a scan.
  for (int list = 0; list < 300; ++list) {
    cases.NewList();
    const ScanRule rule(cases.patterns());
    for (int n = 0; n < 5; ++n) {
      std::int64_t fail_from = -1;
      std::string what;
      const std::string data = cases.NewFile(fail_from, what);
      SCOPED_TRACE("list " + std::to_string(list) + " file " + std::to_string(n) + ": " + what);
      ExpectAgrees(data, rule, {fail_from});
      if (fail_from >= 0) {
        // The same reads failing only up to some byte, or reading as the end there.
        const auto to = fail_from + 1 + static_cast<std::int64_t>(spots() % 600);
        const std::int64_t result = spots() % 2 == 0 ? -1 : 0;
        SCOPED_TRACE("up to " + std::to_string(to) + ", reading " + std::to_string(result));
        ExpectAgrees(data, rule, {fail_from, to, result});
      }
      if (::testing::Test::HasFailure()) return;  // one case in full says more than a thousand
    }
  }
}

// A file cut short while it is scanned: from read number `shrink_at` on,
// the data ends at byte `new_size`. The scan must answer what the walk
// answers over the bytes it got.
class ShrinkingFile : public MemoryFile {
 public:
  ShrinkingFile(std::string data, int shrink_at, std::int64_t new_size)
      : MemoryFile(data), data_(std::move(data)), shrink_at_(shrink_at), new_size_(new_size) {}
  std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) override {
    if (reads() >= shrink_at_) {
      if (offset >= new_size_) return 0;
      n = std::min<std::size_t>(n, static_cast<std::size_t>(new_size_ - offset));
    }
    return MemoryFile::ReadAt(offset, buf, n);
  }
  // The bytes the scan got: reads come in order, so a prefix of the data.
  std::string Seen() const { return data_.substr(0, static_cast<std::size_t>(furthest())); }

 private:
  std::string data_;
  int shrink_at_;
  std::int64_t new_size_;
};

// Reading ahead on a second thread, down to one-byte blocks, with both
// searchers, on random files that fail to read or shrink midway.
TEST(DeepScan, ReadAheadAgreesWithTheWalk) {
  RandomCases cases(0x5EAD0A11u);
  std::mt19937_64 rng(7);
  for (int list = 0; list < 40; ++list) {
    cases.NewList();
    for (int n = 0; n < 4; ++n) {
      std::int64_t fail_from = -1;
      std::string what;
      const std::string data = cases.NewFile(fail_from, what);
      SCOPED_TRACE("list " + std::to_string(list) + " file " + std::to_string(n) + ": " + what);
      const ScanRule rule(cases.patterns());
      MemoryFile ref_file(data, fail_from);
      const std::int32_t expected = ReferenceWalk(ref_file, cases.patterns());
      const auto shrink_at = static_cast<int>(rng() % 6);
      const auto new_size = static_cast<std::int64_t>(rng() % (data.size() + 1));
      for (bool portable : {false, true}) {
        for (std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{300}}) {
          const ScanOptions way{block, portable, ScanOptions::ReadAhead::kAlways};
          MemoryFile file(data, fail_from);
          EXPECT_EQ(ScanFile(file, rule, nullptr, way), expected) << Describe(way) << " read ahead";
          ShrinkingFile shrinking(data, shrink_at, new_size);
          const std::int32_t got = ScanFile(shrinking, rule, nullptr, way);
          MemoryFile seen(shrinking.Seen());
          EXPECT_EQ(got, ReferenceWalk(seen, cases.patterns()))
              << Describe(way) << " read ahead, shrinks to " << new_size << " at read "
              << shrink_at;
        }
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Split into parts down to one chunk and one-byte blocks, with both
// searchers, on random files with bad spots and on files that shrink
// midway. A shrinking file is read by two threads in no fixed order, so the
// scan may see it whole or cut: it must answer what the walk answers over
// one of the two.
TEST(DeepScan, SplitAgreesWithTheWalkOnFilesThatFailOrShrink) {
  RandomCases cases(0x5B1175EEu);
  std::mt19937_64 rng(13);
  for (int list = 0; list < 40; ++list) {
    cases.NewList();
    for (int n = 0; n < 4; ++n) {
      Faults faults;
      std::string what;
      const std::string data = cases.NewFile(faults.from, what);
      if (faults.from >= 0 && rng() % 2 == 0) {
        faults.to = faults.from + 1 + static_cast<std::int64_t>(rng() % 600);
        faults.result = rng() % 2 == 0 ? -1 : 0;
      }
      SCOPED_TRACE("list " + std::to_string(list) + " file " + std::to_string(n) + ": " + what +
                   " up to " + std::to_string(faults.to) + ", reading " +
                   std::to_string(faults.result));
      const ScanRule rule(cases.patterns());
      MemoryFile ref_file = FaultyFile(data, faults);
      const std::int32_t expected = ReferenceWalk(ref_file, cases.patterns());
      const auto shrink_at = static_cast<int>(rng() % 6);
      const auto new_size = static_cast<std::size_t>(rng() % (data.size() + 1));
      MemoryFile whole(data), cut(data.substr(0, new_size));
      const std::int32_t if_whole = ReferenceWalk(whole, cases.patterns());
      const std::int32_t if_cut = ReferenceWalk(cut, cases.patterns());
      const std::size_t part = 200 + rng() % 800;
      for (bool portable : {false, true}) {
        for (const ScanOptions& way :
             {SplitWay(1, portable, 256), SplitWay(7, portable, part),
              SplitWay(300, portable, 300, ScanOptions::ReadAhead::kAlways)}) {
          MemoryFile file = FaultyFile(data, faults);
          EXPECT_EQ(ScanFile(file, rule, nullptr, way), expected) << Describe(way);
          ShrinkingFile shrinking(data, shrink_at, static_cast<std::int64_t>(new_size));
          const std::int32_t got = ScanFile(shrinking, rule, nullptr, way);
          EXPECT_TRUE(got == if_whole || got == if_cut)
              << Describe(way) << ": " << got << ", the walk " << if_whole
              << " over the whole file, " << if_cut << " cut to " << new_size << " at read "
              << shrink_at;
        }
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(DeepScan, SplitPartsDecideInOrder) {
  // Parts of 10 chunks (2470 bytes from one part's start to the next):
  // part 0 covers the bytes [0, 2479), part 1 [2470, 4949), and so on.
  // Chunk 9, part 0's last, covers [2223, 2479); chunk 10 [2470, 2726).
  constexpr std::size_t kPart = 2470;
  struct Case {
    const char* name;
    std::string data;
    Faults faults;
    std::int32_t expected;
  };
  auto file = [](std::initializer_list<std::pair<std::size_t, const char*>> plants) {
    Canvas c(20000);
    for (const auto& [byte, pattern] : plants) c.Put(2 * byte, pattern);
    return c.Bytes();
  };
  const char* avi = "415649";
  const char* wave = "57415645";
  const std::vector<Case> cases = {
      {"found only in the last part", file({{19000, wave}}), {}, 1},
      {"an earlier part's find beats a lower index in a later part",
       file({{3000, wave}, {12000, avi}}),
       {},
       1},
      {"both in part 0's last chunk: the lower index", file({{2300, wave}, {2465, avi}}), {}, 0},
      // WAVE whole in chunk 9 and in chunk 10; part 1 sees AVI beside it in chunk 10.
      {"a find in the overlap belongs to the earlier part",
       file({{2472, wave}, {2500, avi}}),
       {},
       1},
      // WAVE runs past part 0's end: first whole in chunk 10, where AVI is too.
      {"straddling a part's end", file({{2477, wave}, {2600, avi}}), {}, 0},
      {"a failing spot in part 0 hides part 1", file({{3000, wave}}), {1000, 1010, -1}, -1},
      {"an early end in part 0 hides part 1", file({{3000, wave}}), {1000, 1010, 0}, -1},
      {"a bad spot in part 1 after a find in part 0", file({{1000, wave}}), {3000, 3010, -1}, 1},
      {"a bad spot in part 1 hides part 2", file({{5000, wave}}), {3000, 3010, -1}, -1},
      {"a bad spot where part 1 starts", file({{5000, wave}}), {2470, 2480, 0}, -1},
      // Part 0 reads all its bytes; part 1 meets the spot at once.
      {"a bad spot just past part 0's end, find in part 0",
       file({{2471, wave}}),
       {2479, 2489, -1},
       1},
      {"a bad spot just past part 0's end, find in part 2",
       file({{5000, wave}}),
       {2479, 2489, -1},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile ref_file = FaultyFile(c.data, c.faults);
    ASSERT_EQ(ReferenceWalk(ref_file, kRiff), c.expected) << "reference walk";
    const ScanRule rule(kRiff);
    // Which thread takes which part varies from run to run: a few runs each.
    for (int run = 0; run < 3; ++run) {
      for (bool portable : {false, true}) {
        for (std::size_t block : {std::size_t{1}, std::size_t{64}, std::size_t{1000}, kPart}) {
          for (auto read_ahead :
               {ScanOptions::ReadAhead::kNever, ScanOptions::ReadAhead::kAlways}) {
            const ScanOptions way = SplitWay(block, portable, kPart, read_ahead);
            MemoryFile f = FaultyFile(c.data, c.faults);
            EXPECT_EQ(ScanFile(f, rule, nullptr, way), c.expected) << Describe(way);
          }
        }
      }
    }
  }
}

TEST(DeepScan, StopsReadingOnceNothingLaterCanChangeTheAnswer) {
  // In one pass: split, the helper reads a later part at the same time until
  // the first part has decided, as far as the machine lets it get.
  auto one_pass = [](bool portable) {
    return ScanOptions{64 << 10, portable, ScanOptions::ReadAhead::kWhenSlow, Split::kNever};
  };
  // AVI in chunk 0 of a 4 MiB file: one 64 KiB block settles it.
  std::string data = Canvas(4 << 20).Put(20, "415649").Bytes();
  for (bool portable : {false, true}) {
    MemoryFile file(data);
    EXPECT_EQ(ScanFile(file, RiffRule(), nullptr, one_pass(portable)), 0);
    EXPECT_EQ(file.furthest(), 64 << 10);
  }
  // WAVE found in the first block, but its chunk (247·265 = 65455 ..
  // 65711) runs into the second block, where AVI may still share it.
  data = Canvas(4 << 20).Put(2 * 65500, "57415645").Put(2 * 65600, "415649").Bytes();
  for (bool portable : {false, true}) {
    MemoryFile file(data);
    EXPECT_EQ(ScanFile(file, RiffRule(), nullptr, one_pass(portable)), 0);
    // A slow first block (a busy machine) makes the second one smaller, so
    // the end lies anywhere from the chunk's end to the second full block.
    EXPECT_GE(file.furthest(), 247 * 265 + 256);
    EXPECT_LE(file.furthest(), 128 << 10);
  }
}

// Records what a scan tells its window.
class Recorder : public ScanObserver {
 public:
  struct Event {
    char kind;  // S started, P progress, I idle, F finished
    std::int64_t value;
  };
  void ScanStarted(std::int64_t size) override { events.push_back({'S', size}); }
  void ScanProgress(std::int64_t position) override { events.push_back({'P', position}); }
  void ScanFinished() override { events.push_back({'F', 0}); }
  void HandleInput() override { events.push_back({'I', 0}); }

  // Started first with the size, finished last and once, progress rising
  // within the size, and the window given its turn after every step.
  void ExpectWellFormed(std::int64_t size) const {
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().kind, 'S');
    EXPECT_EQ(events.front().value, size);
    EXPECT_EQ(events.back().kind, 'F');
    std::int64_t last = 0;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
      const Event& e = events[i];
      EXPECT_NE(e.kind, 'S');
      EXPECT_NE(e.kind, 'F');
      if (e.kind == 'P') {
        EXPECT_GE(e.value, last);
        EXPECT_LE(e.value, size);
        last = e.value;
        EXPECT_EQ(events[i + 1].kind, 'I') << "no idle after progress " << e.value;
      }
    }
  }
  int Count(char kind) const {
    int n = 0;
    for (const Event& e : events) n += e.kind == kind;
    return n;
  }
  std::vector<Event> events;
};

TEST(DeepScan, ObserverOnEveryWayOut) {
  struct Case {
    const char* name;
    std::string data;
    std::int64_t fail_from;
    std::int32_t expected;
  };
  const std::vector<Case> cases = {
      {"empty file", "", -1, -1},
      {"found early", Canvas(100000).Put(40, "415649").Bytes(), -1, 0},
      {"found at the end", Canvas(100000).Put(199990, "57415645").Bytes(), -1, 1},
      {"nothing found", Canvas(100000).Bytes(), -1, -1},
      {"first read fails", Canvas(100000).Bytes(), 0, -1},
      {"read fails midway", Canvas(100000).Bytes(), 50000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool portable : {false, true}) {
      for (const ScanOptions& way :
           {ScanOptions{4096, portable}, SplitWay(4096, portable, 10000)}) {
        SCOPED_TRACE(Describe(way));
        MemoryFile file(c.data, c.fail_from);
        Recorder recorder;
        EXPECT_EQ(ScanFile(file, RiffRule(), &recorder, way), c.expected);
        const auto size = static_cast<std::int64_t>(c.data.size());
        recorder.ExpectWellFormed(size);
        EXPECT_EQ(recorder.Count('F'), 1);
        EXPECT_GE(recorder.Count('I'), 1);
        if (c.expected < 0 && c.fail_from < 0 && size > 0) {
          ASSERT_GE(recorder.events.size(), 3u);
          EXPECT_EQ(recorder.events[recorder.events.size() - 3].value, size) << "last progress";
        }
      }
    }
  }
}

TEST(DeepScan, SplitSearchesOnTwoThreadsAndTalksToTheWindowOnOne) {
  // The first read waits until another thread has read too, so the scan
  // only gets on when two threads search at once. (A scan that never reads
  // on a second thread goes on after 30 seconds and fails.)
  class TwoReaders : public MemoryFile {
   public:
    using MemoryFile::MemoryFile;
    std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) override {
      {
        std::unique_lock lock(mutex_);
        readers_.insert(std::this_thread::get_id());
        if (!waited_) {
          waited_ = true;
          both_.wait_for(lock, std::chrono::seconds(30), [&] { return readers_.size() >= 2; });
        }
        both_.notify_all();
      }
      return MemoryFile::ReadAt(offset, buf, n);
    }
    std::size_t Readers() {
      std::lock_guard lock(mutex_);
      return readers_.size();
    }

   private:
    std::mutex mutex_;
    std::condition_variable both_;
    std::set<std::thread::id> readers_;
    bool waited_ = false;
  };
  class ThreadRecorder : public Recorder {
   public:
    void ScanProgress(std::int64_t position) override {
      Recorder::ScanProgress(position);
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
    }
    void HandleInput() override {
      Recorder::HandleInput();
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
    }
    std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
  };
  const std::string data = Canvas(200000).Put(2 * 150000, "57415645").Bytes();
  for (bool portable : {false, true}) {
    TwoReaders file(data);
    ThreadRecorder recorder;
    EXPECT_EQ(ScanFile(file, RiffRule(), &recorder, SplitWay(4096, portable, 20000)), 1);
    EXPECT_EQ(file.Readers(), 2u);
    EXPECT_FALSE(recorder.elsewhere);
    recorder.ExpectWellFormed(static_cast<std::int64_t>(data.size()));
  }
}

TEST(DeepScan, ExceptionFromTheWindowEndsTheScanCleanly) {
  // Whatever the window's turn throws leaves the scan with its threads
  // joined and the window told that the scan finished.
  class Throws : public Recorder {
   public:
    void HandleInput() override {
      Recorder::HandleInput();
      if (Count('I') == 1) throw std::runtime_error("closed");
    }
  };
  const std::string data = Canvas(200000).Bytes();
  for (bool portable : {false, true}) {
    for (const ScanOptions& way : {SplitWay(4096, portable, 10000),
                                   SplitWay(4096, portable, 10000, ScanOptions::ReadAhead::kAlways),
                                   ScanOptions{4096, portable, ScanOptions::ReadAhead::kAlways}}) {
      SCOPED_TRACE(Describe(way));
      MemoryFile file(data);
      Throws recorder;
      EXPECT_THROW(ScanFile(file, RiffRule(), &recorder, way), std::runtime_error);
      EXPECT_EQ(recorder.Count('F'), 1);
      EXPECT_EQ(recorder.events.back().kind, 'F');
    }
  }
}

TEST(DeepScan, WindowGetsItsTurnAfterEveryMegabyte) {
  // Bounded reads keep the window answering on a slow disk.
  class ReadSizes : public MemoryFile {
   public:
    using MemoryFile::MemoryFile;
    std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) override {
      largest = std::max(largest, n);
      return MemoryFile::ReadAt(offset, buf, n);
    }
    std::size_t largest = 0;
  };
  const std::int64_t size = (5 << 20) + 17;
  ReadSizes file(std::string(static_cast<std::size_t>(size), '\0'));
  Recorder recorder;
  // In one pass; split, the calling thread takes its turn after each of its
  // own blocks and at least every 10 ms while the helper searches.
  ScanOptions one_pass;
  one_pass.split = Split::kNever;
  EXPECT_EQ(ScanFile(file, RiffRule(), &recorder, one_pass), -1);
  EXPECT_LE(file.largest, std::size_t{1} << 20);
  EXPECT_GE(recorder.Count('I'), 6);
  recorder.ExpectWellFormed(size);
  ASSERT_GE(recorder.events.size(), 3u);
  EXPECT_EQ(recorder.events[recorder.events.size() - 3].value, size) << "last progress";
}

TEST(DeepScan, WindowGetsItsTurnWhileTheOtherThreadSearches) {
  // Two parts, one for each thread. The helper's first read waits until the
  // window has had more turns than the calling thread's own blocks give it,
  // so the scan only ends if the calling thread keeps giving the window its
  // turn while it waits for the helper's part. (Otherwise the helper gives
  // up after 30 seconds and the test fails.) The calling thread's first
  // read waits for the helper to arrive, so that each holds a part.
  constexpr int kTurns = 10;
  class HeldHelper : public MemoryFile {
   public:
    using MemoryFile::MemoryFile;
    std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) override {
      std::unique_lock lock(mutex_);
      if (std::this_thread::get_id() == caller_) {
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return helper_arrived_; });
      } else if (!helper_arrived_) {
        helper_arrived_ = true;
        changed_.notify_all();
        released_ = changed_.wait_for(lock, std::chrono::seconds(30), [&] { return turns_ >= kTurns; });
      }
      lock.unlock();
      return MemoryFile::ReadAt(offset, buf, n);
    }
    void Turn() {
      std::lock_guard lock(mutex_);
      ++turns_;
      changed_.notify_all();
    }
    bool released() {
      std::lock_guard lock(mutex_);
      return released_;
    }

   private:
    const std::thread::id caller_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable changed_;
    bool helper_arrived_ = false;
    bool released_ = false;
    int turns_ = 0;
  };
  class TurnRecorder : public Recorder {
   public:
    explicit TurnRecorder(HeldHelper& file) : file_(file) {}
    void HandleInput() override {
      Recorder::HandleInput();
      file_.Turn();
    }

   private:
    HeldHelper& file_;
  };
  // Parts of 265 chunks (65,455 bytes); the last takes the rest.
  const std::string data = Canvas(1 << 17).Put(2 * 100000, "57415645").Bytes();
  for (bool portable : {false, true}) {
    HeldHelper file(data);
    TurnRecorder recorder(file);
    EXPECT_EQ(ScanFile(file, RiffRule(), &recorder, SplitWay(1 << 16, portable, 1 << 16)), 1);
    EXPECT_TRUE(file.released()) << "the window had fewer than " << kTurns << " turns";
    EXPECT_GE(recorder.Count('I'), kTurns);
    recorder.ExpectWellFormed(static_cast<std::int64_t>(data.size()));
  }
}

TEST(DeepScan, SlowReadsGetSmallerBlocksAndTheSameAnswer) {
  // A disk that delivers 20 bytes a microsecond: a 1 MiB block takes over
  // 50 ms, too long for the window to wait, so the next blocks are smaller.
  // Slowness only makes blocks smaller, so a busy machine cannot fail this.
  class SlowFile : public MemoryFile {
   public:
    using MemoryFile::MemoryFile;
    std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) override {
      asked.push_back(n);
      std::this_thread::sleep_for(std::chrono::microseconds(n / 20));
      return MemoryFile::ReadAt(offset, buf, n);
    }
    std::vector<std::size_t> asked;
  };
  std::string data(3 << 20, '\0');
  data.replace(data.size() - 100, 4, "WAVE");
  data.replace(data.size() / 2, 4, "WAVE");
  MemoryFile fast(data);
  const std::int32_t expected = ScanFile(fast, RiffRule(), nullptr, {1 << 20, false});
  ASSERT_EQ(expected, 1);
  SlowFile slow(data);
  Recorder recorder;
  EXPECT_EQ(ScanFile(slow, RiffRule(), &recorder, {1 << 20, false}), expected);
  recorder.ExpectWellFormed(static_cast<std::int64_t>(data.size()));
  ASSERT_GE(slow.asked.size(), 2u);
  EXPECT_EQ(slow.asked.front(), std::size_t{1} << 20);
  for (std::size_t i = 1; i < slow.asked.size(); ++i)
    EXPECT_LT(slow.asked[i], std::size_t{1} << 20) << "read " << i;
}

TEST(DeepScan, SlowDeviceIsReadAheadAndTheWindowStaysOnItsThread) {
  // Reads at 20 bytes a microsecond, far below the page cache's speed: after
  // two such reads the rest comes from the reader thread, while every call
  // to the observer stays on the scanning thread. Sleeping only makes reads
  // slower, so a busy machine cannot fail this.
  class SlowFile : public MemoryFile {
   public:
    using MemoryFile::MemoryFile;
    std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) override {
      readers.push_back(std::this_thread::get_id());
      std::this_thread::sleep_for(std::chrono::microseconds(n / 20));
      return MemoryFile::ReadAt(offset, buf, n);
    }
    std::vector<std::thread::id> readers;
  };
  class ThreadRecorder : public Recorder {
   public:
    void HandleInput() override {
      Recorder::HandleInput();
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
    }
    std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
  };
  std::string data(3 << 20, '\0');
  data.replace(data.size() - 100, 4, "WAVE");
  for (bool portable : {false, true}) {
    SlowFile file(data);
    ThreadRecorder recorder;
    EXPECT_EQ(ScanFile(file, RiffRule(), &recorder, {1 << 20, portable}), 1);
    recorder.ExpectWellFormed(static_cast<std::int64_t>(data.size()));
    EXPECT_FALSE(recorder.elsewhere);
    ASSERT_GE(file.readers.size(), 3u);
    EXPECT_EQ(file.readers[0], recorder.caller);
    EXPECT_EQ(file.readers[1], recorder.caller);
    EXPECT_NE(file.readers.back(), recorder.caller) << "no reader thread after slow reads";
  }
}

TEST(DeepScan, InvalidListTellsTheObserverNothing) {
  MemoryFile file(Canvas(100).Bytes());
  Recorder recorder;
  const ScanRule empty_pattern({""});
  EXPECT_EQ(ScanFile(file, empty_pattern, &recorder), -1);
  EXPECT_TRUE(recorder.events.empty());
}

TEST(DeepScan, ScanFromTheWindowsTurnLeavesTheRunningScanIntact) {
  // Events processed mid-scan may start another scan, with another list.
  class Nested : public Recorder {
   public:
    void HandleInput() override {
      Recorder::HandleInput();
      static const std::string kOther =
          Canvas(50000).Put(60001, "4D6963726F736F667420576F7264").Bytes();
      static const ScanRule kOtherList({std::string(76, 'E'), "4D6963726F736F667420576F7264"});
      MemoryFile other(kOther);
      inner.push_back(ScanFile(other, kOtherList));
    }
    std::vector<std::int32_t> inner;
  };
  MemoryFile file(Canvas(100000).Put(150001, "57415645").Bytes());
  Nested nested;
  EXPECT_EQ(ScanFile(file, RiffRule(), &nested, {4096, false}), 1);
  EXPECT_GT(nested.inner.size(), 10u);
  for (std::int32_t found : nested.inner) EXPECT_EQ(found, 1);
}

TEST(DeepScan, OneRuleServesNestedScansReadingAhead) {
  // The window's turn comes on the calling thread only, also while the
  // reader thread reads ahead or the helper searches other parts; a scan
  // started there may use the same rule, and read ahead or split itself.
  class Nested : public Recorder {
   public:
    explicit Nested(const ScanRule& rule) : rule_(rule) {}
    void HandleInput() override {
      Recorder::HandleInput();
      if (std::this_thread::get_id() != caller) wrong_thread = true;
      if (depth_ > 0) return;
      ++depth_;
      static const std::string kOther = Canvas(300000).Put(400001, "415649").Bytes();
      MemoryFile other(kOther);
      const bool portable = inner.size() % 2 == 1;
      inner.push_back(ScanFile(other, rule_, this,
                               inner.size() % 3 == 0
                                   ? SplitWay(4096, portable, 30000)
                                   : ScanOptions{4096, portable, ScanOptions::ReadAhead::kAlways}));
      --depth_;
    }
    std::thread::id caller = std::this_thread::get_id();
    bool wrong_thread = false;
    std::vector<std::int32_t> inner;

   private:
    const ScanRule& rule_;
    int depth_ = 0;
  };
  const ScanRule rule(kRiff);
  for (bool portable : {false, true}) {
    for (const ScanOptions& way : {ScanOptions{4096, portable, ScanOptions::ReadAhead::kAlways},
                                   SplitWay(4096, portable, 30000)}) {
      SCOPED_TRACE(Describe(way));
      MemoryFile file(Canvas(300000).Put(500001, "57415645").Bytes());
      Nested nested(rule);
      EXPECT_EQ(ScanFile(file, rule, &nested, way), 1);
      EXPECT_FALSE(nested.wrong_thread);
      // Split, the helper may search most parts while the window has its turns.
      EXPECT_GT(nested.inner.size(), way.split == Split::kAlways ? 0u : 10u);
      for (std::int32_t found : nested.inner) EXPECT_EQ(found, 0);
    }
  }
}

TEST(DeepScan, FileLongerThanItsSizeSaidIsReadToItsEnd) {
  // The size is only for the bar; the data ends where reads end.
  class Understated : public MemoryFile {
   public:
    Understated(std::string data, std::int64_t size) : MemoryFile(std::move(data)), size_(size) {}
    std::int64_t Size() override { return size_; }

   private:
    std::int64_t size_;
  };
  const std::string data = Canvas(10000).Put(15001, "57415645").Bytes();
  for (std::int64_t claimed : {-1, 0, 100, 5000}) {
    SCOPED_TRACE("size says " + std::to_string(claimed));
    Understated file(data, claimed);
    Recorder recorder;
    EXPECT_EQ(ScanFile(file, RiffRule(), &recorder, {4096, false}), 1);
    recorder.ExpectWellFormed(std::max<std::int64_t>(claimed, 0));
  }
}

TEST(DeepScan, ReadsShortOfTheEndDoNotEndTheData) {
  // Some file systems hand out less than asked; only 0 or -1 end the data.
  class Trickle : public MemoryFile {
   public:
    using MemoryFile::MemoryFile;
    std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) override {
      return MemoryFile::ReadAt(offset, buf, std::min<std::size_t>(n, 1000));
    }
  };
  Trickle file(Canvas(10000).Put(6001, "57415645").Bytes());
  EXPECT_EQ(ScanFile(file, RiffRule(), nullptr, {4096, false}), 1);
}

TEST(DeepScan, FindsPatternBeyondTwoGibibytes) {
  const test::TempDir dir;
  const std::string path = dir / "BIG.CHK";
  test::WriteFile(path, "");
  const std::int64_t size = (std::int64_t{5} << 30) / 2;  // 2.5 GiB, sparse
  if (!test::Resize(path, size)) GTEST_SKIP() << "no room for a sparse 2.5 GiB file here";
  // WAVE at an odd digit, 1000 bytes past 2 GiB.
  const std::string wave = FromHex("0574156450");
  const std::int64_t at = (std::int64_t{1} << 31) + 1000;
  ASSERT_TRUE(test::WriteAt(path, at, wave));

  auto file = DefaultFiles().OpenRead(path);
  ASSERT_TRUE(file);
  Recorder recorder;
  EXPECT_EQ(ScanFile(*file, RiffRule(), &recorder), 1);
  recorder.ExpectWellFormed(size);
}

}  // namespace
}  // namespace orvik
