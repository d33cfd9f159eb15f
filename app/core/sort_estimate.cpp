#include "app/core/sort_estimate.h"

#include <cmath>

namespace fixrec {
namespace {

// floor(count * ln count), truncated toward zero to 64 bits.
uint64_t NLogN(int32_t count) {
  return static_cast<uint64_t>(static_cast<double>(count) * std::log(static_cast<double>(count)));
}

}  // namespace

uint64_t ScaleSampleTime(EstimateRule rule, uint64_t d, int32_t bigN, int32_t n) {
  const auto N64 = static_cast<uint64_t>(bigN);
  const auto n64 = static_cast<uint64_t>(n);
  if (rule == EstimateRule::NSquared) return N64 * d / n64 / n64 * N64;
  if (bigN == n) return d;
  const uint64_t b = NLogN(n);
  // n is at least 2 here (it is the cap, below N), so b is positive.
  return b == 0 ? d : NLogN(bigN) * d / b;
}

}  // namespace fixrec
