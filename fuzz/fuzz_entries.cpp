// Fuzzes the public entries that the sort and search targets leave alone, each input taking
// one of five paths:
//   - the one-, two- and three-key forms of every sort family and of the order check give
//     exactly what the general form gives with the same keys (status, table, mark);
//   - SortOrderKeys and ApplySortOrder reproduce QuickSortFastKeys, refuse a NULL or broken
//     order with the documented code and leave everything Untouched then; the entries that
//     take a thread count give the same status and bytes for any valid count, and refuse
//     an invalid one after every other argument;
//   - the k-th allocation of either library fails: every entry that allocates reports out of
//     memory with the documented state of its table, marks, order or list, and nothing leaks;
//   - ShowSortError, ShowSearchError and the error texts hand the documented caption and
//     text to an installed handler, for any code;
//   - the search library's NULL and out-of-range arguments give the documented code in the
//     documented order of checks, write nothing, and KeyHash depends on the bytes only.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "searchlib/search_internal.h"
#include "searchlib/searchlib.h"
#include "sort_test_support.h"
#include "sortlib/sort_internal.h"
#include "sortlib/sortlib.h"

namespace {

using fixrec::fuzz::Input;
using fixrec::fuzz::Require;
using fixrec::test::Table;

// ---- Allocation seams ------------------------------------------------------------------
// Both libraries' allocations counted together; request number failAt (from 1) fails.
struct Allocations {
  static inline int64_t failAt = 0;
  static inline int64_t calls = 0;
  static inline int64_t live = 0;

