// One-call index of a whole table and the search for records with equal key bytes.
#include <utility>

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

// A bit set over the unfolded key hashes of the table: a search key whose bit is
// clear has no equal key in the table, which the search learns without reading the
// bucket entry (a cache miss in a table of 65536 entries). About eight bits per
// record, at most 2^20 bits (128 KB), so that it stays in the processor's
// second-level cache; at 199,999 records it turns away about four in five absent keys.
struct KeyFilter {
  uint64_t* words;  // owned
  uint32_t shift;   // 32 - log2(bit count)

  static constexpr uint32_t MinBitsLog2 = 6;
  static constexpr uint32_t MaxBitsLog2 = 20;

  static uint32_t BitsLog2(size_t recordCount) {
    uint32_t bitsLog2 = MinBitsLog2;
    while (bitsLog2 < MaxBitsLog2 && (size_t{1} << bitsLog2) < recordCount * 8) ++bitsLog2;
    return bitsLog2;
  }
  // The bit of an unfolded hash: its top bits after a multiplicative mix.
  size_t Bit(uint32_t h) const { return (h * 0x9E3779B1u) >> shift; }
  void Set(uint32_t h) {
    const size_t bit = Bit(h);
    words[bit >> 6] |= uint64_t{1} << (bit & 63);
  }
  bool MayHold(uint32_t h) const {
    const size_t bit = Bit(h);
    return (words[bit >> 6] >> (bit & 63)) & 1;
  }
};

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
  // Owned, one per slot of the index: the hash tag of the slot's key. Equal keys
  // have equal tags, so a candidate whose tag differs from the search key's is
  // passed over without touching its record (whose key is a cache miss away).
  uint16_t* slotTags;
  fixrec::search::KeyFilter filter;  // owned words
  void** runStart;                   // first slot of the bucket searched
  const uint16_t* entryTags;         // the tags kept in that bucket's entry
  uint16_t keyTag;                   // hash tag of keyCopy
};

namespace fixrec::search {
namespace {

// The blocks a build obtains before the handle exists; whatever is still held
// when the build returns is released.
struct BuildParts {
  HashList list{};
  uint16_t* nodeTags = nullptr;  // hash tag of the k-th record
  KeyFilter filter{};
  PackedIndex* index = nullptr;
  uint16_t* slotTags = nullptr;

  // Releases go straight to the blocks, leaving HashLastError as the build set it.
  ~BuildParts() {
    ReleaseLists();
    if (index != nullptr) ReleaseBlock(index->slots);
    ReleaseBlock(index);
    ReleaseBlock(filter.words);
    ReleaseBlock(slotTags);
  }
  void ReleaseLists() {
    ReleaseBlock(list.buckets);
    ReleaseBlock(list.nodes);
    list = HashList{};
    ReleaseBlock(nodeTags);
    nodeTags = nullptr;
  }
};

// Registers every record of the table in the parts' list (whose capacity is
// recordCount) under the hash of its key, in table order, and keeps the hash tag
// of the k-th record in nodeTags[k] and its hash in the filter.
void RegisterTable(BuildParts& parts, const uint8_t* table, size_t recordLength, size_t recordCount,
                   size_t keyPosition, size_t keyLength) {
  const uint8_t* record = table;
  for (size_t k = 0; k < recordCount; ++k, record += recordLength) {
    const uint32_t h = KeyHashWord(record + keyPosition, keyLength);
    parts.nodeTags[k] = HashTag(h);
    parts.filter.Set(h);
    AppendNode(parts.list, FoldHash(h), const_cast<uint8_t*>(record));
  }
}

// True when the record in slot is not null and its key equals keyCopy.
inline bool KeyMatches(const HashSearch& search, void* slot) {
  return slot != nullptr && std::memcmp(static_cast<const uint8_t*>(slot) + search.keyPosition,
                                        search.keyCopy, static_cast<size_t>(search.keyLength)) == 0;
}

void* EndOfSearch(HashSearch& search) {
  search.cursor = search.bucketEnd;
  HashLastError = HASH_END_OF_LIST;
  return nullptr;
}

// Goes on from the handle's cursor to the end of its bucket and returns the first
// record whose key equals keyCopy, leaving the cursor after it; or sets the
// cursor to the bucket end and reports the end. A record's tag comes from the
// bucket entry (already in cache) for the first records, else from slotTags.
void* ScanBucket(HashSearch& search) {
  void** const end = search.bucketEnd;
  for (void** slot = search.cursor; slot != end; ++slot) {
    const auto position = static_cast<size_t>(slot - search.runStart);
    const uint16_t tag = position < InlineTags ? search.entryTags[position]
                                               : search.slotTags[slot - search.index->slots];
    if (tag == search.keyTag && KeyMatches(search, *slot)) {
      search.cursor = slot + 1;
      return *slot;
    }
  }
  return EndOfSearch(search);
}

}  // namespace
}  // namespace fixrec::search

