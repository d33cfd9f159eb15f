/*
 * Compiles a comparison that looks at a field's bytes into a small test, and runs that test on
 * records. From sorts the comparison by its operator and right operand, checks field and constant
 * against each other, and keeps just what the test needs: a constant, a mask, or a pattern with
 * the bits that count. Holds then reads the field at its position without a bounds check, so it
 * relies on From's check against the record length, or on the caller when a record may be shorter.
 */
#include "batch/pattern_test.h"

#include <string_view>

#include "batch/record_condition.h"

namespace fixrec::batch {
namespace {

// The six operators that take the constant as a mask. The switch at the end of Holds has a case
// for each of them, so the two lists must change together.
bool IsBitTest(CompareOperator op) {
  return op == CompareOperator::BitsOn || op == CompareOperator::BitsOff ||
         op == CompareOperator::BitsMixed || op == CompareOperator::NotBitsOn ||
         op == CompareOperator::NotBitsOff || op == CompareOperator::NotBitsMixed;
}

bool EqualOrNot(CompareOperator op) {
  return op == CompareOperator::Equal || op == CompareOperator::NotEqual;
}

}  // namespace

std::optional<PatternTest> PatternTest::From(const Condition& comparison, size_t recordLength,
                                             const char* recordName) {
  const Operand& right = comparison.right;
  const bool bitTest = IsBitTest(comparison.op);
  // An ordinary comparison is handed back before anything is checked, so its errors come from the
  // caller's own checks.
  if (!comparison.substring && !bitTest && right.kind != Operand::Kind::Numeric &&
      right.kind != Operand::Kind::Bits) {
    return std::nullopt;
  }
  PatternTest test;
  test.field_ = comparison.left;
  test.op_ = comparison.op;
  CheckFieldInside(test.field_, recordLength, recordName);
  const size_t length = test.field_.length;
  if (right.kind == Operand::Kind::Field || right.kind == Operand::Kind::Decimal) {
    if (comparison.substring || bitTest) {
      ThrowAt(right.place, comparison.substring ? "SS takes a C'...' or X'...' constant"
                                                : "a bit test takes an X'...' mask");
    }
  }
  if (comparison.substring) {
    if (!EqualOrNot(comparison.op)) ThrowAt(right.place, "SS takes EQ or NE");
    if (right.kind != Operand::Kind::Characters && right.kind != Operand::Kind::Hex) {
      ThrowAt(right.place, "SS takes a C'...' or X'...' constant");
    }
    test.kind_ = Kind::Substring;
    test.bytes_ = right.bytes;
    return test;
  }
  if (right.kind == Operand::Kind::Numeric) {
    if (!EqualOrNot(comparison.op)) ThrowAt(right.place, "NUM takes EQ or NE");
    const FieldFormat format = test.field_.format;
    if (format != FieldFormat::Zoned && format != FieldFormat::Packed &&
        format != FieldFormat::DecimalText && format != FieldFormat::EbcdicDecimalText) {
      ThrowAt(right.place, "NUM tests a ZD, PD, FS or CSF field");
    }
    const std::string problem = CheckValueLength(format, length);
    if (!problem.empty()) ThrowAt(test.field_.place, problem);
    test.kind_ = Kind::Numeric;
    return test;
  }
  if (right.kind == Operand::Kind::Bits) {
    if (!EqualOrNot(comparison.op)) ThrowAt(right.place, "a B'...' pattern takes EQ or NE");
    // The pattern holds one character for each bit, so a two-byte field takes 16 characters.
    if (right.bytes.size() != 8 * length) {
      ThrowAt(right.place, "this pattern of " + std::to_string(right.bytes.size()) +
                               " bits does not match its field of " + std::to_string(8 * length) +
                               " bits");
    }
    test.kind_ = Kind::Pattern;
    test.bytes_.assign(length, '\0');
    test.care_.assign(length, '\0');
    // The first character stands for the highest bit of the first byte. For 1.0..... the care byte
    // becomes 0xA0 and the value byte 0x80: a dot leaves both bits clear, a 0 sets the care bit
    // alone.
    for (size_t i = 0; i < right.bytes.size(); ++i) {
      const auto bit = static_cast<unsigned char>(0x80 >> (i % 8));
      if (right.bytes[i] == '.') continue;
      test.care_[i / 8] = static_cast<char>(test.care_[i / 8] | bit);
      if (right.bytes[i] == '1') test.bytes_[i / 8] = static_cast<char>(test.bytes_[i / 8] | bit);
    }
    return test;
  }
  if (right.kind != Operand::Kind::Hex) ThrowAt(right.place, "a bit test takes an X'...' mask");
  if (right.bytes.size() > length) {
    ThrowAt(right.place, "this mask of " + std::to_string(right.bytes.size()) +
                             " bytes is longer than its field (" + std::to_string(length) +
                             " bytes)");
  }
  test.kind_ = Kind::Mask;
  test.bytes_ = right.bytes;
  // Zero bytes select no bits, so the rest of a longer field has no say: X'80' on a two-byte field
  // becomes 80 00.
  test.bytes_.resize(length, '\0');
  return test;
}

bool PatternTest::Holds(const uint8_t* record) const {
  const uint8_t* field = record + field_.position;
  const size_t length = field_.length;
  // SS, NUM and bit patterns were limited to EQ or NE, so comparing their result with this flag
  // serves both operators. Mask tests don't use it.
  const bool equal = op_ == CompareOperator::Equal;
  switch (kind_) {
    case Kind::Substring: {
      const std::string_view value(reinterpret_cast<const char*>(field), length);
      // A field shorter than the constant is looked for in it (a list of values in one
      // constant); otherwise the constant is looked for in the field.
      const bool found = length < bytes_.size() ? bytes_.find(value) != std::string::npos
                                                : value.find(bytes_) != std::string_view::npos;
      return found == equal;
    }
    case Kind::Numeric: {
      // Only whether the field can be read counts; the number itself is dropped.
      FieldNumber number;
      return ReadNumber(field_.format, field, length, number) == equal;
    }
    case Kind::Pattern: {
      bool same = true;
      for (size_t i = 0; i < length && same; ++i) {
        // XOR leaves the bits that differ, and the care byte keeps those that count. Field byte
        // 0x9F against value 0x80 with care 0xA0 gives 0x1F & 0xA0 = 0, a match.
        same = ((field[i] ^ static_cast<uint8_t>(bytes_[i])) & static_cast<uint8_t>(care_[i])) == 0;
      }
      return same == equal;
    }
    case Kind::Mask:
      break;
  }
  // Both flags gather over the whole field, so the bits of a mask may be spread over several
  // bytes. With mask 0xC0 a field byte of 0x80 is neither all on nor all off, hence mixed. A mask
  // of zeros leaves both flags true, so it is never mixed.
  bool allOn = true;
  bool allOff = true;
  for (size_t i = 0; i < length; ++i) {
    const auto mask = static_cast<uint8_t>(bytes_[i]);
    allOn = allOn && (field[i] & mask) == mask;
    allOff = allOff && (field[i] & mask) == 0;
  }
  const bool mixed = !allOn && !allOff;
  switch (op_) {
    case CompareOperator::BitsOn:
      return allOn;
    case CompareOperator::BitsOff:
      return allOff;
    case CompareOperator::BitsMixed:
      return mixed;
    case CompareOperator::NotBitsOn:
      return !allOn;
    case CompareOperator::NotBitsOff:
      return !allOff;
    case CompareOperator::NotBitsMixed:
      return !mixed;
    default:
      return false;
  }
}

}  // namespace fixrec::batch
