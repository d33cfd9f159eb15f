// The argument checks: every code, the order in which they are tried, the limits.
#include <gtest/gtest.h>

#include <vector>

#include "sortlib/sort_internal.h"

namespace fixrec::sort {
namespace {

struct Call {
  const void* table;
  int32_t recordLength = 16, recordCount = 10, keyCount = 1;
  std::vector<SortKey> keys = {{0, 4, 0, 0}};
  int32_t markCount = 0;
  std::vector<int32_t> marks;
  bool nullMarks = true;
  int32_t tieOrder = 0, pickupCutoff = 32;

  int32_t Check() const {
    return CheckSortParameters(table, recordLength, recordCount, keyCount,
                               keys.empty() ? nullptr : keys.data(), markCount,
                               nullMarks ? nullptr : marks.data(), tieOrder, pickupCutoff);
  }
};

TEST(CheckSortParameters, CodesInTheirOrder) {
  const char table[1] = {};
  struct Case {
    const char* why;
    void (*change)(Call&);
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
         c.keyCount = 1000;
         c.keys.assign(1000, {0, 1, 0, 0});
       },
       0},
      {"position below 0", [](Call& c) { c.keys[0].position = -1; }, -5},
      {"position at record length", [](Call& c) { c.keys[0].position = 16; }, -5},
      {"both bad, position in range: length",
       [](Call& c) {
         c.keys[0] = {3, 0, 9, 9};
       },
       -6},
      {"both bad, position out: position",
       [](Call& c) {
         c.keys[0] = {17, 0, 0, 0};
       },
       -5},
      {"length above record", [](Call& c) { c.keys[0].length = 17; }, -6},
      {"runs past the end",
       [](Call& c) {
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
         c.keys[0].type = 5;
       },
       -7},
      {"type", [](Call& c) { c.keys[0].type = 3; }, -8},
      {"second key checked after the first",
       [](Call& c) {
         c.keyCount = 2;
         c.keys = {{0, 4, 9, 0}, {99, 4, 0, 0}};
       },
       -8},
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
         c.marks = {-5};
       },
       0},
      {"negative mark",
       [](Call& c) {
         c.markCount = 2;
         c.nullMarks = false;
         c.marks = {3, -1};
       },
       -11},
      {"mark beyond the table",
       [](Call& c) {
         c.markCount = 1;
         c.nullMarks = false;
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

}  // namespace
}  // namespace fixrec::sort