extern "C" HashSearch* HashSearchBuild(const void* table, int32_t recordLength, int32_t recordCount,
                                       int32_t keyPosition, int32_t keyLength) {
  using namespace fixrec::search;
  HashLastError = CheckSearchParameters(table, recordLength, recordCount, keyPosition, keyLength);
  if (HashLastError != HASH_OK) return nullptr;

  BuildParts parts;
  if (HashListInit(&parts.list, recordCount) == 0) return nullptr;  // out of memory
  const auto count = static_cast<size_t>(recordCount);
  const uint32_t filterBitsLog2 = KeyFilter::BitsLog2(count);
  parts.nodeTags = AllocateArray<uint16_t>(count);
  parts.filter.shift = 32 - filterBitsLog2;
  parts.filter.words = AllocateArray<uint64_t>((size_t{1} << filterBitsLog2) / 64, true);
  if (parts.nodeTags == nullptr || parts.filter.words == nullptr) {
    HashLastError = HASH_OUT_OF_MEMORY;
    return nullptr;
  }
  RegisterTable(parts, static_cast<const uint8_t*>(table), static_cast<size_t>(recordLength), count,
                static_cast<size_t>(keyPosition), static_cast<size_t>(keyLength));

  parts.slotTags = AllocateArray<uint16_t>(count + BucketCount);
  if (parts.slotTags != nullptr)
    parts.index = PackLists(parts.list, parts.nodeTags, parts.slotTags);
  parts.ReleaseLists();  // the temporary lists are done with, packed or not
  auto* search = parts.index == nullptr
                     ? nullptr
                     : static_cast<HashSearch*>(AllocateBlock(
                           1, sizeof(HashSearch) + static_cast<size_t>(keyLength), false));
  if (search == nullptr) {
    HashLastError = HASH_OUT_OF_MEMORY;
    return nullptr;
  }
  search->keyCopy = reinterpret_cast<uint8_t*>(search + 1);
  search->cursor = nullptr;
  search->bucketEnd = nullptr;
  search->keyPosition = keyPosition;
  search->keyLength = keyLength;
  search->index = std::exchange(parts.index, nullptr);
  search->slotTags = std::exchange(parts.slotTags, nullptr);
  search->filter = std::exchange(parts.filter, KeyFilter{});
  search->runStart = nullptr;
  search->entryTags = nullptr;
  search->keyTag = 0;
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
  // Hashed from the caller's bytes (equal to the copy) so that the hash need not
  // wait for the copy's stores.
  const uint32_t h = KeyHashWord(static_cast<const uint8_t*>(key), length);
  search->keyTag = HashTag(h);
  if (!search->filter.MayHold(h)) {
    // No key of the table has this hash: the search ends before it begins.
    search->cursor = search->bucketEnd = search->runStart = nullptr;
    return EndOfSearch(*search);
  }
  const PackedBucket& entry = search->index->entries[FoldHash(h)];
  search->runStart = search->index->slots + entry.firstSlot;
  search->entryTags = entry.tags;
  search->cursor = search->runStart;
  search->bucketEnd = search->runStart + entry.count;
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
  fixrec::search::ReleaseBlock(search->slotTags);
  fixrec::search::ReleaseBlock(search->filter.words);
  fixrec::search::ReleaseBlock(search);
  return 1;
}
