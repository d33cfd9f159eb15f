// Helpers shared by the search library tests: a counting allocator that can fail
// the k-th allocation, a capture of the message handler, and small tables.
#ifndef FIXREC_TESTS_SEARCHLIB_SEARCH_TEST_SUPPORT_H
#define FIXREC_TESTS_SEARCHLIB_SEARCH_TEST_SUPPORT_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "searchlib/search_internal.h"
#include "searchlib/searchlib.h"

namespace fixrec::test {

// Installs a malloc-backed allocator for the life of the object that counts calls
// and live blocks and returns null at call number failAt (0: never).
class AllocationProbe {
 public:
  explicit AllocationProbe(int64_t failAt = 0) {
    failAt_ = failAt;
    calls_ = 0;
    live_ = 0;
    search::SetAllocationHooks(&Allocate, &Release);
  }
  ~AllocationProbe() { search::SetAllocationHooks(nullptr, nullptr); }
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  int64_t calls() const { return calls_; }
  int64_t live() const { return live_; }

 private:
  static void* Allocate(size_t bytes) {
    if (++calls_ == failAt_) return nullptr;
    void* block = std::malloc(bytes);
    if (block != nullptr) ++live_;
    return block;
  }
  static void Release(void* block) {
    --live_;
    std::free(block);
  }
  static inline int64_t failAt_ = 0;
  static inline int64_t calls_ = 0;
  static inline int64_t live_ = 0;
};

// Replaces the message handler for the life of the object and records every call.
class MessageCapture {
 public:
  struct Message {
    std::string caption;
    std::string text;
  };
  MessageCapture() {
    messages_.clear();
    previous_ = SetSearchMessageHandler(&Record);
  }
  ~MessageCapture() { SetSearchMessageHandler(previous_); }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  const std::vector<Message>& messages() const { return messages_; }

 private:
  static void Record(const char* caption, const char* text) {
    messages_.push_back({caption, text});
  }
  static inline std::vector<Message> messages_;
  SearchMessageHandler previous_ = nullptr;
};

// A table of fixed-length records, zero-filled, with helpers to place keys.
struct RecordTable {
  RecordTable(int32_t recordLength, int32_t recordCount)
      : recordLength(recordLength),
        recordCount(recordCount),
        bytes(static_cast<size_t>(recordLength) * static_cast<size_t>(recordCount)) {}

  uint8_t* record(int32_t k) { return bytes.data() + static_cast<size_t>(k) * recordLength; }
  void setKey(int32_t k, int32_t position, const std::string& key) {
    std::memcpy(record(k) + position, key.data(), key.size());
  }

  int32_t recordLength;
  int32_t recordCount;
  std::vector<uint8_t> bytes;
};

// Every record a search yields for key, in the order HashFind / HashFindNext give
// them; stops at -1 and fails the test on any other code.
inline std::vector<void*> FindAll(HashSearch* search, const void* key, int32_t keyLength) {
  std::vector<void*> found;
  for (void* r = HashFind(search, key, keyLength); HashLastError == HASH_OK;
       r = HashFindNext(search)) {
    found.push_back(r);
  }
  return found;
}

// Every record of one bucket walk, First then Next until -1.
inline std::vector<void*> WalkBucket(HashList& list, uint16_t bucket) {
  std::vector<void*> walked;
  for (void* r = HashListFirst(&list, bucket); HashLastError == HASH_OK; r = HashListNext(&list)) {
    walked.push_back(r);
  }
  return walked;
}

}  // namespace fixrec::test

#endif  // FIXREC_TESTS_SEARCHLIB_SEARCH_TEST_SUPPORT_H
