// Reading for the deep scan: blocks sized by how long reads take, read here
// or ahead on a reader thread.
#include "block_source.h"

#include <algorithm>
#include <system_error>

namespace orvik::scan {

namespace {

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

// On a slow disk (a damaged drive, a USB stick) a block that took longer
// than kBlockTime makes the next ones proportionally smaller, down to
// kMinBlock; quick blocks let them grow back to the full size. Blocks never
// change the answer.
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

}  // namespace

BlockSource::~BlockSource() {
  if (!reader_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

BlockSource::Block BlockSource::Next() {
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

void BlockSource::NotNeededFrom(std::int64_t end) {
  std::lock_guard lock(mutex_);
  not_needed_from_ = end;
}

bool BlockSource::WantReader() const {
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
void BlockSource::Fill(Slot& s) {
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

void BlockSource::ReadAhead() {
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

}  // namespace orvik::scan
