#include "batch/record_sum.h"

#include <cstring>

#include "batch/field_value.h"
#include "batch/record_condition.h"

namespace fixrec::batch {
namespace {

bool Overlap(size_t aPosition, size_t aLength, size_t bPosition, size_t bLength) {
  return aPosition < bPosition + bLength && bPosition < aPosition + aLength;
}

constexpr size_t MaxSumFieldBytes = 31;  // the longest summable field (zoned)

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

size_t RecordSum::WorkBytes() const { return fields_.size() * MaxSumFieldBytes; }

bool RecordSum::Add(uint8_t* kept, const uint8_t* record, uint8_t* work) const {
  // Every total is made first, so that an overflow in any field leaves `kept` unchanged.
  for (size_t i = 0; i < fields_.size(); ++i) {
    const FieldRef& f = fields_[i];
    uint8_t* out = work + i * MaxSumFieldBytes;
    if (f.format == FieldFormat::Float || f.format == FieldFormat::FloatBe) {
      const double sum = ReadFloat(f.format, kept + f.position, f.length) +
                         ReadFloat(f.format, record + f.position, f.length);
      if (!WriteFloat(f.format, sum, out, f.length)) return false;
      continue;
    }
    const auto a = ReadInteger(f.format, kept + f.position, f.length);
    const auto b = ReadInteger(f.format, record + f.position, f.length);
    if (!a || !b) throw BadFieldError(DescribeField(f) + " holds no valid value of its format");
    Int128 sum;
    if (__builtin_add_overflow(*a, *b, &sum)) return false;
    if (!WriteInteger(f.format, sum, out, f.length)) return false;
  }
  for (size_t i = 0; i < fields_.size(); ++i) {
    std::memcpy(kept + fields_[i].position, work + i * MaxSumFieldBytes, fields_[i].length);
  }
  return true;
}

}  // namespace fixrec::batch
