// The portable searcher: finds the first occurrences with nothing but the
// compiler, on every system and processor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "byte_pattern.h"
#include "hits.h"
#include "scan.h"

namespace orvik::scan {

// How it searches: each byte pattern gets one anchor: two adjacent bytes of it
// (exact values, or a nibble where the pattern starts or ends half-way into a
// byte), chosen greedily so that the list needs few anchors and none common in
// fragments (zeros and text above all). Row 36's sixteen byte patterns need
// seven: the five banners starting "Microsoft" share 4D 69 at even digits and
// 26 F7 at odd ones. A vector pass marks the positions where some anchor's two
// bytes stand (SSE2 on every x86-64, SSSE3 or AVX2 where the processor has it,
// one byte at a time elsewhere); each mark is checked against the byte patterns
// anchored there, byte by byte. Occurrences that straddle two blocks are found
// in the kept last bytes of the one before plus the first bytes of the next.
// Every path checks every candidate in full, so all record the same first
// occurrences, whatever the processor.

// The tables for a list, built with the rule.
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

// The vector passes that mark anchors, narrowest first.
enum class VectorWidth { kNone, kSse2, kSsse3, kAvx2 };

class PortableSearcher : public Searcher {
 public:
  // `base`: the file offset of the first byte fed.
  PortableSearcher(const PortableProgram& program, Hits& hits, std::int64_t base,
                   ScanOptions::Vectors vectors);

  bool Feed(const unsigned char* data, std::size_t n) override;

 private:
  void Try(const unsigned char* buf, std::size_t len, std::size_t pos, std::size_t starts_end,
           std::int64_t base);
  std::size_t StopAt(std::size_t n) const;
  void Interior(const unsigned char* data, std::size_t n);
  void TryMarked(const unsigned char* data, std::size_t n, std::size_t pos, std::uint64_t marks,
                 std::size_t& stop);

  const PortableProgram& program_;
  Hits& hits_;
  std::int64_t base_;  // file offset of the next block
  const VectorWidth vectors_;
  std::vector<unsigned char> tail_;   // the last bytes fed, up to max_span - 1
  std::vector<unsigned char> joint_;  // tail_ and the head of the next block
};

}  // namespace orvik::scan
