// Fuzzes every sort entry with fuzzer-chosen tables, record lengths, key lists (valid
// or not), marks, tie orders and cutoffs. Every call must return a documented code; on
// success the table is in order, holds the same records, the marks name the records
// they named before, and the families with a fixed order of equal records match a
// stable-sort oracle; on a parameter error nothing changed. The fast quick sort with a
// thread count gives the bytes and marks of the one-thread entry, and checks the count
// after every other argument.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "sort_test_support.h"
#include "sortlib/sortlib.h"

namespace {

using fixrec::fuzz::Input;
using fixrec::fuzz::Require;

// A key that lies in the record most of the time, or anything at all.
SortKey ChooseKey(Input& in, int32_t recordLength) {
  const uint8_t shape = in.Byte();
  if (shape < 200) {
    const int32_t type = fixrec::fuzz::KeyTypeOf(in.Byte());
    const int32_t length = fixrec::fuzz::LengthForType(
        type, 1 + in.Byte() % std::min(recordLength, 40), recordLength, in.Byte());
    const int32_t position = in.Byte() % (recordLength - length + 1);
    return {position, length, type, in.Byte() % 2};
  }
  return {in.Int(), in.Int(), in.Int(), in.Int()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fixrec::test;
  Input in(data, size);
  // quick, fast, pickup, bubble, fast with a thread count
  const uint8_t family = in.Byte() % 5;
  const int32_t recordLength = 1 + in.Byte() % 48;
  const uint8_t lengthShape = in.Byte();
  const int32_t passedLength =
      lengthShape < 240 ? recordLength : (lengthShape % 2 ? 0 : SORT_MAX_RECORD_LENGTH + 1);

  std::vector<SortKey> keys(1 + in.Byte() % 4);
  for (auto& key : keys) key = ChooseKey(in, recordLength);
  const uint8_t keyShape = in.Byte();
  const int32_t keyCount = keyShape < 245 ? static_cast<int32_t>(keys.size())
                                          : (keyShape % 2 ? 0 : SORT_MAX_KEY_COUNT + 1);

  std::vector<int32_t> marks(in.Byte() % 5);
  for (auto& mark : marks) mark = in.Byte() < 240 ? in.Byte() % 64 : in.Int();
  const uint8_t markShape = in.Byte();
  int32_t markCount = static_cast<int32_t>(marks.size());
  if (markShape >= 250) markCount = markShape % 2 ? -1 : SORT_MAX_MARK_COUNT + 1;
  const bool nullMarks = markShape >= 240 && markShape < 245;
  if (markCount == -1 && marks.empty()) marks.push_back(0);

  const uint8_t tieByte = in.Byte();
  const int32_t tieOrder = tieByte < 250 ? tieByte % 3 - 1 : static_cast<int8_t>(tieByte);
  const uint8_t cutoffByte = in.Byte();
  const int32_t cutoff = cutoffByte < 250 ? 8 + cutoffByte % 121 : 7 + 122 * (cutoffByte % 2);

  const uint8_t countShape = in.Byte();
  const size_t recordCount = std::min<size_t>(in.Remaining() / recordLength, 300);
  const int32_t passedCount =
      countShape < 250 ? static_cast<int32_t>(recordCount) : -(countShape % 2);
  Table table(in.Rest(), in.Rest() + recordCount * recordLength);
  if (recordCount == 0) table.assign(1, 0);  // a valid address for a call that must fail
  const Table input = table;
  const std::vector<int32_t> marksBefore = marks;
  int32_t* markPointer = nullMarks || marks.empty() ? nullptr : marks.data();

  int32_t status;
  switch (family) {
    case 0:
      status = QuickSortKeys(table.data(), passedLength, passedCount, keyCount, keys.data(),
                             markCount, markPointer, cutoff);
      break;
    case 1:
      status = QuickSortFastKeys(table.data(), passedLength, passedCount, keyCount, keys.data(),
                                 markCount, markPointer, tieOrder, cutoff);
      break;
    case 4: {
      const uint8_t threadByte = in.Byte();
      const int32_t threads = threadByte < 240 ? threadByte % 5 : -1 + 258 * (threadByte % 2);
      Table single = table;
      std::vector<int32_t> singleMarks = marks;
      int32_t* singlePointer = markPointer == nullptr ? nullptr : singleMarks.data();
      const int32_t singleStatus =
          QuickSortFastKeys(single.data(), passedLength, passedCount, keyCount, keys.data(),
                            markCount, singlePointer, tieOrder, cutoff);
      status =
          QuickSortFastKeysThreads(table.data(), passedLength, passedCount, keyCount, keys.data(),
                                   markCount, markPointer, tieOrder, cutoff, threads);
      const bool threadsValid = threads >= 0 && threads <= SORT_MAX_THREAD_COUNT;
      // The thread count is an argument, checked before the fields' contents are read.
      if (threadsValid || (singleStatus != SORT_OK && singleStatus != SORT_BAD_FIELD)) {
        Require(status == singleStatus);
        Require(table == single);
        Require(marks == singleMarks);
      } else {
        Require(status == SORT_BAD_THREAD_COUNT);
      }
      break;
    }
    case 2:
      status = PicUpSortKeys(table.data(), passedLength, passedCount, keyCount, keys.data(),
                             markCount, markPointer);
      break;
    default:
      status = BubleSortKeys(table.data(), passedLength, passedCount, keyCount, keys.data(),
                             markCount, markPointer);
      break;
  }
  Require((status <= 0 && status >= SORT_BAD_KEY_TYPE_LENGTH) ||
          (family == 4 && status == SORT_BAD_THREAD_COUNT));
  Require(status != SORT_NULL_ORDER && status != SORT_BAD_ORDER);
  if (status == SORT_BAD_TIE_ORDER) Require(family == 1 || family == 4);
  if (status == SORT_BAD_PICKUP_CUTOFF) Require(family <= 1 || family == 4);
  if (status != SORT_OK) {
    Require(status != SORT_OUT_OF_MEMORY);  // these tables are small
    Require(table == input);
    Require(marks == marksBefore);
    return 0;
  }

  const std::vector<SortKey> used(keys.begin(), keys.begin() + keyCount);
  Require(InOrder(table, recordLength, used));
  Require(SameRecords(table, input, recordLength));
  Require(SortCheckKeys(table.data(), recordLength, passedCount, keyCount, keys.data()) == 1);
  for (int32_t m = 0; m < std::max(markCount, 0); ++m) {
    const auto before = static_cast<size_t>(marksBefore[m]);
    if (before >= recordCount) {
      Require(marks[m] == marksBefore[m]);
    } else {
      Require(marks[m] >= 0 && static_cast<size_t>(marks[m]) < recordCount);
      Require(std::memcmp(&table[marks[m] * recordLength], &input[before * recordLength],
                          recordLength) == 0);
    }
  }
  const bool inputOrder = family == 3 || (family == 1 && tieOrder == -1);
  if (inputOrder)
    Require(table == Permute(input, recordLength, StableOrder(input, recordLength, used)));
  return 0;
}
