/*
 * Builds and queries one of three hash structures over a table's key field. Build files a pointer
 * to each record under the KeyHash of its key; CountMatches hashes the sought key the same way and
 * compares the bytes of that bucket's records, since different keys can share a 16-bit hash. With
 * OneCall the library does both parts. Results are read from HashLastError straight after the
 * library call they belong to.
 */
#include "app/core/hash_structure.h"

namespace fixrec {

HashStructure::~HashStructure() {
  if (listLive_) HashListFree(&list_);
  if (index_ != nullptr) PackedIndexFree(index_);
  if (search_ != nullptr) HashSearchFree(search_);
}

int32_t HashStructure::Build(const TableRecord* table, int32_t count) {
  if (method_ == HashMethod::OneCall) {
    search_ = HashSearchBuild(table, TableRecordSize, count, position_, length_);
    return search_ != nullptr ? 0 : HashLastError;
  }
  if (HashListInit(&list_, count) == 0) return HashLastError;
  // Set as soon as the lists exist, so the destructor frees them when a later HashListAdd fails.
  listLive_ = true;
  for (int32_t i = 0; i < count; ++i) {
    const auto* record = reinterpret_cast<const uint8_t*>(table + i);
    const uint16_t bucket = KeyHash(record + position_, length_);
    if (HashListAdd(&list_, bucket, const_cast<uint8_t*>(record)) == 0) return HashLastError;
  }
  if (method_ == HashMethod::PackedIndex) {
    index_ = PackedIndexBuild(&list_);
    // Saved before the lists are freed, so that the code returned is the one PackedIndexBuild
    // left.
    const int32_t code = HashLastError;
    // The lists are released during registration whether or not the index was built.
    HashListFree(&list_);
    // Keeps the destructor from freeing the lists a second time.
    listLive_ = false;
    if (index_ == nullptr) return code;
  }
  return 0;
}

int32_t HashStructure::CountMatches(const uint8_t* key) {
  const uint16_t bucket = KeyHash(key, length_);
  int32_t matches = 0;
  switch (method_) {
    case HashMethod::Lists:
      // HashLastError drives this loop, so the body must not make a library call that changes it.
      for (void* r = HashListFirst(&list_, bucket); HashLastError == HASH_OK;
           r = HashListNext(&list_)) {
        if (KeyMatches(r, position_, length_, key)) ++matches;
      }
      if (HashLastError != HASH_END_OF_LIST) ShowSearchError(HashLastError);
      break;
    case HashMethod::PackedIndex: {
      int32_t count = 0;
      void* const* slots = PackedIndexBucket(index_, bucket, &count);
      for (int32_t i = 0; i < count; ++i) {
        if (KeyMatches(slots[i], position_, length_, key)) ++matches;
      }
      break;
    }
    case HashMethod::OneCall:
      HashFind(search_, key, length_);
      while (HashLastError == HASH_OK) {
        // Each hit counts without KeyMatches, because HashFind was given the key itself and not
        // just a bucket.
        ++matches;
        HashFindNext(search_);
      }
      if (HashLastError != HASH_END_OF_LIST) ShowSearchError(HashLastError);
      break;
  }
  return matches;
}

}  // namespace fixrec
