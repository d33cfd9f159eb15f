#include "table/generate_table.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace fixrec {
namespace {

constexpr size_t Offset(FieldNumber field) { return static_cast<size_t>(Field(field).position); }
constexpr size_t End(FieldNumber field) {
  return static_cast<size_t>(Field(field).position + Field(field).length);
}

// The draws fill runs of adjacent fields in one loop each: sin23 and usin31 byte by byte, and
// the letters of char1, char2, char3 and char120 up to its zero byte.
static_assert(End(Sin23Field) == Offset(Usin31Field));
static_assert(End(Char1Field) == Offset(Char2Field) && End(Char2Field) == Offset(Char3Field) &&
              End(Char3Field) == Offset(Char120Field));
constexpr size_t Char120Terminator = End(Char120Field) - 1;
constexpr size_t PaddingByte = offsetof(TableRecord, padding);

void StoreLittleEndian(uint8_t* out, uint32_t value, size_t bytes) {
  for (size_t k = 0; k < bytes; ++k) out[k] = static_cast<uint8_t>(value >> (8 * k));
}

// Fills one record in the fixed order of draws: two 4-byte fields, 23 and 31 bytes of one
// NextRandom32 each, sin3 from one NextRandom32, then 125 letters.
void FillRecord(RandomSource& source, uint8_t* record, uint32_t id) {
  StoreLittleEndian(record + Offset(IdField), id, 4);
  StoreLittleEndian(record + Offset(SinIntField), NextRandom32(source), 4);
  StoreLittleEndian(record + Offset(UsinIntField), NextRandom32(source), 4);
  for (size_t k = Offset(Sin23Field); k < End(Usin31Field); ++k) {
    record[k] = static_cast<uint8_t>(NextRandom32(source));
  }
  StoreLittleEndian(record + Offset(Sin3Field), NextRandom32(source), 3);
  for (size_t k = Offset(Char1Field); k < Char120Terminator; ++k) {
    record[k] = static_cast<uint8_t>(RandomLetter(source));
  }
  record[Char120Terminator] = 0;
  record[PaddingByte] = 0;
}

// Copies fields 2 to 10 (every field but the id) between records of the permutation, nine records
// per pass, each from a randomly chosen record. b wraps around, so a record may receive several
// fields.
void DuplicateFields(RandomSource& source, uint8_t* table, uint32_t recordCount,
                     const int32_t* perm, uint64_t passes) {
  uint64_t b = 0;
  for (uint64_t pass = 0; pass < passes; ++pass) {
    for (FieldNumber f = SinIntField; f <= LastFieldNumber; ++f) {
      const uint32_t s = NextRandom32(source) % recordCount;
      const FieldInfo& field = Field(f);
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