  static void* Obtain(size_t bytes) {
    if (++calls == failAt) return nullptr;
    void* block = std::malloc(bytes);
    if (block != nullptr) ++live;
    return block;
  }
  static void Release(void* block) {
    if (block == nullptr) return;
    --live;
    std::free(block);
  }
};

// Installs the counting allocations for its lifetime.
class FailingAllocations {
 public:
  explicit FailingAllocations(int64_t failAt) {
    Allocations::failAt = failAt;
    Allocations::calls = 0;
    Allocations::live = 0;
    fixrec::sort::SetAllocationHooks(&Allocations::Obtain, &Allocations::Release);
    fixrec::search::SetAllocationHooks(&Allocations::Obtain, &Allocations::Release);
  }
  ~FailingAllocations() {
    fixrec::sort::SetAllocationHooks(nullptr, nullptr);
    fixrec::search::SetAllocationHooks(nullptr, nullptr);
  }
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  bool failed() const { return Allocations::calls >= Allocations::failAt; }
  int64_t live() const { return Allocations::live; }
};

// ---- Tables and keys -------------------------------------------------------------------
struct Shape {
  int32_t recordLength = 1;
  int32_t recordCount = 0;
  Table table;
};

// A table of at most maxCount records from the input's bytes; always at least one byte, so
// its address is valid even for a call that must fail.
Shape ChooseTable(Input& in, int32_t maxCount) {
  Shape shape;
  shape.recordLength = 1 + in.Byte() % 24;
  const uint8_t mask = in.Byte() % 2 ? 0x03 : 0xFF;  // few distinct bytes: many equal keys
  const size_t count =
      std::min<size_t>(in.Remaining() / static_cast<size_t>(shape.recordLength), maxCount);
  shape.recordCount = static_cast<int32_t>(count);
  shape.table.assign(in.Rest(), in.Rest() + count * static_cast<size_t>(shape.recordLength));
  in.Skip(shape.table.size());
  for (auto& b : shape.table) b &= mask;
  if (shape.table.empty()) shape.table.assign(1, 0);
  return shape;
}

// A key inside the record most of the time, or any four numbers.
SortKey ChooseKey(Input& in, int32_t recordLength) {
  if (in.Byte() < 230) {
    const int32_t type = fixrec::fuzz::KeyTypeOf(in.Byte());
    const int32_t length = fixrec::fuzz::LengthForType(
        type, 1 + in.Byte() % std::min(recordLength, 12), recordLength, in.Byte());
    const int32_t position = in.Byte() % (recordLength - length + 1);
    return {position, length, type, in.Byte() % 2};
  }
  return {in.Int(), in.Int(), in.Int(), in.Int()};
}

std::vector<SortKey> ChooseKeys(Input& in, int32_t recordLength) {
  std::vector<SortKey> keys(1 + in.Byte() % 3);
  for (auto& key : keys) key = ChooseKey(in, recordLength);
  return keys;
}

int32_t ChooseCutoff(Input& in) {
  const uint8_t b = in.Byte();
  return b < 250 ? 8 + b % 121 : 7 + 122 * (b % 2);
}

int32_t ChooseTieOrder(Input& in) {
  const uint8_t b = in.Byte();
  return b < 250 ? b % 3 - 1 : static_cast<int8_t>(b);
}

// A thread count: mostly 0 .. 4, now and then one the library refuses.
int32_t ChooseThreadCount(Input& in) {
  const uint8_t b = in.Byte();
  if (b < 240) return b % 5;
  return b % 2 ? -1 - b % 3 : SORT_MAX_THREAD_COUNT + 1 + b % 3;
}

// ---- Key forms -------------------------------------------------------------------------
enum Family { Quick, Fast, Pickup, Bubble, Check, FamilyCount };

// The n-key form (n = keys.size(), 1 .. 3) of family.
int32_t CallKeyForm(Family family, void* t, int32_t len, int32_t count,
                    const std::vector<SortKey>& keys, int32_t* mark, int32_t tie, int32_t cut) {
  const SortKey& a = keys[0];
  const SortKey& b = keys.size() > 1 ? keys[1] : keys[0];
  const SortKey& c = keys.size() > 2 ? keys[2] : keys[0];
#define K1 a.position, a.length, a.type, a.direction
#define K2 K1, b.position, b.length, b.type, b.direction
#define K3 K2, c.position, c.length, c.type, c.direction
  switch (family * 3 + static_cast<int>(keys.size()) - 1) {
    case Quick * 3:
      return QuickSort1(t, len, count, K1, mark, cut);
    case Quick * 3 + 1:
      return QuickSort2(t, len, count, K2, mark, cut);
    case Quick * 3 + 2:
      return QuickSort3(t, len, count, K3, mark, cut);
    case Fast * 3:
      return QuickSortFast1(t, len, count, K1, mark, tie, cut);
    case Fast * 3 + 1:
      return QuickSortFast2(t, len, count, K2, mark, tie, cut);
    case Fast * 3 + 2:
      return QuickSortFast3(t, len, count, K3, mark, tie, cut);
    case Pickup * 3:
      return PicUpSort1(t, len, count, K1, mark);
    case Pickup * 3 + 1:
      return PicUpSort2(t, len, count, K2, mark);
    case Pickup * 3 + 2:
      return PicUpSort3(t, len, count, K3, mark);
    case Bubble * 3:
      return BubleSort1(t, len, count, K1, mark);
    case Bubble * 3 + 1:
      return BubleSort2(t, len, count, K2, mark);
    case Bubble * 3 + 2:
      return BubleSort3(t, len, count, K3, mark);
    case Check * 3:
      return SortCheck1(t, len, count, K1);
    case Check * 3 + 1:
      return SortCheck2(t, len, count, K2);
    default:
      return SortCheck3(t, len, count, K3);
  }
#undef K1
#undef K2
#undef K3
}

// The general form of family with markCount 1 (mark given) or 0.
int32_t CallGeneralForm(Family family, void* t, int32_t len, int32_t count,
                        const std::vector<SortKey>& keys, int32_t* mark, int32_t tie, int32_t cut) {
  const auto n = static_cast<int32_t>(keys.size());
  const int32_t marks = mark != nullptr ? 1 : 0;
  switch (family) {
    case Quick:
      return QuickSortKeys(t, len, count, n, keys.data(), marks, mark, cut);
    case Fast:
      return QuickSortFastKeys(t, len, count, n, keys.data(), marks, mark, tie, cut);
    case Pickup:
      return PicUpSortKeys(t, len, count, n, keys.data(), marks, mark);
    case Bubble:
      return BubleSortKeys(t, len, count, n, keys.data(), marks, mark);
    default:
      return SortCheckKeys(t, len, count, n, keys.data());
  }
}

void FuzzKeyForms(Input& in) {
  const auto family = static_cast<Family>(in.Byte() % FamilyCount);
  Shape shape = ChooseTable(in, 64);
  const std::vector<SortKey> keys = ChooseKeys(in, shape.recordLength);
  const int32_t tie = ChooseTieOrder(in);
  const int32_t cutoff = ChooseCutoff(in);
  const uint8_t markByte = in.Byte();
  const bool withMark = markByte % 4 != 0;
  const int32_t markValue = markByte < 240 ? markByte % 70 : -1 - markByte % 3;
  const uint8_t argumentByte = in.Byte();
  // Now and then a NULL table or a record length or count the library refuses.
  void* tableAddress = argumentByte == 255 ? nullptr : shape.table.data();
  const int32_t length = argumentByte == 254 ? 0 : shape.recordLength;
  const int32_t count = argumentByte == 253 ? -1 : shape.recordCount;

  Table general = shape.table;
  int32_t generalMark = markValue;
  int32_t formMark = markValue;
  const int32_t expected =
      CallGeneralForm(family, tableAddress ? general.data() : nullptr, length, count, keys,
                      withMark ? &generalMark : nullptr, tie, cutoff);
  const int32_t status = CallKeyForm(family, tableAddress, length, count, keys,
                                     withMark ? &formMark : nullptr, tie, cutoff);
  Require(status == expected);
  Require(shape.table == general);
  Require(formMark == generalMark);
  if (family != Check && status < 0) Require(formMark == markValue);
}

// ---- Sort order ------------------------------------------------------------------------
void FuzzSortOrder(Input& in) {
  Shape shape = ChooseTable(in, 80);
  const std::vector<SortKey> keys = ChooseKeys(in, shape.recordLength);
  const int32_t tie = ChooseTieOrder(in);
  const bool nullOrder = in.Byte() % 16 == 0;
  const auto n = static_cast<int32_t>(keys.size());
  const int32_t count = shape.recordCount;

  constexpr int32_t Untouched = -123456;
  std::vector<int32_t> order(std::max<size_t>(shape.recordCount, 1), Untouched);
  const Table before = shape.table;
  const int32_t status = SortOrderKeys(shape.table.data(), shape.recordLength, count, n,
                                       keys.data(), tie, nullOrder ? nullptr : order.data());
  Require(shape.table == before);  // never written
  Table fast = before;
  const int32_t fastStatus = QuickSortFastKeys(fast.data(), shape.recordLength, count, n,
                                               keys.data(), 0, nullptr, tie, 32);
  // A NULL order is an argument, refused before the fields' contents are read.
  if (fastStatus != SORT_OK && !(fastStatus == SORT_BAD_FIELD && nullOrder)) {
    Require(status == fastStatus);
  } else {
    Require(status == (nullOrder ? SORT_NULL_ORDER : SORT_OK));
  }
  if (status != SORT_OK) {
    Require(order == std::vector<int32_t>(order.size(), Untouched));
    Require(ApplySortOrder(shape.table.data(), shape.recordLength, std::max(count, 1), nullptr) ==
            SORT_NULL_ORDER);
    Require(ApplySortOrder(nullptr, shape.recordLength, 1, order.data()) == SORT_NULL_TABLE);
    Require(ApplySortOrder(shape.table.data(), 0, 1, order.data()) == SORT_BAD_RECORD_LENGTH);
    Require(ApplySortOrder(shape.table.data(), shape.recordLength, 0, order.data()) ==
            SORT_BAD_RECORD_COUNT);
    Require(shape.table == before);
    return;
  }
  Table applied = before;
  Require(ApplySortOrder(applied.data(), shape.recordLength, count, order.data()) == SORT_OK);
  Require(applied == fast);

  // The same through the entries that take a thread count.
  const int32_t threads = ChooseThreadCount(in);
  const bool threadsValid = threads >= 0 && threads <= SORT_MAX_THREAD_COUNT;
  std::vector<int32_t> threadOrder(order.size(), Untouched);
  const int32_t orderStatus = SortOrderKeysThreads(before.data(), shape.recordLength, count, n,
                                                   keys.data(), tie, threadOrder.data(), threads);
  Require(orderStatus == (threadsValid ? SORT_OK : SORT_BAD_THREAD_COUNT));
  if (threadsValid) Require(threadOrder == order);
  Table threaded = before;
  int32_t mark = count / 2;
  int32_t singleMark = mark;
  Table single = before;
  Require(QuickSortFastKeys(single.data(), shape.recordLength, count, n, keys.data(), 1,
                            &singleMark, tie, 32) == SORT_OK);
  const int32_t sortStatus = QuickSortFastKeysThreads(threaded.data(), shape.recordLength, count, n,
                                                      keys.data(), 1, &mark, tie, 32, threads);
  Require(sortStatus == orderStatus);
  Require(threaded == (threadsValid ? single : before));
  Require(mark == (threadsValid ? singleMark : count / 2));

  // An order that is not a permutation is refused, the table Untouched.
  if (count >= 2) {
    std::vector<int32_t> broken = order;
    const uint8_t how = in.Byte();
    if (how % 2) {
      broken[in.Byte() % count] = broken[in.Byte() % count];  // a repeat (or no change)
    } else {
      broken[in.Byte() % count] = how < 128 ? count : -1 - in.Byte();
    }
    const bool permutation = [&] {
      std::vector<bool> seen(count);
      for (int32_t index : broken) {
        if (index < 0 || index >= count || seen[index]) return false;
        seen[index] = true;
      }
      return true;
    }();
    Table target = before;
    const int32_t result = ApplySortOrder(target.data(), shape.recordLength, count, broken.data());
    Require(result == (permutation ? SORT_OK : SORT_BAD_ORDER));
    if (!permutation) Require(target == before);
  }
}

// ---- Out of memory ---------------------------------------------------------------------
void FuzzSortOutOfMemory(Input& in, int entry) {
  Shape shape = ChooseTable(in, 60);
  const std::vector<SortKey> keys = ChooseKeys(in, shape.recordLength);
  const int32_t count = shape.recordCount;
  const auto n = static_cast<int32_t>(keys.size());
  int32_t mark = count > 0 ? in.Byte() % count : 0;
  const int32_t markBefore = mark;
  const Table before = shape.table;
  std::vector<int32_t> order(std::max<size_t>(count, 1), -7);
  std::vector<int32_t> identity(order.size());
  for (size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<int32_t>(i);

  FailingAllocations allocations(1 + in.Byte() % 3);
  int32_t tie = 0;
  int32_t status = SORT_OK;
  switch (entry) {
    case 0:
      status =
          QuickSortKeys(shape.table.data(), shape.recordLength, count, n, keys.data(), 1, &mark, 8);
      break;
    case 1:
      tie = ChooseTieOrder(in) % 2;
      status = QuickSortFastKeys(shape.table.data(), shape.recordLength, count, n, keys.data(), 1,
                                 &mark, tie, 8);
      break;
    case 2:
      status = SortOrderKeys(shape.table.data(), shape.recordLength, count, n, keys.data(), -1,
                             order.data());
      break;
    default:
      status = ApplySortOrder(shape.table.data(), shape.recordLength, std::max(count, 1),
                              identity.data());
      break;
  }
  Require(allocations.live() == 0);
  if (status != SORT_OUT_OF_MEMORY) {
    // With tie order 0 the fast quick sort partitions when the radix sort's memory is
    // refused: a sorted table despite a refusal.
    const bool partitioned = entry == 1 && tie == 0 && status == SORT_OK;
    Require(!allocations.failed() || status != SORT_OK || partitioned);
    if (partitioned) {
      Require(SortCheckKeys(shape.table.data(), shape.recordLength, count, n, keys.data()) == 1);
    }
    return;
  }
  Require(allocations.failed());
  if (entry == 0) {
    // The quick sort may have moved records: the same records, the mark still on its record.
    Require(fixrec::test::SameRecords(shape.table, before, shape.recordLength));
    const size_t length = shape.recordLength;
    Require(std::memcmp(&shape.table[mark * length], &before[markBefore * length], length) == 0);
  } else {
    Require(shape.table == before);
    Require(mark == markBefore);
    Require(order == std::vector<int32_t>(order.size(), -7));
  }
}

void FuzzSearchOutOfMemory(Input& in, int entry) {
  Shape shape = ChooseTable(in, 40);
  const int32_t keyLength = 1 + in.Byte() % shape.recordLength;
  FailingAllocations allocations(1 + in.Byte() % 3);
  if (entry == 0) {
    HashList list;
    std::memset(&list, 0xA5, sizeof list);
    if (HashListInit(&list, 1 + in.Byte() % 50) == 0) {
      Require(HashLastError == HASH_OUT_OF_MEMORY && allocations.failed());
      Require(list.buckets == nullptr && list.nodes == nullptr);
    }
    Require(HashListFree(&list) == 1);
  } else if (entry == 1) {
    HashList list;
    const bool ready = HashListInit(&list, std::max(shape.recordCount, 1)) == 1;
    if (ready) {
      for (int32_t i = 0; i < shape.recordCount; ++i) {
        void* record = &shape.table[i * static_cast<size_t>(shape.recordLength)];
        Require(HashListAdd(&list, KeyHash(record, keyLength), record) == 1);
      }
      PackedIndex* index = PackedIndexBuild(&list);
      if (index == nullptr) {
        Require(HashLastError == HASH_OUT_OF_MEMORY && allocations.failed());
        // The list still holds every record.
        int32_t walked = 0;
        for (int32_t i = 0; i < shape.recordCount; ++i) {
          const void* record = &shape.table[i * static_cast<size_t>(shape.recordLength)];
          bool found = false;
          for (void* r = HashListFirst(&list, KeyHash(record, keyLength)); HashLastError == HASH_OK;
               r = HashListNext(&list)) {
            found = found || r == record;
          }
          walked += found ? 1 : 0;
        }
        Require(walked == shape.recordCount);
      } else {
        Require(PackedIndexFree(index) == 1);
      }
    }
    Require(HashListFree(&list) == 1);
  } else {
    HashSearch* search = HashSearchBuild(shape.table.data(), shape.recordLength,
                                         std::max(shape.recordCount, 1), 0, keyLength);
    if (search == nullptr) {
      Require(HashLastError == HASH_OUT_OF_MEMORY && allocations.failed());
    } else {
      Require(HashSearchFree(search) == 1);
    }
  }
  Require(allocations.live() == 0);
}

// ---- Messages --------------------------------------------------------------------------
struct Shown {
  static inline std::vector<std::pair<std::string, std::string>> messages;
  static void Record(const char* caption, const char* text) {
    messages.emplace_back(caption, text);
  }
};

void FuzzMessages(Input& in) {
  const uint8_t shape = in.Byte();
  const int32_t code = shape < 200 ? static_cast<int32_t>(shape % 24) - 20 : in.Int();

  Shown::messages.clear();
  const SortMessageHandler previousSort = SetSortMessageHandler(&Shown::Record);
  const int32_t sortResult = ShowSortError(code);
  Require(SetSortMessageHandler(previousSort) == &Shown::Record);
  const char* sortText = SortErrorText(code);
  if (code >= SORT_BAD_THREAD_COUNT && code <= -1) {
    Require(sortResult == 1 && sortText != nullptr && *sortText != '\0');
    Require(Shown::messages.size() == 1 && Shown::messages[0].first == "SortError" &&
            Shown::messages[0].second == sortText);
  } else if (code == 0) {
    Require(sortResult == 0 && sortText == nullptr);
    Require(Shown::messages.size() == 1 && Shown::messages[0].first.empty() &&
            !Shown::messages[0].second.empty());
  } else {
    Require(sortResult == 0 && sortText == nullptr && Shown::messages.empty());
  }

  Shown::messages.clear();
  const SearchMessageHandler previousSearch = SetSearchMessageHandler(&Shown::Record);
  Require(ShowSearchError(code) == 1);
  Require(SetSearchMessageHandler(previousSearch) == &Shown::Record);
  const char* searchText = SearchErrorText(code);
  if (code >= HASH_KEY_LENGTH_MISMATCH && code <= 0) {
    Require(searchText != nullptr && *searchText != '\0');
    Require(Shown::messages.size() == 1 && Shown::messages[0].first.empty() &&
            Shown::messages[0].second == searchText);
  } else {
    Require(searchText == nullptr && Shown::messages.empty());
  }
}

// ---- Search arguments ------------------------------------------------------------------
// The code HashSearchBuild documents for these arguments, in its order of checks.
int32_t ExpectedBuildCode(bool table, int32_t length, int32_t count, int32_t position,
                          int32_t keyLength) {
  if (!table) return HASH_NULL_TABLE;
  if (length < 1 || length > HASH_MAX_RECORD_LENGTH) return HASH_BAD_RECORD_LENGTH;
  if (count < 1) return HASH_BAD_RECORD_COUNT;
  if (position < 0 || position > length) return HASH_KEY_OUTSIDE_RECORD;
  if (keyLength < 1 || keyLength > length) return HASH_BAD_KEY_LENGTH;
  if (static_cast<int64_t>(position) + keyLength > length) return HASH_KEY_OUTSIDE_RECORD;
  return HASH_OK;
}

int32_t Wild(Input& in, int32_t fitting) {
  const uint8_t b = in.Byte();
  if (b < 160) return fitting;
  if (b < 200) return static_cast<int8_t>(in.Byte());
  return in.Int();
}

void FuzzSearchArguments(Input& in) {
  Shape shape = ChooseTable(in, 32);
  const bool table = in.Byte() % 8 != 0;
  const int32_t length = Wild(in, shape.recordLength);
  // A count or length beyond the bytes held is fine only when it is refused first.
  const int32_t count = Wild(in, std::max(shape.recordCount, 1));
  const int32_t keyLength = Wild(in, 1 + in.Byte() % shape.recordLength);
  const int32_t fittingKey = std::clamp(keyLength, 1, shape.recordLength);
  const int32_t position = Wild(in, in.Byte() % (shape.recordLength - fittingKey + 1));
  const int32_t expected = ExpectedBuildCode(table, length, count, position, keyLength);
  const bool fits = length == shape.recordLength && count <= std::max(shape.recordCount, 1) &&
                    static_cast<size_t>(length) * count <= shape.table.size();
  if (expected == HASH_OK && !fits) return;  // would read beyond the table
  const Table before = shape.table;
  HashSearch* search =
      HashSearchBuild(table ? shape.table.data() : nullptr, length, count, position, keyLength);
  Require(HashLastError == expected);
  Require((search != nullptr) == (expected == HASH_OK));
  Require(shape.table == before);
  if (search != nullptr) {
    std::vector<uint8_t> key(keyLength);
    Require(HashFind(nullptr, key.data(), keyLength) == nullptr &&
            HashLastError == HASH_BAD_PARAMETER);
    Require(HashFind(search, nullptr, keyLength) == nullptr && HashLastError == HASH_BAD_PARAMETER);
    Require(HashFind(search, key.data(), keyLength + 1 + in.Byte() % 3) == nullptr &&
            HashLastError == HASH_KEY_LENGTH_MISMATCH);
    Require(HashSearchFree(search) == 1 && HashLastError == HASH_OK);
  }
  Require(HashFindNext(nullptr) == nullptr && HashLastError == HASH_BAD_PARAMETER);
  Require(HashSearchFree(nullptr) == 0 && HashLastError == HASH_BAD_PARAMETER);
  Require(PackedIndexFree(nullptr) == 0 && HashLastError == HASH_BAD_PARAMETER);

  // Lists: NULL, a capacity below 1, a list that was never set up or is released.
  const int32_t capacity = in.Byte() % 2 ? -static_cast<int32_t>(in.Byte()) : in.Int() | INT32_MIN;
  HashList list;
  std::memset(&list, 0x5A, sizeof list);
  Require(HashListInit(nullptr, 1) == 0 && HashLastError == HASH_BAD_PARAMETER);
  Require(HashListInit(&list, capacity) == 0 && HashLastError == HASH_BAD_PARAMETER);
  Require(list.buckets == nullptr && list.nodes == nullptr);
  Require(HashListFirst(&list, in.Word()) == nullptr && HashLastError == HASH_BAD_PARAMETER);
  Require(PackedIndexBuild(&list) == nullptr && HashLastError == HASH_BAD_PARAMETER);
  Require(PackedIndexBuild(nullptr) == nullptr && HashLastError == HASH_BAD_PARAMETER);
  Require(HashListAdd(&list, in.Word(), nullptr) == 0 && HashLastError == HASH_LIST_FULL);
  Require(HashListAdd(nullptr, 0, nullptr) == 0 && HashLastError == HASH_BAD_PARAMETER);
  Require(HashListNext(nullptr) == nullptr && HashLastError == HASH_BAD_PARAMETER);
  Require(HashListFree(nullptr) == 0 && HashLastError == HASH_BAD_PARAMETER);
  Require(HashListFree(&list) == 1 && HashLastError == HASH_OK);

  // KeyHash: the bytes decide, not their address; nothing is read for a NULL key or a
  // length below 1. HashLastError is left alone.
  HashLastError = -77;
  const size_t bytes = std::min<size_t>(shape.table.size(), 40);
  std::array<uint8_t, 48> moved{};
  const size_t shift = 1 + in.Byte() % 7;
  std::memcpy(moved.data() + shift, shape.table.data(), bytes);
  const auto n = static_cast<int32_t>(bytes);
  Require(KeyHash(shape.table.data(), n) == KeyHash(moved.data() + shift, n));
  Require(KeyHash(nullptr, n) == 0 && KeyHash(moved.data(), 0) == 0);
  Require(KeyHash(moved.data(), -1 - in.Byte()) == 0);
  Require(HashLastError == -77);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t path = in.Byte();
  switch (path % 8) {
    case 0:
    case 1:
      FuzzKeyForms(in);
      break;
    case 2:
      FuzzSortOrder(in);
      break;
    case 3:
      FuzzSortOutOfMemory(in, path / 8 % 4);
      break;
    case 4:
      FuzzSearchOutOfMemory(in, path / 8 % 3);
      break;
    case 5:
      FuzzMessages(in);
      break;
    default:
      FuzzSearchArguments(in);
      break;
  }
  return 0;
}
