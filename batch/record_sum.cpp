#include "batch/record_sum.h"

#include <cstring>

#include "batch/field_value.h"
#include "batch/record_condition.h"

namespace fixrec::batch {
namespace {

bool Overlap(size_t aPosition, size_t aLength, size_t bPosition, size_t bLength) {
  return aPosition < bPosition + bLength && bPosition < aPosition + aLength;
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
    for (const SortKey& key : keys) {
      if (Overlap(field.position, field.length, size_t(key.position), size_t(key.length))) {
        ThrowAt(field.place, "this sum field overlaps a sort key");
      }
    }
  }
}

size_t RecordSum::WorkBytes() const {
  size_t bytes = 0;
  for (const FieldRef& field : fields_) bytes += field.length;
  return bytes;
}

bool RecordSum::Add(uint8_t* kept, const uint8_t* record, uint8_t* work) const {
  // Every total is made first, so that an overflow in any field leaves `kept` unchanged.
  uint8_t* out = work;
  for (const FieldRef& f : fields_) {
    const uint8_t* a = kept + f.position;
    const uint8_t* b = record + f.position;
    switch (f.format) {
      case FieldFormat::Float:
      case FieldFormat::FloatBe:
        if (!WriteFloat(f.format,
                        ReadFloat(f.format, a, f.length) + ReadFloat(f.format, b, f.length), out,
                        f.length)) {
          return false;
        }
        break;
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
  out = work;
  for (const FieldRef& f : fields_) {
    std::memcpy(kept + f.position, out, f.length);
    out += f.length;
  }
  return true;
}

}  // namespace fixrec::batch
