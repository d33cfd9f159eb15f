// Fuzzes the search library. (1) A fuzzer-chosen table and key field: every record
// that HashFind / HashFindNext return, in order, equals a linear scan for the same key.
// (2) A fuzzer-chosen sequence of list operations checked against a model of the
// buckets: results and HashLastError codes stay the documented ones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "searchlib/searchlib.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return offset_ < size_ ? data_[offset_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  bool Empty() const { return offset_ >= size_; }
  size_t Remaining() const { return size_ - offset_; }
  const uint8_t* Rest() const { return data_ + offset_; }
  void Skip(size_t n) { offset_ += std::min(n, Remaining()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

void Require(bool condition) {
  if (!condition) std::abort();
}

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

void FuzzListOperations(Input& in) {
  const int32_t capacity = 1 + in.Byte() % 40;
  HashList list;
  Require(HashListInit(&list, capacity) == 1 && HashLastError == HASH_OK);
  std::vector<std::vector<void*>> model(4);  // buckets used: 0, 1, 0x7FFF, 0xFFFF
  const uint16_t buckets[] = {0, 1, 0x7FFF, 0xFFFF};
  static uint8_t records[64];
  int32_t used = 0;
  bool released = false;
  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    const uint8_t op = in.Byte() % 5;
    const size_t b = in.Byte() % 4;
    if (op == 0) {
      void* record = in.Byte() % 8 == 0 ? nullptr : &records[in.Byte() % 64];
      const int32_t result = HashListAdd(&list, buckets[b], record);
      if (!released && used < capacity) {
        Require(result == 1 && HashLastError == HASH_OK);
        model[b].push_back(record);
        ++used;
      } else {
        Require(result == 0 && HashLastError == HASH_LIST_FULL);
      }
    } else if (op == 1 && !released) {
      void* record = HashListFirst(&list, buckets[b]);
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
    } else if (op == 2 && !released) {
      PackedIndex* index = PackedIndexBuild(&list);
      Require(index != nullptr && HashLastError == HASH_OK);
      for (size_t k = 0; k < 4; ++k) {
        int32_t n = -1;
        void* const* slots = PackedIndexBucket(index, buckets[k], &n);
        Require(n == static_cast<int32_t>(model[k].size()));
        for (int32_t s = 0; s < n; ++s) Require(slots[s] == model[k][s]);
        Require(slots[n] == nullptr);
      }
      Require(PackedIndexFree(index) == 1);
    } else if (op == 3) {
      Require(HashListFree(&list) == 1 && HashLastError == HASH_OK);
      released = true;
    } else if (op == 4) {
      Require(HashListAdd(nullptr, 0, nullptr) == 0 && HashLastError == HASH_BAD_PARAMETER);
      Require(HashListFirst(nullptr, 0) == nullptr && HashLastError == HASH_BAD_PARAMETER);
    }
  }
  Require(HashListFree(&list) == 1);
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
