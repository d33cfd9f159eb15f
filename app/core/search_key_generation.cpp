#include "app/core/search_key_generation.h"

#include <cstring>

namespace fixrec {
namespace {

void StoreLittleEndian32(uint8_t* key, uint32_t value) {
  for (int i = 0; i < 4; ++i) key[i] = static_cast<uint8_t>(value >> (8 * i));
}

void FillLowBytes(RandomSource& random, uint8_t* key, size_t count) {
  for (size_t i = 0; i < count; ++i) key[i] = static_cast<uint8_t>(NextRandom32(random));
}

void FillLetters(RandomSource& random, uint8_t* key, size_t count) {
  for (size_t i = 0; i < count; ++i) key[i] = static_cast<uint8_t>(RandomLetter(random));
}

void WriteRandomKey(RandomSource& random, uint8_t* key, int32_t selection, int32_t range) {
  switch (selection) {
    case 1:
      StoreLittleEndian32(key, NextRandom32(random) % static_cast<uint32_t>(range));
      break;
    case 2:
    case 3:
      StoreLittleEndian32(key, NextRandom32(random));
      break;
    case 4:
      FillLowBytes(random, key, 23);
      break;
    case 5:
      FillLowBytes(random, key, 31);
      break;
    case 6: {
      const uint32_t value = NextRandom32(random);
      for (int i = 0; i < 3; ++i) key[i] = static_cast<uint8_t>(value >> (8 * i));
      break;
    }
    case 7:
      FillLetters(random, key, 1);
      break;
    case 8:
      FillLetters(random, key, 2);
      break;
    case 9:
      FillLetters(random, key, 3);
      break;
    case 10:
      FillLetters(random, key, 119);
      key[119] = 0;
      break;
    default:
      break;
  }
}

}  // namespace

int32_t GenerateSearchKey(RandomSource& random, uint8_t* key, int32_t selection, int32_t range,
                          int32_t hitPercent, const TableRecord* table) {
  if (range < 1) return 0;
  const int32_t draw = NextRandom(random);
  if (draw % 100 < hitPercent) {
    const uint32_t record = NextRandom32(random) % static_cast<uint32_t>(range);
    if (selection >= FirstFieldNumber && selection <= LastFieldNumber) {
      const FieldInfo& field = FieldCatalogue[static_cast<size_t>(selection)];
      const auto* bytes = reinterpret_cast<const uint8_t*>(table + record);
      std::memcpy(key, bytes + field.position, static_cast<size_t>(field.length));
    }
  } else {
    WriteRandomKey(random, key, selection, range);
  }
  return 1;
}

}  // namespace fixrec
