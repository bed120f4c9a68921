// An open file, read at offsets: what the file services hand out and what
// the deep scan reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvik {

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to n bytes at offset: the number read (0 at the end), or -1 with
  // errno set. The deep scan may call it from two threads at once.
  virtual std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) = 0;
  // Current size in bytes, or -1 with errno set.
  virtual std::int64_t Size() = 0;
};

}  // namespace orvik
