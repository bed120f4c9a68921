// What the benchmark programs share: failing loudly, a seeded generator, the
// median of repeated timings.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace orvik::test {

using Clock = std::chrono::steady_clock;

// Says what failed (with errno's text) and ends the benchmark.
[[noreturn]] inline void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

// SplitMix64: the same bytes from the same seed on every machine.
inline std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// The middle one of repeated figures: one disturbed run does not move it.
inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace orvik::test
