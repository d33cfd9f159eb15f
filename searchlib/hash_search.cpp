// One-call index of a whole table and the search for records with equal key bytes.
#include "searchlib/search_internal.h"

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

}  // namespace
}  // namespace fixrec::search

// The handle and, in the same block right after it, the key buffer.
struct HashSearch {
  uint8_t* keyCopy;  // key of the last HashFind; HashFindNext compares against it
  void** cursor;     // next slot to examine; null before the first HashFind
  void** bucketEnd;  // one past the last record slot of the bucket searched
  int32_t keyPosition;
  int32_t keyLength;
  PackedIndex* index;  // owned
  // Owned, one per slot of the index: the unfolded 32-bit hash of the slot's key.
  // Equal keys have equal words, so a candidate whose word differs from the
  // search key's is passed over without touching its record.
  uint32_t* slotWords;
  uint32_t keyWord;  // unfolded hash of keyCopy
};

namespace fixrec::search {
namespace {

// Registers every record of the table in list (whose capacity is recordCount)
// under the hash of its key, in table order, and keeps each unfolded hash in
// words[k] for the k-th record.
void RegisterTable(HashList& list, const uint8_t* table, size_t recordLength, size_t recordCount,
                   size_t keyPosition, size_t keyLength, uint32_t* words) {
  const uint8_t* record = table;
  for (size_t k = 0; k < recordCount; ++k, record += recordLength) {
    const uint32_t word = KeyHashWord(record + keyPosition, keyLength);
    words[k] = word;
    AppendNode(list, FoldHash(word), const_cast<uint8_t*>(record));
  }
}

// Packs the list into an index with the hash words beside its slots; the list,
// the node words and, on failure, everything else are released here.
PackedIndex* PackWithWords(HashList& list, uint32_t* nodeWords, uint32_t** slotWords,
                           size_t recordCount) {
  *slotWords = AllocateArray<uint32_t>(recordCount + kBucketCount);
  PackedIndex* index = nullptr;
  if (*slotWords != nullptr) index = PackLists(list, nodeWords, *slotWords);
  HashListFree(&list);
  ReleaseBlock(nodeWords);
  if (index == nullptr) {
    ReleaseBlock(*slotWords);
    *slotWords = nullptr;
  }
  return index;
}

// Goes on from the handle's cursor to the end of its bucket and returns the first
// record whose key equals keyCopy, leaving the cursor after it; or sets the
// cursor to the bucket end and reports the end.
void* ScanBucket(HashSearch& search) {
  void** slot = search.cursor;
  void** const end = search.bucketEnd;
  if (slot != end) {
    const uint32_t* word = search.slotWords + (slot - search.index->slots);
    const uint32_t keyWord = search.keyWord;
    const auto keyPosition = static_cast<size_t>(search.keyPosition);
    const auto keyLength = static_cast<size_t>(search.keyLength);
    for (; slot != end; ++slot, ++word) {
      if (*word != keyWord) continue;
      auto* record = static_cast<uint8_t*>(*slot);
      if (record != nullptr && std::memcmp(record + keyPosition, search.keyCopy, keyLength) == 0) {
        search.cursor = slot + 1;
        return record;
      }
    }
  }
  search.cursor = end;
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

  HashList list;
  if (HashListInit(&list, recordCount) == 0) return nullptr;  // out of memory
  const auto count = static_cast<size_t>(recordCount);
  auto* nodeWords = AllocateArray<uint32_t>(count);
  if (nodeWords == nullptr) {
    HashListFree(&list);
    HashLastError = HASH_OUT_OF_MEMORY;
    return nullptr;
  }
  RegisterTable(list, static_cast<const uint8_t*>(table), static_cast<size_t>(recordLength), count,
                static_cast<size_t>(keyPosition), static_cast<size_t>(keyLength), nodeWords);
  uint32_t* slotWords = nullptr;
  PackedIndex* index = PackWithWords(list, nodeWords, &slotWords, count);
  if (index == nullptr) {
    HashLastError = HASH_OUT_OF_MEMORY;
    return nullptr;
  }

  auto* search = static_cast<HashSearch*>(
      AllocateBlock(1, sizeof(HashSearch) + static_cast<size_t>(keyLength), false));
  if (search == nullptr) {
    PackedIndexFree(index);
    ReleaseBlock(slotWords);
    HashLastError = HASH_OUT_OF_MEMORY;
    return nullptr;
  }
  search->keyCopy = reinterpret_cast<uint8_t*>(search + 1);
  search->cursor = nullptr;
  search->bucketEnd = nullptr;
  search->keyPosition = keyPosition;
  search->keyLength = keyLength;
  search->index = index;
  search->slotWords = slotWords;
  search->keyWord = 0;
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
  const auto length = static_cast<size_t>(keyLength);
  std::memcpy(search->keyCopy, key, length);
  search->keyWord = KeyHashWord(search->keyCopy, length);
  const PackedBucket& entry = search->index->entries[FoldHash(search->keyWord)];
  search->cursor = entry.firstSlot;
  search->bucketEnd = entry.firstSlot + entry.count;
  return ScanBucket(*search);
}

extern "C" void* HashFindNext(HashSearch* search) {
  HashLastError = HASH_OK;
  if (search == nullptr) {
    HashLastError = HASH_BAD_PARAMETER;
    return nullptr;
  }
  return fixrec::search::ScanBucket(*search);
}

extern "C" int32_t HashSearchFree(HashSearch* search) {
  HashLastError = HASH_OK;
  if (search == nullptr) {
    HashLastError = HASH_BAD_PARAMETER;
    return 0;
  }
  PackedIndexFree(search->index);
  fixrec::search::ReleaseBlock(search->slotWords);
  fixrec::search::ReleaseBlock(search);
  return 1;
}
