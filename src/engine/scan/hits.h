// What the searchers find, what it settles, and the interface they are fed
// the file's bytes through.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace orvik::scan {

constexpr std::int64_t kChunk = 256;
// A position past any file: nothing found, or no end.
constexpr std::int64_t kNotFound = std::numeric_limits<std::int64_t>::max();

class Hits {
 public:
  // `length`: each pattern's number of digits; `step`: 255 - L. Digits are
  // counted from the start of the file. A part of the walk that begins at
  // chunk `first_chunk` decides only chunks from there on.
  Hits(const std::vector<std::int64_t>& length, std::int64_t step, std::int64_t first_chunk)
      : length_(length), step_(step), first_chunk_(first_chunk), first_(length.size(), kNotFound) {}

  std::int64_t First(std::size_t i) const { return first_[i]; }

  // An occurrence of pattern i at digit `digit`; only the first counts.
  // Defined here so that it inlines: a call in the portable searcher's byte
  // loop cost that loop a fifth of its speed.
  void Record(std::size_t i, std::int64_t digit) {
    if (digit >= first_[i]) return;
    first_[i] = digit;
    settled_at_ = std::min(settled_at_, ChunkOf(i) * step_ + kChunk);
  }

  // Once the data up to this byte has been searched, nothing later can
  // change the answer; kNotFound while nothing has been found.
  std::int64_t settled_at() const { return settled_at_; }

  // The pattern with the smallest (chunk, index), or -1.
  std::int32_t Answer() const;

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

// Consumes the file's bytes in order, block by block, and records in its
// Hits the first occurrence of each pattern that it can see.
class Searcher {
 public:
  virtual ~Searcher() = default;
  // False when the search itself failed; the hits are then incomplete.
  virtual bool Feed(const unsigned char* data, std::size_t n) = 0;
  virtual bool Finish() { return true; }
};

}  // namespace orvik::scan
