// The packed index: every bucket's record pointers side by side, each run closed
// by a null slot.
#include "searchlib/search_internal.h"

namespace fixrec::search {
namespace {

// How many buckets ahead the packing loop asks for the first node of a bucket,
// so that the node's cache line is on its way when the walk reaches it.
constexpr size_t PrefetchDistance = 8;

// Copies the lists into slots bucket by bucket; with WithTags also carries
// nodeTags over into slotTags beside each slot and into the entries.
template <bool WithTags>
void FillSlots(HashList& list, PackedIndex& index, const uint16_t* nodeTags, uint16_t* slotTags) {
  const HashBucket* buckets = list.buckets;
  void** const slots = index.slots;
  size_t p = 0;
  for (size_t b = 0; b < BucketCount; ++b) {
    if (b + PrefetchDistance < BucketCount) {
      __builtin_prefetch(buckets[b + PrefetchDistance].first);
    }
    PackedBucket& entry = index.entries[b];
    const size_t first = p;
    for (const HashNode* node = buckets[b].first; node != nullptr; node = node->next) {
      if constexpr (WithTags) slotTags[p] = nodeTags[node - list.nodes];
      slots[p++] = node->record;
    }
    entry.firstSlot = static_cast<uint32_t>(first);
    entry.count = static_cast<int32_t>(p - first);
    for (size_t t = 0; t < InlineTags; ++t) {
      entry.tags[t] = WithTags && first + t < p ? slotTags[first + t] : 0;
    }
    if constexpr (WithTags) slotTags[p] = 0;
    slots[p++] = nullptr;
  }
}

}  // namespace

PackedIndex* PackLists(HashList& list, const uint16_t* nodeTags, uint16_t* slotTags) {
  auto* index = AllocateArray<PackedIndex>(1);
  if (index == nullptr) return nullptr;
  const auto recordCount = static_cast<size_t>(list.nextFree - list.nodes);
  index->slots = AllocateArray<void*>(recordCount + BucketCount);
  if (index->slots == nullptr) {
    ReleaseBlock(index);
    return nullptr;
  }
  index->recordCount = recordCount;
  if (nodeTags != nullptr) {
    FillSlots<true>(list, *index, nodeTags, slotTags);
  } else {
    FillSlots<false>(list, *index, nullptr, nullptr);
  }
  list.cursor = nullptr;  // the walks of the packing ended every bucket
  return index;
}

}  // namespace fixrec::search

extern "C" PackedIndex* PackedIndexBuild(HashList* list) {
  if (list == nullptr || list->buckets == nullptr) {
    HashLastError = HASH_BAD_PARAMETER;
    return nullptr;
  }
  HashLastError = HASH_OK;
  PackedIndex* index = fixrec::search::PackLists(*list, nullptr, nullptr);
  HashLastError = index != nullptr ? HASH_OK : HASH_OUT_OF_MEMORY;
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
