// The argument checks: every code, the order in which they are tried, the limits.
#include <gtest/gtest.h>

#include <vector>

#include "sortlib/sort_internal.h"

namespace fixrec::sort {
namespace {

// One set of arguments for the checks. Apart from table, which has no default and must be set
// before Check runs, the defaults are valid, so a case changes just the fields it is about and the
// code that comes back is due to that change.
struct Call {
  const void* table;
  int32_t recordLength = 16, recordCount = 10, keyCount = 1;
  // The members of a key are position, length, type and direction, in that order.
  std::vector<SortKey> keys = {{0, 4, 0, 0}};
  int32_t markCount = 0;
  std::vector<int32_t> marks;
  // Chooses between null and marks.data(). It is a flag of its own because data() of an empty
  // vector need not be null, while some cases need a null pointer together with a nonzero mark
  // count.
  bool nullMarks = true;
  int32_t tieOrder = 0, pickupCutoff = 32;

  // The checks as the fast quick sort runs them: the common ones, its tie order, the cutoff.
  int32_t Check() const {
    // The first failing check wins. An empty key list is passed as null, which is how the null key
    // array case is made.
    if (const int32_t status = CheckSortParameters(table, recordLength, recordCount, keyCount,
                                                   keys.empty() ? nullptr : keys.data(), markCount,
                                                   nullMarks ? nullptr : marks.data());
        status != SORT_OK) {
      return status;
    }
    if (const int32_t status = CheckTieOrder(tieOrder); status != SORT_OK) return status;
    return CheckPickupCutoff(pickupCutoff);
  }
};

TEST(CheckSortParameters, CodesInTheirOrder) {
  // One byte stands for tables of up to 1 MiB per record, so the parameter checks may test the
  // pointer but must not read the records.
  const char table[1] = {};
  struct Case {
    const char* why;
    void (*change)(Call&);
    // The codes are written as numbers, so renumbering a status constant fails here as well.
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {"valid", [](Call&) {}, 0},
      {"null table beats zero count",
       [](Call& c) {
         c.table = nullptr;
         c.recordCount = 0;
       },
       -1},
      {"record length 0", [](Call& c) { c.recordLength = 0; }, -2},
      {"record length 1 MiB + 1", [](Call& c) { c.recordLength = 1048577; }, -2},
      {"record length 1 MiB", [](Call& c) { c.recordLength = 1048576; }, 0},
      {"record count 0", [](Call& c) { c.recordCount = 0; }, -3},
      {"key count 0", [](Call& c) { c.keyCount = 0; }, -4},
      {"key count 1001", [](Call& c) { c.keyCount = 1001; }, -4},
      {"null key array", [](Call& c) { c.keys.clear(); }, -4},
      {"key count 1000",
       [](Call& c) {
         // The array grows with the count because a valid count lets the check read that many
         // keys. The case with 1001 keeps a single key, so there the count has to be refused
         // before the array is walked.
         c.keyCount = 1000;
         c.keys.assign(1000, {0, 1, 0, 0});
       },
       0},
      {"position below 0", [](Call& c) { c.keys[0].position = -1; }, -5},
      {"position at record length", [](Call& c) { c.keys[0].position = 16; }, -5},
      {"both bad, position in range: length",
       [](Call& c) {
         // Position 3 lies inside the 16-byte record, so length 0 is what gets reported; type 9
         // and direction 9 come later in the order.
         c.keys[0] = {3, 0, 9, 9};
       },
       -6},
      {"both bad, position out: position",
       [](Call& c) {
         // Position 17 is outside the record and is tried before the length, so the bad length 0
         // goes unreported.
         c.keys[0] = {17, 0, 0, 0};
       },
       -5},
      {"length above record", [](Call& c) { c.keys[0].length = 17; }, -6},
      {"runs past the end",
       [](Call& c) {
         // Position 13 and length 4 are each in range, but 13 + 4 = 17 exceeds 16. The overrun
         // counts as a position error, not a length error.
         c.keys[0] = {13, 4, 0, 0};
       },
       -5},
      {"whole record",
       [](Call& c) {
         c.keys[0] = {0, 16, 0, 0};
       },
       0},
      {"direction before type",
       [](Call& c) {
         c.keys[0].direction = 2;
         c.keys[0].type = SORT_KEY_MAX_TYPE + 1;
       },
       -7},
      {"type", [](Call& c) { c.keys[0].type = SORT_KEY_MAX_TYPE + 1; }, -8},
      {"second key checked after the first",
       [](Call& c) {
         c.keyCount = 2;
         // The second key's position 99 would give -5, yet the first key's type is reported: one
         // key is checked completely before the next is looked at.
         c.keys = {{0, 4, SORT_KEY_MAX_TYPE + 1, 0}, {99, 4, 0, 0}};
       },
       -8},
      // Lengths a type cannot have, checked right after the type.
      {"float of three bytes",
       [](Call& c) {
         c.keys[0] = {0, 3, SORT_KEY_FLOAT, 0};
       },
       -18},
      {"big-endian float of two bytes",
       [](Call& c) {
         c.keys[0] = {0, 2, SORT_KEY_FLOAT_BE, 0};
       },
       0},
      {"packed of 16 bytes",
       [](Call& c) {
         c.keys[0] = {0, 16, SORT_KEY_PACKED, 0};
       },
       0},
      {"packed of 17 bytes",
       [](Call& c) {
         // The record grows so that 17 bytes fit. In a 16-byte record the key would fail with -6
         // before its type length was considered.
         c.recordLength = 40;
         c.keys[0] = {0, 17, SORT_KEY_PACKED, 0};
       },
       -18},
      {"zoned of 32 bytes",
       [](Call& c) {
         c.recordLength = 40;
         c.keys[0] = {0, 32, SORT_KEY_ZONED, 0};
       },
       -18},
      {"decimal of 65 bytes",
       [](Call& c) {
         c.recordLength = 80;
         c.keys[0] = {0, 65, SORT_KEY_DECIMAL, 0};
       },
       -18},
      {"time of 4 bytes",
       [](Call& c) {
         c.keys[0] = {0, 4, SORT_KEY_TIME, 0};
       },
       -18},
      {"big-endian integers of any length",
       [](Call& c) {
         c.keyCount = 2;
         // The two keys fill the record exactly, bytes 0 to 2 and 3 to 15.
         c.keys = {{0, 3, SORT_KEY_UNSIGNED_BE, 0}, {3, 13, SORT_KEY_SIGNED_BE, 1}};
       },
       0},
      {"direction before type length",
       [](Call& c) {
         c.keys[0] = {0, 3, SORT_KEY_FLOAT, 2};
       },
       -7},
      {"a key outside the record before its type length",
       [](Call& c) {
         // 14 + 3 = 17 runs past the record, which outranks the float's impossible length of 3.
         c.keys[0] = {14, 3, SORT_KEY_FLOAT, 0};
       },
       -5},
      {"mark count -2", [](Call& c) { c.markCount = -2; }, -9},
      {"mark count 101",
       [](Call& c) {
         c.markCount = 101;
         c.nullMarks = false;
         c.marks.assign(101, 0);
       },
       -9},
      {"mark count 100",
       [](Call& c) {
         c.markCount = 100;
         c.nullMarks = false;
         c.marks.assign(100, 5);
       },
       0},
      {"mark count -1 without pointer", [](Call& c) { c.markCount = -1; }, -10},
      {"mark count -1 with pointer",
       [](Call& c) {
         c.markCount = -1;
         c.nullMarks = false;
         // With mark count -1 the pointer is required but the value behind it is not checked: -5
         // passes here, while a negative mark under a positive count gives -11.
         c.marks = {-5};
       },
       0},
      {"negative mark",
       [](Call& c) {
         c.markCount = 2;
         c.nullMarks = false;
         // The first mark is valid, so the check has to go on to the second one.
         c.marks = {3, -1};
       },
       -11},
      {"mark beyond the table",
       [](Call& c) {
         c.markCount = 1;
         c.nullMarks = false;
         // A mark past the 10 records is accepted; only negative values are refused.
         c.marks = {99};
       },
       0},
      {"tie order 2", [](Call& c) { c.tieOrder = 2; }, -12},
      {"tie order -1", [](Call& c) { c.tieOrder = -1; }, 0},
      {"cutoff 7", [](Call& c) { c.pickupCutoff = 7; }, -13},
      {"cutoff 129", [](Call& c) { c.pickupCutoff = 129; }, -13},
      {"cutoff 8", [](Call& c) { c.pickupCutoff = 8; }, 0},
      {"cutoff 128", [](Call& c) { c.pickupCutoff = 128; }, 0},
      {"mark value before tie order",
       [](Call& c) {
         c.markCount = 1;
         c.nullMarks = false;
         c.marks = {-1};
         c.tieOrder = 5;
       },
       -11},
  };
  for (const auto& c : cases) {
    Call call;
    call.table = table;
    c.change(call);
    EXPECT_EQ(call.Check(), c.expected) << c.why;
  }
}

// Each entry runs the common checks first and then only the options it takes: the
// quick sort its cutoff, the fast quick sort its tie order before its cutoff, the
// pickup and bubble sorts none.
TEST(CheckSortParameters, EachEntryChecksItsOwnOptionsAfterTheCommonOnes) {
  uint8_t table[4] = {};
  const SortKey key{0, 4, SORT_KEY_UNSIGNED, SORT_ASCENDING};
  int32_t badMark = -1;
  struct Case {
    const char* why;
    // The sorts run while the vector is being built, and the loop at the end just compares their
    // results.
    int32_t result;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {"quick: null table before cutoff", QuickSortKeys(nullptr, 4, 1, 1, &key, 0, nullptr, 7), -1},
      {"quick: mark value before cutoff", QuickSortKeys(table, 4, 1, 1, &key, 1, &badMark, 7), -11},
      {"quick: cutoff", QuickSortKeys(table, 4, 1, 1, &key, 0, nullptr, 129), -13},
      {"fast: mark value before tie order",
       QuickSortFastKeys(table, 4, 1, 1, &key, 1, &badMark, 2, 7), -11},
      {"fast: tie order before cutoff", QuickSortFastKeys(table, 4, 1, 1, &key, 0, nullptr, 2, 7),
       -12},
      {"fast: cutoff", QuickSortFastKeys(table, 4, 1, 1, &key, 0, nullptr, 0, 7), -13},
      {"pickup: marks", PicUpSortKeys(table, 4, 1, 1, &key, 1, &badMark), -11},
      {"bubble: marks", BubleSortKeys(table, 4, 1, 1, &key, 1, &badMark), -11},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.why;
}

}  // namespace
}  // namespace fixrec::sort
