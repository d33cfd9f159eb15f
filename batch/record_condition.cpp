/*
 * Compiles a tree of AND, OR and comparisons into a flat list of tests and evaluates it against
 * records. Operands are added before the node that uses them, so a node refers to its children by
 * index and the root comes last. A comparison is tried as a date test, then as a byte pattern, and
 * otherwise becomes an ordinary comparison, whose three-way result is matched with the operator.
 * Faults in the statement throw while compiling; a field whose bytes hold no value throws when a
 * record is tested.
 */
#include "batch/record_condition.h"

#include <cstring>

#include "sortlib/key_value.h"
#include "sortlib/sortlib.h"

namespace fixrec::batch {
namespace {

// c is a three-way result of which only the sign counts, so a value from memcmp can be passed as
// it is.
bool Holds(CompareOperator op, int c) {
  switch (op) {
    case CompareOperator::Equal:
      return c == 0;
    case CompareOperator::NotEqual:
      return c != 0;
    case CompareOperator::Greater:
      return c > 0;
    case CompareOperator::GreaterEqual:
      return c >= 0;
    case CompareOperator::Less:
      return c < 0;
    case CompareOperator::LessEqual:
      return c <= 0;
    default:  // bit tests are pattern tests
      return false;
  }
}

// Bytes of a against b, the shorter taken as padded with blanks.
int CompareBlankPadded(const uint8_t* a, size_t aLength, const uint8_t* b, size_t bLength,
                       uint8_t blank) {
  const size_t common = std::min(aLength, bLength);
  if (const int c = std::memcmp(a, b, common); c != 0) return c;
  // At most one of the two loops runs, over the tail of the longer side. The tail is compared with
  // the blank, not simply taken as greater: with the ASCII blank 0x20, AB followed by a byte 0x09
  // is less than AB alone, while AB followed by blanks equals it.
  for (size_t i = common; i < aLength; ++i) {
    if (a[i] != blank) return a[i] < blank ? -1 : 1;
  }
  for (size_t i = common; i < bLength; ++i) {
    if (b[i] != blank) return blank < b[i] ? -1 : 1;
  }
  return 0;
}

// CompareBlankPadded of the bytes (and the blank) as the table maps them: AQ fields.
int CompareMapped(const uint8_t* a, size_t aLength, const uint8_t* b, size_t bLength, uint8_t blank,
                  const ByteTable& table) {
  const size_t common = std::min(aLength, bLength);
  // The blank goes through the table as well, so padding compares equal to a real blank in the
  // other field even when the table moves the blank.
  const uint8_t pad = table[blank];
  for (size_t i = 0; i < common; ++i) {
    if (table[a[i]] != table[b[i]]) return table[a[i]] < table[b[i]] ? -1 : 1;
  }
  for (size_t i = common; i < aLength; ++i) {
    if (table[a[i]] != pad) return table[a[i]] < pad ? -1 : 1;
  }
  for (size_t i = common; i < bLength; ++i) {
    if (table[b[i]] != pad) return pad < table[b[i]] ? -1 : 1;
  }
  return 0;
}

// A field's value read into a buffer on the stack, or on the heap for a binary field too
// long for it.
class FieldReading {
 public:
  // (Numeric text of EBCDIC records has the format of EBCDIC text, see InCharset.)
  FieldReading(const FieldRef& field, const uint8_t* record) {
    const int32_t type = SortKeyType(field.format);
    const size_t size = sort::KeyValueBufferSize(type, field.length);
    if (size > sizeof small_) large_.resize(size);
    // Set before the read, which fills this buffer; value_ and digits_ are then used together for
    // the comparison.
    digits_ = size > sizeof small_ ? large_.data() : small_;
    if (!sort::ReadKeyValue(type, record + field.position, field.length, digits_, value_)) {
      throw BadFieldError(DescribeField(field) + " holds no valid value of its format");
    }
  }
  // digits_ may point into small_ of this same object, so a copy would go on pointing into the
  // original's buffer.
  FieldReading(const FieldReading&) = delete;
  FieldReading& operator=(const FieldReading&) = delete;

  const sort::KeyValue& value() const { return value_; }
  const uint8_t* digits() const { return digits_; }

