/*
 * Lays each record's key fields end to end in one image, so that keys at different offsets in the
 * two inputs can be ordered by a single RecordOrder.
 */
#include "batch/join/join_key_images.h"

#include <cstring>

namespace fixrec::batch {

JoinKeyImages::JoinKeyImages(const JoinPlan& plan) : plan_(plan), order_(plan.imageKeys) {}

JoinKeyImages::Prefixes JoinKeyImages::Image(size_t side, const uint8_t* record,
                                             uint8_t* image) const {
  uint8_t* at = image;
  for (const SortKey& key : plan_.sides[side].keys) {
    std::memcpy(at, record + key.position, static_cast<size_t>(key.length));
    at += key.length;
  }
  Prefixes prefixes{order_.Prefix(image), 0};
  // Stays 0 when the first prefix decides, so Compare's second test then ties.
  if (!order_.PrefixDecides()) prefixes.second = order_.SecondPrefix(image);
  return prefixes;
}

int JoinKeyImages::Compare(const uint8_t* a, Prefixes aPrefix, const uint8_t* b,
                           Prefixes bPrefix) const {
  if (aPrefix.first != bPrefix.first) return aPrefix.first < bPrefix.first ? -1 : 1;
  if (aPrefix.second != bPrefix.second) return aPrefix.second < bPrefix.second ? -1 : 1;
  // The images are read only here, once both prefixes tie.
  return order_.SecondPrefixDecides() ? 0 : order_.Compare(a, b);
}

}  // namespace fixrec::batch
