// How the sort window scales the time of a sample sort to the whole table.
#ifndef FIXREC_APP_CORE_SORT_ESTIMATE_H
#define FIXREC_APP_CORE_SORT_ESTIMATE_H

#include <cstdint>

namespace fixrec {

// The growth the estimate assumes: N ln N for the quick sorts, N squared for the pickup and
// bubble sorts.
enum class EstimateRule { NLogN, NSquared };

// The sample's counter difference d, measured on n records, scaled to bigN records:
// NSquared bigN * d / n / n * bigN; NLogN floor(bigN ln bigN) * d / floor(n ln n), or d itself
// when bigN equals n. Integer arithmetic, truncated at each step, in this order.
uint64_t ScaleSampleTime(EstimateRule rule, uint64_t d, int32_t bigN, int32_t n);

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_SORT_ESTIMATE_H
