/*
 * Translates a sort key choice between the dialog's separate members, one packed integer and the
 * key slots of the demo state. Packing and unpacking share one layout, a byte per key with the tie
 * choice above them, and must change together. PressSortKeyOk refuses bad combinations before it
 * packs, while ApplySortKeyCode stores a code without repeating those checks.
 */
#include "app/core/sort_key_rules.h"

namespace fixrec {
namespace {

int32_t Nibble(uint32_t code, int shift) { return static_cast<int32_t>((code >> shift) & 0xFu); }

}  // namespace

SortKeyFields UnpackSortKeyCode(int32_t code) {
  const uint32_t bits = static_cast<uint32_t>(code);
  SortKeyFields fields;
  // For example 0x02000513 gives key 1 field 3 descending, key 2 field 5 ascending, no key 3 and
  // tie choice 2.
  for (size_t n = 0; n < 3; ++n) {
    const int shift = static_cast<int>(n) * 8;
    fields.keyField[n] = Nibble(bits, shift);
    fields.keyDirection[n] = Nibble(bits, shift + 4);
  }
  fields.tieChoice = Nibble(bits, 24);
  return fields;
}

int32_t PackSortKeyCode(const SortKeyFields& fields) {
  uint32_t code = 0;
  for (size_t n = 0; n < 3; ++n) {
    const int shift = static_cast<int>(n) * 8;
    // Adding works like setting bits only while each member fits its nibble; a field of 16 would
    // carry into the direction.
    code += static_cast<uint32_t>(fields.keyField[n]) << shift;
    code += static_cast<uint32_t>(fields.keyDirection[n]) << (shift + 4);
  }
  code += static_cast<uint32_t>(fields.tieChoice) << 24;
  return static_cast<int32_t>(code);
}

SortKeyOk PressSortKeyOk(const SortKeyFields& fields) {
  const int32_t key1 = fields.keyField[0];
  const int32_t key2 = fields.keyField[1];
  const int32_t key3 = fields.keyField[2];
  if (key1 == 0 && (key2 != 0 || key3 != 0)) return {{}, {FirstKeyMissingMessage, SortKeyCaption}};
  if (key2 == 0 && key3 != 0) return {{}, {SecondKeyMissingMessage, SortKeyCaption}};
  // Zero is left out of the comparison because two empty slots are no duplicate. With the gaps
  // refused above, the used keys always fill the slots from the first on.
  if ((key1 == key2 && key1 != 0) || (key2 == key3 && key2 != 0) || (key1 == key3 && key1 != 0)) {
    return {{}, {SameKeyMessage, SortKeyCaption}};
  }
  return {PackSortKeyCode(fields), {}};
}

void ApplySortKeyCode(DemoState& state, int32_t code) {
  const SortKeyFields fields = UnpackSortKeyCode(code);
  state.KeySelection = code;
  state.KeyMarks.fill(0);
  for (size_t n = 0; n < 3; ++n) {
    const int32_t field = fields.keyField[n];
    const int32_t slot = static_cast<int32_t>(n);
    // A nibble above 10 names no field: SetSortKeyField then leaves the slot alone, so the
    // slot is cleared here to keep it from carrying an older key.
    if (field >= FirstFieldNumber && field <= LastFieldNumber) {
      // Stored as 1 to 3, since 0 means the field is no key.
      state.KeyMarks[static_cast<size_t>(field)] = slot + 1;
      SetSortKeyField(state, field, slot);
    } else {
      SetSortKeyField(state, 0, slot);
    }
    state.Keys[n].direction = fields.keyDirection[n] != 0 ? SORT_DESCENDING : SORT_ASCENDING;
  }
  switch (fields.tieChoice) {
    case 0:
      state.TieOrder = SORT_TIE_INPUT_ORDER;
      break;
    case 1:
      state.TieOrder = SORT_TIE_REVERSE_ORDER;
      break;
    case 2:
      state.TieOrder = SORT_TIE_SPEED;
      break;
    default:
      break;
  }
  // Looks from the last slot down, so fields 3 and 5 in the first two slots give 2. No key at all
  // also gives 1.
  state.KeyCount = state.Keys[2].position != -1 ? 3 : state.Keys[1].position != -1 ? 2 : 1;
  state.TableState = ListingState::Pending;
}

}  // namespace fixrec
