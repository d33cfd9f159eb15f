// The packed index: every bucket's record pointers side by side, each run closed
// by a null slot.
#include "searchlib/search_internal.h"

namespace fixrec::search {
namespace {

// How many buckets ahead the packing loop asks for the first node of a bucket,
// so that the node's cache line is on its way when the walk reaches it.
constexpr size_t PrefetchDistance = 8;

// Copies the lists into slots bucket by bucket, as the walks of HashListFirst and
// HashListNext would give them.
void FillSlots(const HashList& list, PackedIndex& index) {
  const HashBucket* buckets = list.buckets;
  void** const slots = index.slots;
  size_t p = 0;
  for (size_t b = 0; b < BucketCount; ++b) {
    if (b + PrefetchDistance < BucketCount) {
      __builtin_prefetch(buckets[b + PrefetchDistance].first);
    }
    const size_t first = p;
    for (const HashNode* node = buckets[b].first; node != nullptr; node = node->next) {
      slots[p++] = node->record;
    }
    index.entries[b] = {static_cast<uint32_t>(first), static_cast<int32_t>(p - first)};
    slots[p++] = nullptr;
  }
}

}  // namespace
}  // namespace fixrec::search

extern "C" PackedIndex* PackedIndexBuild(HashList* list) {
  using namespace fixrec::search;
  if (list == nullptr || list->buckets == nullptr) {
    HashLastError = HASH_BAD_PARAMETER;
    return nullptr;
  }
  HashLastError = HASH_OK;
  auto* index = AllocateArray<PackedIndex>(1);
  if (index == nullptr) {
    HashLastError = HASH_OUT_OF_MEMORY;
    return nullptr;
  }
  const auto recordCount = static_cast<size_t>(list->nextFree - list->nodes);
  index->slots = AllocateArray<void*>(recordCount + BucketCount);
  if (index->slots == nullptr) {
    ReleaseBlock(index);
    HashLastError = HASH_OUT_OF_MEMORY;
    return nullptr;
  }
  index->recordCount = recordCount;
  FillSlots(*list, *index);
  list->cursor = nullptr;  // the walks of the packing ended every bucket
  return index;
}

extern "C" int32_t PackedIndexFree(PackedIndex* index) {
  HashLastError = HASH_OK;
  if (index == nullptr) {
    HashLastError = HASH_BAD_PARAMETER;
    return 0;
  }
  fixrec::search::ReleaseBlock(index->slots);
  fixrec::search::ReleaseBlock(index);
  return 1;
}

extern "C" void* const* PackedIndexBucket(const PackedIndex* index, uint16_t bucket,
                                          int32_t* count) {
  const fixrec::search::PackedBucket& entry = index->entries[bucket];
  if (count != nullptr) *count = entry.count;
  return index->slots + entry.firstSlot;
}
