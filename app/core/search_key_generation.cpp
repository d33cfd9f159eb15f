/*
 * Produces one search key per call, either copied from a table record or made up in the form of
 * the chosen field. A first draw decides between the two, and further draws pick the record or
 * fill the bytes. Since everything comes from the caller's random source, the same seed and
 * arguments repeat the same series of keys.
 */
#include "app/core/search_key_generation.h"

#include <cstring>

namespace fixrec {
namespace {

// Shifting the bytes out makes the layout independent of the host: 0x01020304 is stored as 04 03
// 02 01.
void StoreLittleEndian32(uint8_t* key, uint32_t value) {
  for (int i = 0; i < 4; ++i) key[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Takes a fresh draw for each byte and keeps its low 8 bits.
void FillLowBytes(RandomSource& random, uint8_t* key, size_t count) {
  for (size_t i = 0; i < count; ++i) key[i] = static_cast<uint8_t>(NextRandom32(random));
}

void FillLetters(RandomSource& random, uint8_t* key, size_t count) {
  for (size_t i = 0; i < count; ++i) key[i] = static_cast<uint8_t>(RandomLetter(random));
}

size_t FieldLength(FieldNumber field) { return static_cast<size_t>(Field(field).length); }

void WriteRandomKey(RandomSource& random, uint8_t* key, int32_t selection, int32_t range) {
  switch (selection) {
    case IdField:
      StoreLittleEndian32(key, NextRandom32(random) % static_cast<uint32_t>(range));
      break;
    case SinIntField:
    case UsinIntField:
      StoreLittleEndian32(key, NextRandom32(random));
      break;
    case Sin23Field:
    case Usin31Field:
      FillLowBytes(random, key, FieldLength(selection));
      break;
    // Unlike the wider integers, this field takes all its bytes from a single draw.
    case Sin3Field: {
      const uint32_t value = NextRandom32(random);
      for (size_t i = 0; i < FieldLength(Sin3Field); ++i) {
        key[i] = static_cast<uint8_t>(value >> (8 * i));
      }
      break;
    }
    case Char1Field:
    case Char2Field:
    case Char3Field:
      FillLetters(random, key, FieldLength(selection));
      break;
    case Char120Field: {
      // Letters up to the zero byte that ends every CHAR(120) value.
      const size_t letters = FieldLength(Char120Field) - 1;
      FillLetters(random, key, letters);
      key[letters] = 0;
      break;
    }
    default:
      break;
  }
}

}  // namespace

int32_t GenerateSearchKey(RandomSource& random, uint8_t* key, int32_t selection, int32_t range,
                          int32_t hitPercent, const TableRecord* table) {
  if (range < 1) return 0;
  const int32_t draw = NextRandom(random);
  // The remainder is at most 99, so a hitPercent of 100 always copies from the table.
  if (draw % 100 < hitPercent) {
    // Drawn before the selection is checked, so an unknown selection still advances the random
    // source.
    const uint32_t record = NextRandom32(random) % static_cast<uint32_t>(range);
    if (selection >= FirstFieldNumber && selection <= LastFieldNumber) {
      const FieldInfo& field = Field(selection);
      const auto* bytes = reinterpret_cast<const uint8_t*>(table + record);
      std::memcpy(key, bytes + field.position, static_cast<size_t>(field.length));
    }
  } else {
    WriteRandomKey(random, key, selection, range);
  }
  return 1;
}

}  // namespace fixrec
