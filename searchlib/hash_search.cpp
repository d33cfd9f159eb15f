// One-call index of a whole table and the search for records with equal key bytes.
//
// The index is sized to the table: an open-addressing table of slots, at least 1.4
// slots per record, one slot per distinct key, each holding the first record with
// that key, and beside them a one-byte hash tag per slot; the records with the same
// key are chained in table order through one link per record. A search that finds
// nothing reads one line of tags; one that finds a key also reads the slot and the
// record, and its link when the key has more records; the records that follow come
// straight from the links. The bucket lists and the packed index, with their 16 bits, are not used
// here.
#include "searchlib/key_slots.h"
#include "searchlib/search_internal.h"

// The handle. The slot table and the links are separate blocks owned by it.
struct HashSearch {
  fixrec::search::KeySlots slots;
  int32_t keyLength;
  uint32_t cursor;  // link of the next record of the search under way, or NoRecord
};

namespace fixrec::search {
namespace {

// Returns 0 or the code of the first broken rule, in the documented order.
int32_t CheckSearchParameters(const void* table, int32_t recordLength, int32_t recordCount,
                              int32_t keyPosition, int32_t keyLength) {
  if (table == nullptr) return HASH_NULL_TABLE;
  if (recordLength < 1 || recordLength > HASH_MAX_RECORD_LENGTH) return HASH_BAD_RECORD_LENGTH;
  if (recordCount < 1) return HASH_BAD_RECORD_COUNT;
  if (keyPosition < 0 || keyPosition > recordLength) return HASH_KEY_OUTSIDE_RECORD;
  if (keyLength < 1 || keyLength > recordLength) return HASH_BAD_KEY_LENGTH;
  // Both are at most 1048575 here, so the sum cannot overflow.
  if (keyPosition + keyLength > recordLength) return HASH_KEY_OUTSIDE_RECORD;
  return HASH_OK;
}

void* EndOfSearch(HashSearch& search) {
  search.cursor = NoRecord;
  HashLastError = HASH_END_OF_LIST;
  return nullptr;
}

}  // namespace
}  // namespace fixrec::search

extern "C" HashSearch* HashSearchBuild(const void* table, int32_t recordLength, int32_t recordCount,
                                       int32_t keyPosition, int32_t keyLength) {
  using namespace fixrec::search;
  HashLastError = CheckSearchParameters(table, recordLength, recordCount, keyPosition, keyLength);
  if (HashLastError != HASH_OK) return nullptr;
  auto* search = AllocateArray<HashSearch>(1);
  if (search == nullptr ||
      !search->slots.Build(static_cast<const uint8_t*>(table), static_cast<size_t>(recordLength),
                           static_cast<size_t>(recordCount), static_cast<size_t>(keyPosition),
                           static_cast<size_t>(keyLength))) {
    ReleaseBlock(search);
    HashLastError = HASH_OUT_OF_MEMORY;
    return nullptr;
  }
  search->keyLength = keyLength;
  search->cursor = NoRecord;
  HashLastError = HASH_OK;
  return search;
}

extern "C" void* HashFind(HashSearch* search, const void* key, int32_t keyLength) {
  using namespace fixrec::search;
  HashLastError = HASH_OK;
  if (search == nullptr || key == nullptr) {
    HashLastError = HASH_BAD_PARAMETER;
    return nullptr;
  }
  if (keyLength != search->keyLength) {
    HashLastError = HASH_KEY_LENGTH_MISMATCH;  // the search under way is kept
    return nullptr;
  }
  const KeySlots::Match match = search->slots.Find(static_cast<const uint8_t*>(key));
  if (match.first == NoRecord) return EndOfSearch(*search);
  search->cursor = match.next;
  return search->slots.Record(match.first);
}

extern "C" void* HashFindNext(HashSearch* search) {
  using namespace fixrec::search;
  HashLastError = HASH_OK;
  if (search == nullptr) {
    HashLastError = HASH_BAD_PARAMETER;
    return nullptr;
  }
  const uint32_t record = search->cursor;
  if (record == NoRecord) return EndOfSearch(*search);
  search->cursor = search->slots.Next(record);
  return search->slots.Record(record);
}

extern "C" int32_t HashSearchFree(HashSearch* search) {
  HashLastError = HASH_OK;
  if (search == nullptr) {
    HashLastError = HASH_BAD_PARAMETER;
    return 0;
  }
  search->slots.Release();
  fixrec::search::ReleaseBlock(search);
  return 1;
}
