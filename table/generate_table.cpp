#include "table/generate_table.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace fixrec {
namespace {

// Byte offsets of the character run: char1, char2, char3 and the first 119 bytes of char120.
constexpr size_t LetterRunStart = 69;
constexpr size_t LetterRunLength = 125;
constexpr size_t Char120Terminator = 194;
constexpr size_t PaddingByte = 195;

void StoreLittleEndian32(uint8_t* out, uint32_t value) {
  for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(value >> (8 * k));
}

// Fills one record in the fixed order of draws: two 4-byte fields, 23 and 31 bytes of one
// NextRandom32 each, sin3 from one NextRandom32, then 125 letters.
void FillRecord(RandomSource& source, uint8_t* record, uint32_t id) {
  StoreLittleEndian32(record + 0, id);
  StoreLittleEndian32(record + 4, NextRandom32(source));
  StoreLittleEndian32(record + 8, NextRandom32(source));
  for (size_t k = 12; k < 12 + 23 + 31; ++k) {
    record[k] = static_cast<uint8_t>(NextRandom32(source));
  }
  const uint32_t sin3 = NextRandom32(source);
  record[66] = static_cast<uint8_t>(sin3);
  record[67] = static_cast<uint8_t>(sin3 >> 8);
  record[68] = static_cast<uint8_t>(sin3 >> 16);
  for (size_t k = LetterRunStart; k < LetterRunStart + LetterRunLength; ++k) {
    record[k] = static_cast<uint8_t>(RandomLetter(source));
  }
  record[Char120Terminator] = 0;
  record[PaddingByte] = 0;
}

// Copies fields 2 to 10 between records of the permutation, nine records per pass, each from
// a randomly chosen record. b wraps around, so a record may receive several fields.
void DuplicateFields(RandomSource& source, uint8_t* table, uint32_t recordCount,
                     const int32_t* perm, uint64_t passes) {
  uint64_t b = 0;
  for (uint64_t pass = 0; pass < passes; ++pass) {
    for (FieldNumber f = 2; f <= LastFieldNumber; ++f) {
      const uint32_t s = NextRandom32(source) % recordCount;
      const FieldInfo& field = FieldCatalogue[f];
      const size_t from = TableByteCount(static_cast<uint32_t>(perm[s]));
      const size_t to = TableByteCount(static_cast<uint32_t>(perm[b % recordCount]));
      // The source and target record may be the same one.
      std::memmove(table + to + field.position, table + from + field.position,
                   static_cast<size_t>(field.length));
      ++b;
    }
  }
}

}  // namespace

void FreeDeleter::operator()(void* memory) const { std::free(memory); }

void FillRandomPermutation(RandomSource& source, int32_t* perm, int32_t n) {
  for (int32_t i = 0; i < n; ++i) perm[i] = i;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t span = static_cast<uint32_t>(n - i);
    const int32_t j = i + static_cast<int32_t>(NextRandom32(source) % span);
    std::swap(perm[i], perm[j]);
  }
}

PermutationArray RandomPermutation(RandomSource& source, int32_t n) {
  if (n < 1) return nullptr;
  PermutationArray perm(
      static_cast<int32_t*>(std::malloc(static_cast<size_t>(n) * sizeof(int32_t))));
  if (perm) FillRandomPermutation(source, perm.get(), n);
  return perm;
}

int32_t GenerateTable(RandomSource& source, TableRecord* table, int32_t recordCount,
                      int32_t duplicatePercent) {
  if (table == nullptr || recordCount < 1 || duplicatePercent < 0 || duplicatePercent > 100) {
    return 0;
  }
  // The permutation's memory is obtained before the first draw, so that a failure leaves
  // both the table and the random source untouched.
  PermutationArray perm;
  if (duplicatePercent != 0) {
    perm.reset(
        static_cast<int32_t*>(std::malloc(static_cast<size_t>(recordCount) * sizeof(int32_t))));
    if (!perm) return 0;
  }

  // A local copy of the state stays in a register through the hot loop.
  RandomSource local = source;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(table);
  for (int32_t i = 0; i < recordCount; ++i) {
    FillRecord(local, bytes + TableByteCount(static_cast<size_t>(i)), static_cast<uint32_t>(i));
  }

  if (duplicatePercent != 0) {
    FillRandomPermutation(local, perm.get(), recordCount);
    const uint64_t share = static_cast<uint64_t>(NextRandom(local) % duplicatePercent);
    const uint64_t passes = static_cast<uint64_t>(recordCount) * share / 100;
    DuplicateFields(local, bytes, static_cast<uint32_t>(recordCount), perm.get(), passes);
  }
  source = local;
  return 1;
}

TableBlock GenerateTable(RandomSource& source, int32_t recordCount, int32_t duplicatePercent) {
  if (recordCount < 1 || duplicatePercent < 0 || duplicatePercent > 100) return {};
  TableBlock block = TableBlock::Allocate(recordCount);
  if (!block) return {};
  if (GenerateTable(source, block.data(), recordCount, duplicatePercent) == 0) return {};
  return block;
}

}  // namespace fixrec
