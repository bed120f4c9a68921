// The chunked walk that defines ScanFile's result, written out literally:
// read 256 bytes, make their hex text, try each pattern with find, seek back
// L + 1 bytes, until a read comes back short. The fast scan must agree with
// it on every file, so this stays as plain as it can be.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "files.h"
#include "hex.h"

namespace orvik::test {

inline std::int32_t ReferenceWalk(InputFile& file, const std::vector<std::string>& patterns) {
  if (patterns.empty()) return -1;
  std::int64_t longest = 0;
  for (const auto& p : patterns) {
    if (p.empty()) return -1;
    longest = std::max<std::int64_t>(longest, static_cast<std::int64_t>(p.size()));
  }
  if (longest > 254) return -1;

  unsigned char chunk[256];
  std::int64_t position = 0;
  for (;;) {
    const std::int64_t n = file.ReadAt(position, chunk, sizeof chunk);
    const std::string hex = BufToHex(chunk, n);
    for (std::size_t i = 0; i < patterns.size(); ++i)
      if (hex.find(patterns[i]) != std::string::npos) return static_cast<std::int32_t>(i);
    if (n < 256) return -1;
    position += n;            // the read advanced the position
    position -= longest + 1;  // and the walk seeks back L + 1 bytes
  }
}

// A file held in memory, which reads may share across threads. Reads from
// `fail_from` on fail with -1, and a read that reaches past it stops there,
// as a disk with a bad spot would answer. The bad spot ends at `fail_to`
// (never by default): reads from there on succeed again, so a scan that
// searches parts of a file at once meets data beyond the point where the
// walk ended. With `fail_result` 0 the bad spot reads as the end of the
// file instead, as if the file had been cut short there and grown again.
class MemoryFile : public InputFile {
 public:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

  explicit MemoryFile(std::string data, std::int64_t fail_from = -1, std::int64_t fail_to = kNever,
                      std::int64_t fail_result = -1)
      : data_(std::move(data)),
        fail_from_(fail_from),
        fail_to_(fail_to),
        fail_result_(fail_result) {}

  std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) override {
    ++reads_;
    std::int64_t end = static_cast<std::int64_t>(data_.size());
    if (offset < 0) return -1;
    if (fail_from_ >= 0 && offset < fail_to_) {
      if (offset >= fail_from_) return fail_result_;
      end = std::min(end, fail_from_);
    }
    if (offset >= end) return 0;
    const auto count = std::min<std::int64_t>(static_cast<std::int64_t>(n), end - offset);
    std::memcpy(buf, data_.data() + offset, static_cast<std::size_t>(count));
    for (std::int64_t seen = furthest_.load();
         seen < offset + count && !furthest_.compare_exchange_weak(seen, offset + count);) {
    }
    return count;
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }

  int reads() const { return reads_; }
  std::int64_t furthest() const { return furthest_; }  // end of the furthest byte read

 private:
  std::string data_;
  std::int64_t fail_from_;
  std::int64_t fail_to_;
  std::int64_t fail_result_;
  std::atomic<int> reads_{0};
  std::atomic<std::int64_t> furthest_{0};
};

}  // namespace orvik::test
