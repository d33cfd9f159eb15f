// Fuzzes the search library. (1) A fuzzer-chosen table and key field: every record
// that HashFind / HashFindNext return, in order, equals a linear scan for the same key.
// (2) A fuzzer-chosen sequence of list operations checked against a model of the
// buckets: results and HashLastError codes stay the documented ones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "searchlib/searchlib.h"

namespace {

using fixrec::fuzz::Input;
using fixrec::fuzz::Require;

void FuzzOneCallSearch(Input& in) {
  const int32_t recordLength = 1 + in.Byte() % 32;
  const int32_t keyLength = 1 + in.Byte() % recordLength;
  const int32_t keyPosition = in.Byte() % (recordLength - keyLength + 1);
  // Few distinct bytes make many equal keys.
  const uint8_t mask = in.Byte() % 2 ? 0x01 : 0xFF;
  const size_t count = std::min<size_t>(in.Remaining() / recordLength, 200);
  if (count == 0) return;
  std::vector<uint8_t> table(in.Rest(), in.Rest() + count * recordLength);
  in.Skip(count * recordLength);
  for (auto& b : table) b &= mask;

  HashSearch* search = HashSearchBuild(table.data(), recordLength, static_cast<int32_t>(count),
                                       keyPosition, keyLength);
  Require(search != nullptr && HashLastError == HASH_OK);
  Require(HashFindNext(search) == nullptr && HashLastError == HASH_END_OF_LIST);
  for (size_t probe = 0; probe < 8; ++probe) {
    std::vector<uint8_t> key(keyLength);
    const size_t from = in.Byte() % count;
    std::memcpy(key.data(), &table[from * recordLength + keyPosition], keyLength);
    if (probe % 2) key[in.Byte() % keyLength] ^= 1;  // often a key that is not there

    std::vector<const void*> expected;
    for (size_t i = 0; i < count; ++i) {
      if (std::memcmp(&table[i * recordLength + keyPosition], key.data(), keyLength) == 0) {
        expected.push_back(&table[i * recordLength]);
      }
    }
    std::vector<const void*> found;
    for (void* record = HashFind(search, key.data(), keyLength); HashLastError == HASH_OK;
         record = HashFindNext(search)) {
      found.push_back(record);
      Require(found.size() <= count);
    }
    Require(HashLastError == HASH_END_OF_LIST);
    Require(found == expected);
    Require(HashFind(search, key.data(), keyLength + 1) == nullptr &&
            HashLastError == HASH_KEY_LENGTH_MISMATCH);
  }
  Require(HashSearchFree(search) == 1);
}

// Setting up a list writes all 65536 buckets, a cost no small input should pay: one list of
// the largest capacity lives across inputs. Each input starts from an empty list of its own
// capacity (nodes beyond it are treated as taken) and empties the few buckets it used
// afterwards through the control block's visible fields, returning the list to the state
// HashListInit leaves (empty buckets, a zeroed pool), so its cost follows its length.
constexpr int32_t LargestCapacity = 40;
constexpr uint16_t ListBuckets[] = {0, 1, 0x7FFF, 0xFFFF};

HashList& SharedList() {
  static HashList list = [] {
    HashList made;
    Require(HashListInit(&made, LargestCapacity) == 1);
    return made;
  }();
  if (list.buckets == nullptr) Require(HashListInit(&list, LargestCapacity) == 1);
  return list;
}

void EmptyUsedBuckets(HashList& list) {
  if (list.buckets == nullptr) return;  // released by the input: set up again next time
  for (uint16_t bucket : ListBuckets) {
    list.buckets[bucket].first = nullptr;
    list.buckets[bucket].tail = &list.buckets[bucket].first;
  }
  std::memset(static_cast<void*>(list.nodes), 0, sizeof(HashNode) * LargestCapacity);
  list.nextFree = list.nodes;
  list.poolEnd = list.nodes + LargestCapacity;
  list.cursor = nullptr;
}

void FuzzListOperations(Input& in) {
  const int32_t capacity = 1 + in.Byte() % LargestCapacity;
  HashList& list = SharedList();
  list.poolEnd = list.nodes + capacity;  // the pool this input may fill
  std::vector<std::vector<void*>> model(4);
  static uint8_t records[64];
  int32_t used = 0;
  bool released = false;
  bool packed = false;
  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    const uint8_t op = in.Byte() % 5;
    const size_t b = in.Byte() % 4;
    if (op == 0) {
      void* record = in.Byte() % 8 == 0 ? nullptr : &records[in.Byte() % 64];
      const int32_t result = HashListAdd(&list, ListBuckets[b], record);
      if (!released && used < capacity) {
        Require(result == 1 && HashLastError == HASH_OK);
        model[b].push_back(record);
        ++used;
      } else {
        Require(result == 0 && HashLastError == HASH_LIST_FULL);
      }
    } else if (op == 1 && !released) {
      void* record = HashListFirst(&list, ListBuckets[b]);
      if (model[b].empty()) {
        Require(record == nullptr && HashLastError == HASH_END_OF_LIST);
        continue;
      }
      std::vector<void*> walked = {record};
      Require(HashLastError == HASH_OK);
      for (void* next = HashListNext(&list); HashLastError == HASH_OK; next = HashListNext(&list)) {
        walked.push_back(next);
        Require(walked.size() <= model[b].size());
      }
      Require(HashLastError == HASH_END_OF_LIST && walked == model[b]);
      Require(HashListNext(&list) == nullptr && HashLastError == HASH_END_OF_LIST);
    } else if (op == 2 && !released && !packed) {
      // Packing reads every bucket; once per input keeps the input's cost in bounds.
      packed = true;
      PackedIndex* index = PackedIndexBuild(&list);
      Require(index != nullptr && HashLastError == HASH_OK);
      for (size_t k = 0; k < 4; ++k) {
        int32_t n = -1;
        void* const* slots = PackedIndexBucket(index, ListBuckets[k], &n);
        Require(n == static_cast<int32_t>(model[k].size()));
        for (int32_t s = 0; s < n; ++s) Require(slots[s] == model[k][s]);
        Require(slots[n] == nullptr);
      }
      Require(PackedIndexFree(index) == 1);
    } else if (op == 3 && in.Byte() % 4 == 0) {
      Require(HashListFree(&list) == 1 && HashLastError == HASH_OK);
      released = true;
    } else if (op == 4) {
      Require(HashListAdd(nullptr, 0, nullptr) == 0 && HashLastError == HASH_BAD_PARAMETER);
      Require(HashListFirst(nullptr, 0) == nullptr && HashLastError == HASH_BAD_PARAMETER);
    }
  }
  EmptyUsedBuckets(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  if (in.Byte() % 2) {
    FuzzOneCallSearch(in);
  } else {
    FuzzListOperations(in);
  }
  return 0;
}
