// Bucket lists: 65536 singly linked lists of record pointers fed from one node pool.
#include "searchlib/search_internal.h"

namespace {
using fixrec::search::AllocateArray;
using fixrec::search::BucketCount;
using fixrec::search::ReleaseBlock;

// A list nobody can walk or add to; what a failed set-up and a release leave behind.
void ClearList(HashList& list) { list = HashList{}; }

// Appends record to bucket; the caller has checked that the pool has a free node.
inline void AppendNode(HashList& list, uint16_t bucket, void* record) {
  HashNode* node = list.nextFree++;
  node->record = record;  // next is still null: a pool node is handed out only once
  HashBucket& b = list.buckets[bucket];
  *b.tail = node;
  b.tail = &node->next;
}
}  // namespace

extern "C" int32_t HashListInit(HashList* list, int32_t capacity) {
  if (list == nullptr) {
    HashLastError = HASH_BAD_PARAMETER;
    return 0;
  }
  ClearList(*list);
  if (capacity <= 0) {
    HashLastError = HASH_BAD_PARAMETER;
    return 0;
  }
  auto* buckets = AllocateArray<HashBucket>(BucketCount);
  if (buckets == nullptr) {
    HashLastError = HASH_OUT_OF_MEMORY;
    return 0;
  }
  // Zeroed memory gives every node a null record and next; the system hands out
  // zero pages lazily, so a large pool costs nothing until it is used.
  const auto count = static_cast<size_t>(capacity);
  auto* nodes = AllocateArray<HashNode>(count, /*zeroed=*/true);
  if (nodes == nullptr) {
    ReleaseBlock(buckets);
    HashLastError = HASH_OUT_OF_MEMORY;
    return 0;
  }
  for (size_t b = 0; b < BucketCount; ++b) {
    buckets[b].first = nullptr;
    buckets[b].tail = &buckets[b].first;
  }
  list->buckets = buckets;
  list->nodes = nodes;
  list->nextFree = nodes;
  list->poolEnd = nodes + count;
  list->cursor = nullptr;
  list->capacity = capacity;
  HashLastError = HASH_OK;
  return 1;
}

extern "C" int32_t HashListFree(HashList* list) {
  HashLastError = HASH_OK;
  if (list == nullptr) {
    HashLastError = HASH_BAD_PARAMETER;
    return 0;
  }
  ReleaseBlock(list->buckets);
  ReleaseBlock(list->nodes);
  // Also forget the pool and the walk, so that a later add or walk on the
  // released list cannot reach freed memory.
  ClearList(*list);
  return 1;
}

extern "C" int32_t HashListAdd(HashList* list, uint16_t bucket, void* record) {
  if (list == nullptr) {
    HashLastError = HASH_BAD_PARAMETER;
    return 0;
  }
  HashLastError = HASH_OK;
  if (list->nextFree == list->poolEnd) {
    HashLastError = HASH_LIST_FULL;
    return 0;
  }
  AppendNode(*list, bucket, record);
  return 1;
}

extern "C" void* HashListFirst(HashList* list, uint16_t bucket) {
  if (list == nullptr || list->buckets == nullptr) {
    HashLastError = HASH_BAD_PARAMETER;
    return nullptr;
  }
  HashLastError = HASH_OK;
  const HashNode* node = list->buckets[bucket].first;
  if (node == nullptr) {
    HashLastError = HASH_END_OF_LIST;  // the earlier walk's cursor stays
    return nullptr;
  }
  list->cursor = node->next;
  return node->record;
}

extern "C" void* HashListNext(HashList* list) {
  if (list == nullptr) {
    HashLastError = HASH_BAD_PARAMETER;
    return nullptr;
  }
  HashLastError = HASH_OK;
  const HashNode* node = list->cursor;
  if (node == nullptr) {
    HashLastError = HASH_END_OF_LIST;
    return nullptr;
  }
  list->cursor = node->next;
  return node->record;
}
