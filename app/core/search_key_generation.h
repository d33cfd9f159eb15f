// Search keys for the timed search runs, drawn from the program's random source.
#ifndef FIXREC_APP_CORE_SEARCH_KEY_GENERATION_H
#define FIXREC_APP_CORE_SEARCH_KEY_GENERATION_H

#include <cstddef>
#include <cstdint>

#include "table/random_source.h"
#include "table/table_record.h"

namespace fixrec {

// The longest key field (CHAR(120)): a key buffer of this many bytes holds any search key.
inline constexpr size_t MaxSearchKeyLength = 120;

// Writes one search key for field selection (1 .. 10) into key, which must hold that field's
// length. With hitPercent percent probability (one draw d, d % 100 < hitPercent) the key is the
// field of record NextRandom32() % range of table (the caller's table of at least range
// records); otherwise it is a random value in the form of the field: an id below range, a
// 32-bit number, wide integers of low bytes of NextRandom32(), or random lower-case letters
// (CHAR(120): 119 letters and a zero byte). A selection outside 1 .. 10 writes nothing.
// Returns 1, or 0 without drawing or writing when range is below 1.
int32_t GenerateSearchKey(RandomSource& random, uint8_t* key, int32_t selection, int32_t range,
                          int32_t hitPercent, const TableRecord* table);

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_SEARCH_KEY_GENERATION_H
