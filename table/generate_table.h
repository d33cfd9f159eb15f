// Random test tables with a share of repeated field values.
//
// Some field values are copied between records so that equal first keys occur and the second
// and third sort keys, and the order of records with equal keys, become visible. Nothing here
// seeds the random source: every function continues from its current state.
#ifndef FIXREC_TABLE_GENERATE_TABLE_H
#define FIXREC_TABLE_GENERATE_TABLE_H

#include <cstdint>
#include <memory>

#include "common/free_deleter.h"
#include "table/random_source.h"
#include "table/table_block.h"
#include "table/table_record.h"

namespace fixrec {

// The largest record count the record count dialog accepts.
inline constexpr int32_t MaxRecordCount = 199999;

// Fills perm[0 .. n-1] with 0 .. n-1 in random order: perm[i] = i, then for i from 0 to n-1
// swaps perm[i] with perm[i + NextRandom32() % (n - i)]. Draws 4 values per element.
void FillRandomPermutation(RandomSource& source, int32_t* perm, int32_t n);

using PermutationArray = std::unique_ptr<int32_t[], FreeDeleter>;

// A newly allocated random permutation of 0 .. n-1, owned by the caller; null (and nothing
// drawn) when n is below 1 or the memory cannot be obtained.
PermutationArray RandomPermutation(RandomSource& source, int32_t n);

// Generates recordCount records into the caller's buffer of recordCount * 196 bytes:
// record i gets id i and random field values (353 draws per record); the padding byte is 0.
// With a duplicatePercent from 1 to 100 it then draws a permutation and a random share below
// duplicatePercent, and copies fields 2 to 10 between records in passes of nine.
// Returns 1, or 0 without drawing or writing anything when table is null, recordCount is
// below 1, duplicatePercent is outside 0 .. 100, or the permutation's memory cannot be
// obtained.
int32_t GenerateTable(RandomSource& source, TableRecord* table, int32_t recordCount,
                      int32_t duplicatePercent);

// The same into a newly allocated block owned by the caller. An empty block means the
// arguments were refused or the memory could not be obtained; then nothing was drawn.
TableBlock GenerateTable(RandomSource& source, int32_t recordCount, int32_t duplicatePercent);

}  // namespace fixrec

#endif  // FIXREC_TABLE_GENERATE_TABLE_H
