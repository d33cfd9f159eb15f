/*
 * Adds the sum fields of one record into another, the kept one. The constructor checks the fields
 * once, so Add can write totals without touching a key or another sum field. Add works in two
 * steps through the caller's buffer of WorkBytes() bytes: it makes every total there, then copies
 * them into the kept record, and returns false with nothing changed when one does not fit. Float
 * totals also live as doubles outside the record, so StartTotals has to fill them from the kept
 * record before its first Add.
 */
#include "batch/record_sum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "batch/field_value.h"
#include "batch/record_condition.h"
#include "sortlib/key_types.h"

namespace fixrec::batch {
namespace {

// The ranges exclude their ends, so neighbours do not overlap: for 0 with length 4 and 4 with
// length 4, the second test is 4 < 4, false.
bool Overlap(size_t aPosition, size_t aLength, size_t bPosition, size_t bLength) {
  return aPosition < bPosition + bLength && bPosition < aPosition + aLength;
}

bool IsFloat(FieldFormat format) {
  return format == FieldFormat::Float || format == FieldFormat::FloatBe;
}

}  // namespace

RecordSum::RecordSum(const std::vector<FieldRef>& fields, const std::vector<SortKey>& keys,
                     size_t recordLength)
    : fields_(fields) {
  for (size_t i = 0; i < fields_.size(); ++i) {
    const FieldRef& field = fields_[i];
    CheckFieldInside(field, recordLength, "the record being sorted");
    if (!IsSummable(field.format)) {
      ThrowAt(field.place, "SUM adds BI, FI, PD, ZD and fixrec's integer and float fields, not " +
                               std::string(FieldFormatName(field.format)));
    }
    const std::string problem = CheckValueLength(field.format, field.length);
    if (!problem.empty()) ThrowAt(field.place, problem);
    for (size_t j = 0; j < i; ++j) {
      if (Overlap(field.position, field.length, fields_[j].position, fields_[j].length)) {
        ThrowAt(field.place, "this sum field overlaps another sum field");
      }
    }
    if (IsFloat(field.format)) ++floatFields_;
    // Add writes totals into the kept record, so a key under a sum field would change after the
    // record was sorted by it.
    for (const SortKey& key : keys) {
      if (Overlap(field.position, field.length, size_t(key.position), size_t(key.length))) {
        ThrowAt(field.place, "this sum field overlaps a sort key");
      }
    }
  }
}

// The shortest record length that holds every sum field; 0 when there are none.
size_t RecordSum::FieldsEnd() const {
  size_t end = 0;
  for (const FieldRef& field : fields_) end = std::max(end, field.position + field.length);
  return end;
}

std::vector<filesort::ValueField> RecordSum::CheckedFields() const {
  std::vector<filesort::ValueField> checked;
  for (const FieldRef& field : fields_) {
    const int32_t type = SortKeyType(field.format);
    // The same choice of formats as in Check, so the two have to change together.
    if (!sort::CanHoldBadField(type)) continue;
    const SortKey key{static_cast<int32_t>(field.position), static_cast<int32_t>(field.length),
                      type, SORT_ASCENDING};
    checked.push_back({key, DescribeField(field)});
  }
  return checked;
}

void RecordSum::Check(const uint8_t* record) const {
  for (const FieldRef& field : fields_) {
    const int32_t type = SortKeyType(field.format);
    if (sort::CanHoldBadField(type) &&
        !sort::IsGoodField(type, record + field.position, field.length)) {
      throw BadFieldError(DescribeField(field) + " holds no valid value of its format");
    }
  }
}

// The layout that Add uses: one double for each float field, then the bytes of each field in
// order. An 8-byte float and a 5-byte packed field need 8 + 13 = 21 bytes.
size_t RecordSum::WorkBytes() const {
  size_t bytes = floatFields_ * sizeof(double);
  for (const FieldRef& field : fields_) bytes += field.length;
  return bytes;
}

// Writes one double for each float field in field order, the order in which Add counts them with
// its floats index.
void RecordSum::StartTotals(const uint8_t* record, double* totals) const {
  for (const FieldRef& f : fields_) {
    if (IsFloat(f.format)) *totals++ = ReadFloat(f.format, record + f.position, f.length);
  }
}

bool RecordSum::Add(uint8_t* kept, const uint8_t* record, uint8_t* work, double* totals) const {
  // Every total is made first, so that an overflow in any field leaves `kept` unchanged.
  uint8_t* newTotals = work;  // the float totals first, then each field's bytes
  uint8_t* out = work + floatFields_ * sizeof(double);
  size_t floats = 0;
  for (const FieldRef& f : fields_) {
    const uint8_t* a = kept + f.position;
    const uint8_t* b = record + f.position;
    switch (f.format) {
      case FieldFormat::Float:
      case FieldFormat::FloatBe: {
        // Taken from totals and not from the kept record, so a field narrower than a double does
        // not round the running sum at each addition.
        const double before = totals[floats];
        const double value = ReadFloat(f.format, b, f.length);
        const double total = before + value;
        // Only two finite values with a total that is not finite count as overflow; an infinity or
        // NaN already in the data goes on to WriteFloat.
        if (std::isfinite(before) && std::isfinite(value) && !std::isfinite(total)) return false;
        if (!WriteFloat(f.format, total, out, f.length)) return false;
        // work is a plain byte buffer, so the double goes in by memcpy, whatever the alignment.
        std::memcpy(newTotals + floats++ * sizeof(double), &total, sizeof(double));
        break;
      }
      case FieldFormat::Packed:
      case FieldFormat::Zoned: {
        const auto x = ReadInteger(f.format, a, f.length);
        const auto y = ReadInteger(f.format, b, f.length);
        if (!x || !y) throw BadFieldError(DescribeField(f) + " holds no valid value of its format");
        // At most 31 digits each: the total cannot overflow 128 bits, only its field. A
        // zoned total keeps the zone and sign style of the kept record's field.
        const bool fits = f.format == FieldFormat::Zoned
                              ? WriteZoned(sort::ZonedFormOf(a, f.length), *x + *y, out, f.length)
                              : WriteInteger(f.format, *x + *y, out, f.length);
        if (!fits) return false;
        break;
      }
      default:  // binary integers of any length
        if (!AddBinary(f.format, a, b, out, f.length)) return false;
        break;
    }
    out += f.length;
  }
  // Nothing can fail from here on, so totals and the kept record change together. The test also
  // lets totals be null when there are no float fields.
  if (floatFields_ > 0) std::memcpy(totals, work, floatFields_ * sizeof(double));
  out = work + floatFields_ * sizeof(double);
  for (const FieldRef& f : fields_) {
    std::memcpy(kept + f.position, out, f.length);
    out += f.length;
  }
  return true;
}

}  // namespace fixrec::batch