 private:
  uint8_t small_[1200];
  std::vector<uint8_t> large_;
  uint8_t* digits_;
  sort::KeyValue value_;
};

void CheckValueField(const FieldRef& field) {
  const std::string problem = CheckValueLength(field.format, field.length);
  if (!problem.empty()) ThrowAt(field.place, problem);
}

}  // namespace

std::string DescribeField(const FieldRef& field) {
  // A field with a date format is named by that format instead of its plain one.
  const std::string_view format =
      field.date != DateFormat::None ? DateFormatName(field.date) : FieldFormatName(field.format);
  return "the " + std::string(format) + " field at " + std::to_string(field.position + 1) + "," +
         std::to_string(field.length);
}

void CheckFieldInside(const FieldRef& field, size_t recordLength, const char* recordName) {
  // Positions count from 0 here, so the sum is also the number of the field's last byte counted
  // from 1. A field at position 4 with length 3 ends at byte 7 and just fits a record of 7 bytes.
  if (field.position + field.length > recordLength) {
    ThrowAt(field.place, "this field ends at byte " +
                             std::to_string(field.position + field.length) + ", past the end of " +
                             recordName + " (" + std::to_string(recordLength) + " bytes)");
  }
}

RecordCondition::RecordCondition(const Condition& condition, size_t recordLength,
                                 const char* recordName, const TextEncoding& text)
    : text_(&text) {
  // text_ must be set by now, since Compile pads text constants with its blank.
  root_ = Compile(condition, recordLength, recordName);
}

size_t RecordCondition::Compile(const Condition& condition, size_t recordLength,
                                const char* recordName) {
  // The test stays a local until it is complete: compiling the operands adds to tests_, which may
  // move its elements, so a reference into the list would not survive.
  Test test;
  test.kind = condition.kind;
  if (condition.kind != Condition::Kind::Compare) {
    for (const Condition& operand : condition.operands) {
      test.children.push_back(Compile(operand, recordLength, recordName));
    }
    tests_.push_back(std::move(test));
    return tests_.size() - 1;
  }
  // A date on either side makes this a date comparison. It is decided before the pattern tests, so
  // that SS, NUM or a bit test on a date field reaches CompileDate and is refused there.
  const bool dated = condition.left.date != DateFormat::None ||
                     condition.right.kind == Operand::Kind::Date ||
                     (condition.right.kind == Operand::Kind::Field &&
                      condition.right.field.date != DateFormat::None);
  if (dated) {
    CompileDate(condition, recordLength, recordName, test);
    tests_.push_back(std::move(test));
    return tests_.size() - 1;
  }
  // From throws for a faulty pattern test and returns nothing only for an ordinary comparison, so
  // past this point the right operand is a field, a text or hex constant, or a number.
  if (auto pattern = PatternTest::From(condition, recordLength, recordName)) {
    test.left = condition.left;  // a record of varying length must hold it
    test.right = condition.right.kind;
    test.pattern = std::move(*pattern);
    tests_.push_back(std::move(test));
    return tests_.size() - 1;
  }
  // Depends on the order of CompareOperator: whatever is declared after LessEqual is taken as a
  // bit test, so a new operator that compares values has to come before it.
  if (condition.op > CompareOperator::LessEqual) {
    ThrowAt(condition.right.place, "a bit test takes an X'...' mask");
  }
  test.op = condition.op;
  test.left = condition.left;
  test.right = condition.right.kind;
  CheckFieldInside(test.left, recordLength, recordName);
  const bool leftNumeric = IsNumeric(test.left.format);
  const Operand& right = condition.right;
  // The table is copied, so it need not outlive the statement. One collation_ serves the whole
  // condition, not each test, so its AQ comparisons must share a table.
  if (condition.collation != nullptr) {
    test.collated = true;
    collation_ = *condition.collation;
  }
  const auto alternate = [](const FieldRef& field) {
    return field.format == FieldFormat::AlternateCharacters;
  };
  // CompareMapped puts both sides through the table, so both fields have to be AQ fields.
  if (right.kind == Operand::Kind::Field && alternate(test.left) != alternate(right.field)) {
    ThrowAt(right.place, "an AQ field compares only with an AQ field or a constant");
  }
  switch (right.kind) {
    case Operand::Kind::Field:
      test.rightField = right.field;
      CheckFieldInside(test.rightField, recordLength, recordName);
      if (leftNumeric != IsNumeric(test.rightField.format)) {
        ThrowAt(right.place,
                "a character field compares only with a character field, and a "
                "numeric field only with a numeric one");
      }
      if (leftNumeric) {
        CheckValueField(test.left);
        CheckValueField(test.rightField);
      }
      break;
    case Operand::Kind::Characters:
    case Operand::Kind::Hex:
      // With a text or hex constant a numeric field is compared by its raw bytes, not by its
      // value; a number as constant takes the Decimal case instead.
      if (leftNumeric) CheckValueField(test.left);
      if (right.bytes.size() > test.left.length) {
        ThrowAt(right.place, "this constant of " + std::to_string(right.bytes.size()) +
                                 " bytes is longer than its field (" +
                                 std::to_string(test.left.length) + " bytes)");
      }
      // Padding to the field's length lets Compare use a single memcmp. On a four-byte field C'AB'
      // becomes AB and two blanks, X'4142' becomes 41 42 00 00. The length check above keeps
      // resize from ever cutting the constant.
      test.bytes = right.bytes;
      test.bytes.resize(test.left.length, right.kind == Operand::Kind::Characters
                                              ? static_cast<char>(text_->blank())
                                              : '\0');
      break;
    case Operand::Kind::Decimal:
      if (!leftNumeric) {
        ThrowAt(right.place,
                "a number compares only with a numeric field; for characters "
                "write C'...'");
      }
      CheckValueField(test.left);
      // Converted once here, so that testing a record only has to read the field.
      test.number = FieldNumber::FromInteger(right.value);
      break;
    case Operand::Kind::Numeric:
    case Operand::Kind::Bits:
    case Operand::Kind::Date:
      break;  // pattern tests, compiled above
  }
  tests_.push_back(std::move(test));
  return tests_.size() - 1;
}

// Fills the test for a comparison of dates. Both sides are compared as DateKey values, so
// different date formats can meet as long as they have equally many digits besides the year. The
// key of a constant is made here, that of a field by ReadDate for each record.
void RecordCondition::CompileDate(const Condition& condition, size_t recordLength,
                                  const char* recordName, Test& test) const {
  test.op = condition.op;
  test.left = condition.left;
  test.right = condition.right.kind;
  const Operand& right = condition.right;
  if (test.left.date == DateFormat::None) {
    ThrowAt(right.place, "a date constant or date field compares only with a date field (" +
                             DescribeField(test.left) + " has no date format)");
  }
  if (condition.substring || condition.op > CompareOperator::LessEqual) {
    ThrowAt(right.place, "a date field takes EQ, NE, GT, GE, LT or LE");
  }
  CheckFieldInside(test.left, recordLength, recordName);
  std::string problem;
  const auto digits = NonYearDigits(test.left.date, test.left.length, problem);
  if (!digits) ThrowAt(test.left.place, problem);
  const int yearDigits = HasTwoDigitYear(test.left.date) ? 2 : 4;
  if (right.kind == Operand::Kind::Field) {
    test.rightField = right.field;
    CheckFieldInside(test.rightField, recordLength, recordName);
    if (test.rightField.date == DateFormat::None) {
      ThrowAt(right.place, "a date field compares only with a date field or a Y'...' constant");
    }
    const auto others = NonYearDigits(test.rightField.date, test.rightField.length, problem);
    if (!others) ThrowAt(test.rightField.place, problem);
    if (*others != *digits) {
      ThrowAt(right.place, "date fields compare only with as many digits besides the year (" +
                               std::to_string(*digits) + " and " + std::to_string(*others) + ")");
    }
    return;
  }
  if (right.kind != Operand::Kind::Date) {
    ThrowAt(right.place, "a date field compares only with a Y'...' constant or a date field");
  }
  // Y'DATEn' gives a four-digit year; a field of two-digit years sees its last two.
  std::string_view constant = right.bytes;
  // For a field with four digits besides the year, 20240131 is cut to 240131, the 2 + 4 digits the
  // field takes. Other constants keep their digits as written and fail below when the count is
  // wrong.
  if (right.value == 1 && yearDigits == 2) constant.remove_prefix(2);
  // Uses the left field's centuryStart, as ReadDate does for the field itself, so both sides get
  // their century by the same rule.
  if (!DateConstantKey(constant, yearDigits, *digits, test.left.centuryStart, test.date)) {
    ThrowAt(right.place, "this date constant has " + std::to_string(constant.size()) + " digits; " +
                             DescribeField(test.left) + " takes " +
                             std::to_string(yearDigits + *digits));
  }
}

// Reads a field with its own date format and centuryStart. Bytes that hold no date raise an error
// instead of making the comparison false.
DateKey RecordCondition::ReadDate(const FieldRef& field, const uint8_t* record) const {
  DateKey key;
  if (!ReadDateKey(field.date, record + field.position, field.length, field.centuryStart, *text_,
                   key)) {
    throw BadFieldError(DescribeField(field) + " holds no date");
  }
  return key;
}

int RecordCondition::Compare(const Test& test, const uint8_t* record) const {
  const uint8_t* left = record + test.left.position;
  // Dates must go first: a date field also has a plain format, and the switch below would compare
  // it by that.
  if (test.left.date != DateFormat::None) {
    const DateKey left = ReadDate(test.left, record);
    return left.Compare(test.right == Operand::Kind::Field ? ReadDate(test.rightField, record)
                                                           : test.date);
  }
  switch (test.right) {
    case Operand::Kind::Characters:
    case Operand::Kind::Hex:
      if (test.collated) {
        return CompareMapped(left, test.left.length,
                             reinterpret_cast<const uint8_t*>(test.bytes.data()), test.bytes.size(),
                             text_->blank(), collation_);
      }
      // test.bytes was padded to the field's length when compiled, so both sides hold left.length
      // bytes.
      return std::memcmp(left, test.bytes.data(), test.left.length);
    case Operand::Kind::Decimal: {
      const FieldReading field(test.left, record);
      return sort::CompareExactValues(field.value(), field.digits(), test.number.value,
                                      reinterpret_cast<const uint8_t*>(test.number.digits.data()));
    }
    case Operand::Kind::Field: {
      if (test.collated) {
        return CompareMapped(left, test.left.length, record + test.rightField.position,
                             test.rightField.length, text_->blank(), collation_);
      }
      if (!IsNumeric(test.left.format)) {
        return CompareBlankPadded(left, test.left.length, record + test.rightField.position,
                                  test.rightField.length, text_->blank());
      }
      // Each side is read by its own format, so a packed field can meet a zoned one. Both readings
      // own the digits that the comparison uses and must live until it is done.
      const FieldReading a(test.left, record);
      const FieldReading b(test.rightField, record);
      return sort::CompareExactValues(a.value(), a.digits(), b.value(), b.digits());
    }
    // Tests of these kinds carry a pattern or a date and are settled before this switch, so the
    // zero below decides nothing for them.
    case Operand::Kind::Numeric:
    case Operand::Kind::Bits:
    case Operand::Kind::Date:
      break;  // pattern tests
  }
  return 0;
}

bool RecordCondition::Evaluate(size_t index, const uint8_t* record, size_t length) const {
  const Test& test = tests_[index];
  // The one-argument Matches passes SIZE_MAX, which makes this true for each field; there the
  // check against the fixed record length at compile time has to be enough.
  const auto holds = [length](const FieldRef& field) {
    return field.position + field.length <= length;
  };
  switch (test.kind) {
    case Condition::Kind::And: {
      // Every operand is evaluated, so that a bad field in any of them is found in every
      // record, whichever operand decides.
      bool all = true;
      // The call stands left of && because the right side is skipped once the left is false;
      // swapped, operands after the first false one would go unread.
      for (size_t child : test.children) all = Evaluate(child, record, length) && all;
      return all;
    }
    case Condition::Kind::Or: {
      bool any = false;
      // The same order for the same reason: a record that meets the first operand still throws
      // when the second reads a bad field.
      for (size_t child : test.children) any = Evaluate(child, record, length) || any;
      return any;
    }
    case Condition::Kind::Compare:
      // Must come before the pattern and Compare, which read the fields without a bounds check. A
      // field out of reach makes the comparison false for NE as well as for EQ.
      if (!holds(test.left) || (test.right == Operand::Kind::Field && !holds(test.rightField))) {
        return false;
      }
      if (test.pattern) return test.pattern->Holds(record);
      return Holds(test.op, Compare(test, record));
  }
  return false;
}

bool RecordCondition::Matches(const uint8_t* record) const {
  return Evaluate(root_, record, SIZE_MAX);
}

bool RecordCondition::Matches(const uint8_t* record, size_t length) const {
  return Evaluate(root_, record, length);
}

}  // namespace fixrec::batch
