// SUM of float fields: the totals kept in a double, an infinity or NaN carried into the
// total, and only a finite total that becomes infinite refused as an overflow.
#include "batch/record_sum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "batch/field_value.h"

namespace fixrec::batch {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

std::vector<uint8_t> Record(double value) {
  std::vector<uint8_t> record(9, 'K');
  std::memcpy(record.data() + 1, &value, 8);
  return record;
}

TEST(RecordSumTest, CarriesInfinitiesAndNaNAndRefusesOnlyAFiniteOverflow) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double big = std::numeric_limits<double>::max();
  const struct {
    std::vector<double> values;  // of one group, in input order
    bool lastFits;               // whether the last value is added
    double total;                // the kept field afterwards (NaN: a NaN)
    const char* why;
  } cases[] = {
      {{1.0, Inf, 2.0}, true, Inf, "an infinity carries"},
      {{Inf, -Inf}, true, nan, "opposite infinities give NaN"},
      {{1.0, nan, 5.0}, true, nan, "a NaN carries"},
      {{big, big}, false, big, "a finite total that becomes infinite overflows"},
      {{big, Inf}, true, Inf, "an infinity in the input is no overflow"},
      {{0.1, 0.2, 0.3}, true, 0.1 + 0.2 + 0.3, "added in input order"},
  };
  const FieldRef field{1, 8, FieldFormat::Float, {}};
  const RecordSum sum({field}, {SortKey{0, 1, SORT_KEY_CHARACTERS, SORT_ASCENDING}}, 9);
  ASSERT_EQ(sum.FloatFields(), 1u);
  for (const auto& c : cases) {
    std::vector<uint8_t> kept = Record(c.values[0]);
    std::vector<uint8_t> work(sum.WorkBytes());
    double totals[1];
    sum.StartTotals(kept.data(), totals);
    bool fits = true;
    for (size_t i = 1; i < c.values.size(); ++i) {
      fits = sum.Add(kept.data(), Record(c.values[i]).data(), work.data(), totals);
    }
    EXPECT_EQ(fits, c.lastFits) << c.why;
    const double total = ReadFloat(FieldFormat::Float, kept.data() + 1, 8);
    if (std::isnan(c.total)) {
      EXPECT_TRUE(std::isnan(total)) << c.why;
    } else {
      EXPECT_EQ(total, c.total) << c.why;
    }
  }
}

// Half-precision totals are kept in a double: the field is the total rounded, not a sum
// of rounded totals, so twenty thousand 3.0 make 60000 rather than stopping at 8192.
TEST(RecordSumTest, KeepsHalfPrecisionTotalsInADouble) {
  const FieldRef field{1, 2, FieldFormat::FloatBe, {}};
  const RecordSum sum({field}, {SortKey{0, 1, SORT_KEY_CHARACTERS, SORT_ASCENDING}}, 3);
  const std::vector<uint8_t> three = {'K', 0x42, 0x00};
  std::vector<uint8_t> kept = three;
  std::vector<uint8_t> work(sum.WorkBytes());
  double totals[1];
  sum.StartTotals(kept.data(), totals);
  for (int i = 1; i < 20000; ++i)
    ASSERT_TRUE(sum.Add(kept.data(), three.data(), work.data(), totals));
  EXPECT_EQ(ReadFloat(FieldFormat::FloatBe, kept.data() + 1, 2), 60000.0);
  // 65504 is the largest half: 60000 + 6000 would round past it.
  const std::vector<uint8_t> sixThousand = {'K', 0x6D, 0xDC};  // 6000
  ASSERT_EQ(ReadFloat(FieldFormat::FloatBe, sixThousand.data() + 1, 2), 6000.0);
  EXPECT_FALSE(sum.Add(kept.data(), sixThousand.data(), work.data(), totals));
  EXPECT_EQ(ReadFloat(FieldFormat::FloatBe, kept.data() + 1, 2), 60000.0);
}

}  // namespace
}  // namespace fixrec::batch
