// The 16-bit key hash that names a record's bucket.
#include "searchlib/search_internal.h"

extern "C" uint16_t KeyHash(const void* key, int32_t keyLength) {
  if (key == nullptr || keyLength <= 0) return 0;
  return fixrec::search::FoldHash(fixrec::search::KeyHashWord(static_cast<const uint8_t*>(key),
                                                              static_cast<size_t>(keyLength)));
}
