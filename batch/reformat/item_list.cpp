/*
 * Turns a record into its reformatted form from a list of items checked and laid out once, or by
 * find and replace over the whole record. The constructor compiles the items into ops_, which hold
 * output offsets and indexes into side tables (constants, translation tables, date converters,
 * items with their masks), and works out the output length. Apply then runs the ops in order for
 * one record, with numeric items going through Evaluate and then a conversion or an edit mask. Bad
 * statements are reported while compiling, bad record contents while applying. Applying is const
 * yet changes state: the running sequence numbers and the scratch buffers carry over between
 * calls, so records must come in order unless SetRecordIndex sets the numbers first.
 */
#include "batch/reformat/item_list.h"

#include <cstring>

#include "batch/record_condition.h"
#include "sortlib/sortlib.h"

namespace fixrec::batch {
namespace {

// Values of arithmetic stay within 31 decimal digits, as decimal constants do.
constexpr Int128 MaxArithmeticValue = [] {
  // An Int128 reaches about 1.7 * 10^38, so the sum or difference of two values within 31 digits
  // cannot overflow; only a product can, and Evaluate tests for that separately.
  Int128 value = 1;
  for (int i = 0; i < 31; ++i) value *= 10;
  return value - 1;
}();
// The digits an edit mask or TO= gives the result of arithmetic.
constexpr size_t ArithmeticDigits = 15;

// Run while compiling, so that ReadWhole can take the field's position and length as given. Floats
// are refused because values are carried as whole Int128 numbers.
void CheckValueField(const FieldRef& field, size_t recordLength, const char* recordName) {
  CheckFieldInside(field, recordLength, recordName);
  const std::string problem = CheckValueLength(field.format, field.length);
  if (!problem.empty()) ThrowAt(field.place, problem);
  if (field.format == FieldFormat::Float || field.format == FieldFormat::FloatBe) {
    ThrowAt(field.place, "a float field cannot be edited or converted yet");
  }
}

// Walks the whole expression tree: a field node is checked itself, and operands are checked
// recursively to whatever depth they nest.
void CheckArithmetic(const Arithmetic& value, size_t recordLength, const char* recordName) {
  if (value.kind == Arithmetic::Kind::Field) CheckValueField(value.field, recordLength, recordName);
  for (const Arithmetic& operand : value.operands)
    CheckArithmetic(operand, recordLength, recordName);
}

// Callers rely on this never returning: the code after a call uses what the test before it ruled
// out, such as a zero divisor in Evaluate or a null choice in WriteChange.
[[noreturn]] void ThrowValue(const std::string& what) { throw BadFieldError(what); }

// The byte table of a TRAN= item: the letters of the records' character set, or the
// page's ETOA or ATOE (the item's own table once the statements are in a character set).
std::array<uint8_t, 256> TranslationTable(const BuildItem& item, const TextEncoding& text) {
  using Translation = BuildItem::Translation;
  switch (item.translation) {
    case Translation::UpperToLower:
      return text.CaseTable(false);
    case Translation::EbcdicToAscii:
      return item.table != nullptr ? *item.table : text.EbcdicToAscii();
    case Translation::AsciiToEbcdic:
      return item.table != nullptr ? *item.table : text.AsciiToEbcdic();
    case Translation::Alternate:
      // Without a table of its own, an alternate translation maps each byte to itself, so the item
      // acts as a plain copy.
      return item.table != nullptr ? *item.table : IdentityTable();
    case Translation::LowerToUpper:
      break;
  }
  return text.CaseTable(true);
}

// CHANGE constants in the records' character set may be shorter than as written (a
// character of several UTF-8 bytes is one byte of a code page): each constant to find must
// still match its field, and each to set is filled to the new field again, with blanks of
// the character set (text) or zeros (hex).
void FitChanges(BuildItem& item, const TextEncoding& text) {
  // A replacement taken from a record field has no constant to fit; WriteChange pads it for each
  // record instead.
  const auto fill = [&](BuildItem::ChangePair& pair) {
    if (pair.setField) return;
    if (pair.set.size() > item.width) {
      ThrowAt(item.place, "a CHANGE constant is longer than the new field (" +
                              std::to_string(item.width) + " bytes)");
    }
    // After this the constant is exactly item.width bytes, which lets WriteChange copy op.length
    // bytes without looking at its size. With a width of 5, a text constant of 3 bytes gains 2
    // blanks and a hex one 2 zero bytes.
    pair.set.resize(item.width, pair.setText ? static_cast<char>(text.blank()) : '\0');
  };
  for (BuildItem::ChangePair& pair : item.changes) {
    // WriteChange compares item.length bytes of each constant, so a shorter one would be read past
    // its end.
    if (pair.find.size() != item.length) {
      ThrowAt(item.place, "a CHANGE constant to find does not match its field of " +
                              std::to_string(item.length) + " bytes");
    }
    fill(pair);
  }
  if (item.noMatch) fill(*item.noMatch);
}

std::string ShowValue(Int128 value) {
  std::string digits;
  // Negating in unsigned arithmetic also works for the lowest Int128, whose positive counterpart
  // does not fit the signed type.
  UInt128 magnitude = value < 0 ? UInt128(0) - UInt128(value) : UInt128(value);
  // The body runs at least once, so that zero shows as "0" and not as an empty string.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + TakeLastDigit(magnitude)));
  } while (magnitude != 0);
  return (value < 0 ? "-" : "") + digits;
}

// The integer a numeric field holds; decimal text (ASCII or EBCDIC) must hold a whole
// number.
Int128 ReadWhole(const FieldRef& field, const uint8_t* record) {
  const uint8_t* bytes = record + field.position;
  if (field.smf != SmfFormat::None) {
    // An SMF field is decoded by its SMF format alone; field.format plays no part in reading it.
    // The message below depends on the date formats standing before the time formats in the
    // enumeration, up to and including DT3.
    if (const auto value = SmfValue(field.smf, bytes)) return *value;
    ThrowValue(DescribeField(field) + " holds no valid " + std::string(SmfFormatName(field.smf)) +
               (field.smf <= SmfFormat::DT3 ? " date (packed 0cyydddF)"
                                            : " time (hundredths of a second before midnight)"));
  }
  if (field.format != FieldFormat::DecimalText && field.format != FieldFormat::EbcdicDecimalText) {
    if (const auto value = ReadInteger(field.format, bytes, field.length)) return *value;
    ThrowValue(DescribeField(field) + " holds no valid value of its format");
  }
  FieldNumber number;
  if (!ReadNumber(field.format, bytes, field.length, number)) {
    ThrowValue(DescribeField(field) + " holds no valid value of its format");
  }
  const sort::KeyValue& read = number.value;
  if (read.count == 0) return 0;
  // The exponent counts the digits before the decimal point. Digits 1 and 5 with exponent 1 mean
  // 1.5, and since 1 is less than the count of 2 the value is refused as not whole.
  if (read.exponent < static_cast<int>(read.count) || read.exponent > 31) {
    ThrowValue(DescribeField(field) + " holds no whole number of at most 31 digits");
  }
  Int128 value = 0;
  for (int i = 0; i < read.exponent; ++i) {
    // Places beyond the stored digits are zeros: digits 1 and 2 with exponent 4 give 1, 12, 120,
    // 1200.
    value = value * 10 + (i < static_cast<int>(read.count) ? number.digits[i] : 0);
  }
  return read.negative ? -value : value;
}

}  // namespace

ItemList::ItemList(const Reformat& reformat, size_t inputLength, const char* recordName,
                   const TextEncoding& text)
    : kind_(reformat.kind), text_(&text), inputLength_(inputLength) {
  // Find and replace has no items to compile. The record keeps its length, so input and output
  // lengths are equal.
  if (kind_ == Reformat::Kind::FindReplace) {
    findReplace_ = reformat.findReplace;
    outputLength_ = inputLength;
    return;
  }
  size_t offset = 0;
  for (const BuildItem& item : reformat.items) {
    Compile(item, recordName, offset);
    // The longest reach counts, not the last offset: in an overlay a column may move back, so a
    // later item can end before an earlier one.
    outputLength_ = std::max(outputLength_, offset);
    if (outputLength_ > SORT_MAX_RECORD_LENGTH) {
      ThrowAt(item.place, "the new record would be longer than " +
                              std::to_string(SORT_MAX_RECORD_LENGTH) + " bytes");
    }
  }
  // An overlay keeps the whole input record even when its items end sooner. Apply depends on this
  // when it subtracts inputLength_ from outputLength_ to size the blank tail.
  if (kind_ == Reformat::Kind::Overlay) outputLength_ = std::max(outputLength_, inputLength);
  if (outputLength_ == 0) ThrowAt(reformat.place, "the new record would be empty");
  if (kind_ != Reformat::Kind::Overlay) return;
  // Items land in the order given; one that reads what it or an earlier one writes needs a
  // copy of the record.
  inPlace_ = true;
  std::vector<std::pair<size_t, size_t>> written;
  size_t next = 0;
  for (const BuildItem& item : reformat.items) {
    // In an overlay a column item yields no op and every other item yields exactly one, so `next`
    // steps through ops_ in pace with the items that are left.
    if (item.kind == BuildItem::Kind::Column) continue;
    const Op& op = ops_[next++];
    std::vector<std::pair<size_t, size_t>> reads;
    Reads(item, reads);
    written.emplace_back(op.offset, op.length);  // an item may not read where it lands either
    for (const auto& [position, length] : reads) {
      for (const auto& [offset, bytes] : written) {
        // Two half-open ranges overlap when each starts before the other ends. An item copying
        // bytes 0-3 to offset 2 reads 0 to 4 and writes 2 to 6: 0 < 6 and 2 < 4, so a copy is
        // needed. Reading what only a later item writes does no harm, as the read comes first.
        if (position < offset + bytes && offset < position + length) inPlace_ = false;
      }
    }
  }
}

// Collects the byte ranges of the input record that an item may read, for the overlap test of the
// constructor. A new item kind that reads the record must be added here, or an overlay could be
// judged fit to run in place when it is not.
void ItemList::Reads(const BuildItem& item, std::vector<std::pair<size_t, size_t>>& ranges) {
  const auto field = [&](const FieldRef& ref) { ranges.emplace_back(ref.position, ref.length); };
  switch (item.kind) {
    case BuildItem::Kind::Copy:
    case BuildItem::Kind::Translate:
      ranges.emplace_back(item.position, item.length);
      break;
    case BuildItem::Kind::Change:
      ranges.emplace_back(item.position, item.length);
      // Which replacement applies is known only per record, so the fields of all of them count as
      // read, and that of NOMATCH= too.
      for (const BuildItem::ChangePair& pair : item.changes) {
        if (pair.setField) field(*pair.setField);
      }
      if (item.noMatch && item.noMatch->setField) field(*item.noMatch->setField);
      break;
    case BuildItem::Kind::Seqnum:
      if (item.restart) field(*item.restart);
      break;
    case BuildItem::Kind::Date:
      field(item.date.field);
      if (item.date.kind == DateConversion::Kind::Difference) field(item.date.other);
      break;
    case BuildItem::Kind::Numeric: {
      // An explicit stack walks the arithmetic tree. The order of the ranges is of no concern,
      // since they are only tested for overlap.
      std::vector<const Arithmetic*> pending{&item.value};
      while (!pending.empty()) {
        const Arithmetic* value = pending.back();
        pending.pop_back();
        if (value->kind == Arithmetic::Kind::Field) field(value->field);
        for (const Arithmetic& operand : value->operands) pending.push_back(&operand);
      }
      break;
    }
    default:
      break;
  }
}

// Checks one item, stores what it needs in the side tables and appends its op at `offset`, which
// then moves to the end of the item. Lengths are settled here, so that Apply works with fixed
// places.
void ItemList::Compile(const BuildItem& item, const char* recordName, size_t& offset) {
  Op op{item.kind, offset, 0, 0, 0};
  switch (item.kind) {
    case BuildItem::Kind::Column:
      // A built record is filled from left to right without gaps, so a column may not go back.
      // Columns count from 0 here and from 1 in messages. With the offset at 10 and the column at
      // 15, an op of 5 blanks fills the gap; a column at the current offset adds no op.
      if (kind_ == Reformat::Kind::Build && item.column < offset) {
        ThrowAt(item.place, "column " + std::to_string(item.column + 1) +
                                " is before the end of the item before it (column " +
                                std::to_string(offset + 1) + ")");
      }
      if (kind_ == Reformat::Kind::Build) {
        op.length = item.column - offset;  // blanks up to the column
        op.kind = BuildItem::Kind::Column;
        if (op.length > 0) ops_.push_back(op);
      }
      // In an overlay the column only moves the offset, forward or back; the bytes passed over
      // keep the record's contents.
      offset = item.column;
      return;
    case BuildItem::Kind::Constant:
      op.length = item.bytes.size();
      // A constant is found by its place within constants_ and not by pointer, because the string
      // may move in memory as later constants are appended.
      op.source = constants_.size();
      constants_ += item.bytes;
      break;
    case BuildItem::Kind::Copy:
    case BuildItem::Kind::Translate:
      CheckFieldInside({item.position, item.length, FieldFormat::Characters, item.place},
                       inputLength_, recordName);
      op.length = item.length;
      op.source = item.position;
      if (item.kind == BuildItem::Kind::Translate) {
        op.index = tables_.size();
        tables_.push_back(TranslationTable(item, *text_));
      }
      break;
    case BuildItem::Kind::Change:
      CheckFieldInside({item.position, item.length, FieldFormat::Characters, item.place},
                       inputLength_, recordName);
      for (const BuildItem::ChangePair& pair : item.changes) {
        if (pair.setField) CheckFieldInside(*pair.setField, inputLength_, recordName);
      }
      if (item.noMatch && item.noMatch->setField) {
        CheckFieldInside(*item.noMatch->setField, inputLength_, recordName);
      }
      op.length = item.width;
      op.index = items_.size();
      items_.push_back(item);
      // The stored copy is fitted, as the caller's item is const; WriteChange reads only this
      // copy.
      FitChanges(items_.back(), *text_);
      // An empty mask keeps masks_ in step with items_, so that one op.index serves both.
      masks_.emplace_back();
      break;
    case BuildItem::Kind::Seqnum:
      if (item.restart) CheckFieldInside(*item.restart, inputLength_, recordName);
      op.length = item.length;
      op.index = items_.size();
      items_.push_back(item);
      masks_.emplace_back();
      break;
    case BuildItem::Kind::Numeric:
      CompileNumeric(item, recordName, op);
      break;
    case BuildItem::Kind::Date:
      op.index = dates_.size();
      dates_.emplace_back(item.date, inputLength_, recordName, *text_);
      op.length = dates_.back().length();
      break;
  }
  // sequences_ has the same indexes as items_. Entries of items that are not sequence numbers stay
  // unused.
  sequences_.resize(items_.size());
  ops_.push_back(op);
  offset += op.length;
}

void ItemList::CompileNumeric(const BuildItem& item, const char* recordName, Op& op) {
  CheckArithmetic(item.value, inputLength_, recordName);
  const NumericOutput& output = item.numeric;
  // The digit count sets the default output width: a fixed count for arithmetic, the format's own
  // for an SMF field, else what the field can hold, up to 31. An explicit length overrides the
  // width that follows from it.
  const size_t digits =
      item.value.kind != Arithmetic::Kind::Field ? ArithmeticDigits
      : item.value.field.smf != SmfFormat::None
          ? SmfDigits(item.value.field.smf)
          : std::min<size_t>(FieldDigits(item.value.field.format, item.value.field.length), 31);
  EditMask mask;
  if (output.kind == NumericOutput::Kind::Convert) {
    op.length = output.length.value_or(ConvertedLength(output.to, digits));
    // Packed decimal holds two digits a byte, less one half byte for the sign, so 16 bytes carry
    // 31 digits, the most that arithmetic allows.
    if (output.to == FieldFormat::Packed && op.length > 16) {
      ThrowAt(item.place, "a packed field holds at most 16 bytes");
    }
  } else {
    std::array<std::optional<std::string>, 4> signs;
    for (size_t i = 0; i < 4; ++i) {
      // Only signs that were given are passed on; the others stay unset, which keeps a sign left
      // out distinct from one given as blank.
      if (output.signGiven[i]) signs[i] = output.signs[i];
    }
    if (!output.pattern.empty()) {
      const auto pattern = PatternMask(output.pattern, signs);
      if (!pattern) ThrowAt(item.place, "an EDIT= pattern needs 1 to 31 digits (I or T)");
      mask = *pattern;
    } else {
      const auto predefined =
          PredefinedMask(output.mask.empty() ? "M0" : output.mask, digits, signs);
      if (!predefined) ThrowAt(item.place, "expected an edit mask M0 to M26");
      mask = *predefined;
    }
    op.length = output.length.value_or(mask.length);
  }
  op.index = items_.size();
  items_.push_back(item);
  // A converted item stores its unused empty mask as well, to keep masks_ aligned with items_.
  masks_.push_back(std::move(mask));
}

// Works out the tree from the leaves up. A field or constant is returned as it is; an operation
// needs two operands, and its result is held to 31 digits at each step, so an intermediate result
// that is too large fails even if a later step would shrink it.
Int128 ItemList::Evaluate(const Arithmetic& value, const uint8_t* record) const {
  switch (value.kind) {
    case Arithmetic::Kind::Field:
      return ReadWhole(value.field, record);
    case Arithmetic::Kind::Constant:
      return value.value;
    default:
      break;
  }
  const Int128 a = Evaluate(value.operands[0], record);
  const Int128 b = Evaluate(value.operands[1], record);
  Int128 result = 0;
  switch (value.kind) {
    case Arithmetic::Kind::Add:
      result = a + b;
      break;
    case Arithmetic::Kind::Sub:
      result = a - b;
      break;
    case Arithmetic::Kind::Mul:
      // On overflow the product is unusable, so a value just over the limit takes its place and
      // the range test below reports it.
      if (__builtin_mul_overflow(a, b, &result)) result = MaxArithmeticValue + 1;
      break;
    case Arithmetic::Kind::Div:
    case Arithmetic::Kind::Mod:
      if (b == 0) ThrowValue("a division by zero in the arithmetic");
      // Division truncates towards zero and the remainder takes the sign of the dividend: -7 and 2
      // give -3 and -1.
      result = value.kind == Arithmetic::Kind::Div ? a / b : a % b;
      break;
    case Arithmetic::Kind::Min:
      result = std::min(a, b);
      break;
    case Arithmetic::Kind::Max:
      result = std::max(a, b);
      break;
    default:
      break;
  }
  if (result > MaxArithmeticValue || result < -MaxArithmeticValue) {
    ThrowValue("the arithmetic's result has more than 31 digits");
  }
  return result;
}

void ItemList::WriteNumeric(const Op& op, const uint8_t* record, uint8_t* dest) const {
  const BuildItem& item = items_[op.index];
  const Int128 value = Evaluate(item.value, record);
  const NumericOutput& output = item.numeric;
  if (output.kind == NumericOutput::Kind::Convert) {
    if (!WriteConverted(output.to, value, dest, op.length, *text_)) {
      ThrowValue("the value " + ShowValue(value) + " does not fit " + std::to_string(op.length) +
                 " bytes of " + std::string(FieldFormatName(output.to)));
    }
    return;
  }
  const EditMask& mask = masks_[op.index];
  const bool direct = op.length == mask.length;
  // When the lengths agree the text is edited straight into dest. Otherwise it needs room for the
  // full mask, which may be longer than the op's place in the record.
  editScratch_.resize(direct ? 0 : mask.length);
  auto* text = direct ? dest : reinterpret_cast<uint8_t*>(editScratch_.data());
  if (!EditValue(mask, value, text)) {
    ThrowValue("the value " + ShowValue(value) + " has more digits than its edit mask");
  }
  if (direct) return text_->FromAscii(dest, op.length);
  // LENGTH= keeps the right end: blanks fill on the left; only blanks may be cut.
  if (op.length >= mask.length) {
    // The blank is an ASCII one, because the whole field, padding included, goes through FromAscii
    // at the end. A mask of 8 with LENGTH=10 gets 2 blanks in front.
    std::memset(dest, ' ', op.length - mask.length);
    std::memcpy(dest + op.length - mask.length, text, mask.length);
  } else {
    const size_t cut = mask.length - op.length;
    for (size_t i = 0; i < cut; ++i) {
      // A mask of 8 with LENGTH=5 loses its first 3 characters. If one of them is not blank the
      // value would be falsified, so it is an error.
      if (text[i] != ' ') {
        ThrowValue("the edited value of " + ShowValue(value) +
                   " is longer than LENGTH=" + std::to_string(op.length));
      }
    }
    std::memcpy(dest, text + cut, op.length);
  }
  text_->FromAscii(dest, op.length);
}

bool ItemList::HasSequence() const {
  for (const BuildItem& item : items_) {
    if (item.kind == BuildItem::Kind::Seqnum) return true;
  }
  return false;
}

// True when the numbers follow from a record's index alone. A restart field makes them depend on
// the records before, so SetRecordIndex cannot work them out. Also true when there are no sequence
// numbers.
bool ItemList::SequenceByIndex() const {
  for (const BuildItem& item : items_) {
    if (item.kind == BuildItem::Kind::Seqnum && item.restart) return false;
  }
  return true;
}

void ItemList::SetRecordIndex(uint64_t index) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].kind != BuildItem::Kind::Seqnum) continue;
    // The index counts from 0: with start 10 and increment 5, index 3 gives 25, as if three
    // records had gone before.
    sequences_[i].next = items_[i].start + static_cast<Int128>(index) * items_[i].increment;
    // Marks the sequence as begun; otherwise WriteSeqnum would set it back to the start value.
    // Later records then count on from here.
    sequences_[i].started = true;
  }
}

void ItemList::WriteSeqnum(const Op& op, const uint8_t* record, uint8_t* dest) const {
  const BuildItem& item = items_[op.index];
  Sequence& sequence = sequences_[op.index];
  if (item.restart) {
    const std::string_view key(reinterpret_cast<const char*>(record) + item.restart->position,
                               item.restart->length);
    // Only the key of the record before is kept, so a key that returns after another one starts
    // anew. With start 1 and increment 1, the keys A A B A give 1 2 1 1.
    if (!sequence.started || key != sequence.restartKey) {
      sequence.next = item.start;
      sequence.restartKey.assign(key);
    }
  } else if (!sequence.started) {
    sequence.next = item.start;
  }
  sequence.started = true;
  const Int128 value = sequence.next;
  if (!WriteConverted(item.format, value, dest, op.length, *text_)) {
    ThrowValue("the sequence number " + ShowValue(value) + " does not fit " +
               std::to_string(op.length) + " bytes of " +
               std::string(FieldFormatName(item.format)));
  }
  // The step comes after the write, so a number that does not fit throws without moving the
  // sequence on.
  sequence.next += item.increment;
}

void ItemList::WriteChange(const Op& op, const uint8_t* record, uint8_t* dest) const {
  const BuildItem& item = items_[op.index];
  const uint8_t* field = record + item.position;
  const BuildItem::ChangePair* chosen = nullptr;
  // The first matching constant wins, so the order of the pairs matters when the same constant is
  // listed twice. NOMATCH= is looked at only when none matches.
  for (const BuildItem::ChangePair& pair : item.changes) {
    if (std::memcmp(field, pair.find.data(), item.length) == 0) {
      chosen = &pair;
      break;
    }
  }
  if (chosen == nullptr) chosen = item.noMatch ? &*item.noMatch : nullptr;
  if (chosen == nullptr) {
    ThrowValue("the field at " + std::to_string(item.position + 1) + "," +
               std::to_string(item.length) +
               " matches no CHANGE constant and there is no NOMATCH=");
  }
  if (chosen->setField) {
    std::memcpy(dest, record + chosen->setField->position, chosen->setField->length);
    std::memset(dest + chosen->setField->length, text_->blank(),
                op.length - chosen->setField->length);
  } else {
    std::memcpy(dest, chosen->set.data(), op.length);
  }
}

// Scans the input once and builds the result in scratch_, so replaced text is never searched again
// and dest may be the record itself.
void ItemList::FindAndReplace(const uint8_t* record, uint8_t* dest) const {
  const std::string_view in(reinterpret_cast<const char*>(record), inputLength_);
  std::string& out = scratch_;
  out.clear();
  const size_t end =
      findReplace_.endPosition ? std::min(*findReplace_.endPosition + 1, in.size()) : in.size();
  uint64_t done = 0;
  size_t i = 0;
  while (i < in.size()) {
    const std::pair<std::string, std::string>* match = nullptr;
    // Outside the search range, or once the permitted number of replacements is made, bytes are
    // copied unchanged.
    if (i >= findReplace_.startPosition && (!findReplace_.most || done < *findReplace_.most)) {
      // At each position the pairs are tried in the order given and the first that matches is
      // taken, even if a later one is longer.
      for (const auto& pair : findReplace_.pairs) {
        if (i + pair.first.size() <= end && in.compare(i, pair.first.size(), pair.first) == 0) {
          match = &pair;
          break;
        }
      }
    }
    if (match == nullptr) {
      out += in[i++];
      continue;
    }
    out += match->second;
    i += match->first.size();
    ++done;
  }
  // The record keeps its length: cut or padded with blanks.
  out.resize(outputLength_, static_cast<char>(text_->blank()));
  std::memcpy(dest, out.data(), outputLength_);
}

// Writes outputLength_ bytes to dest. Ops read from `record` and not from dest, so with separate
// buffers every item sees the original bytes; dest may be the record itself in an overlay only
// when inPlace_ holds, and the buffer then needs room for the longer output.
void ItemList::Apply(const uint8_t* record, uint8_t* dest) const {
  if (kind_ == Reformat::Kind::FindReplace) return FindAndReplace(record, dest);
  if (kind_ == Reformat::Kind::Overlay) {
    if (dest != record) std::memcpy(dest, record, inputLength_);
    // Blanks the part beyond the input before any item lands there. No item reads that part, since
    // fields are checked against inputLength_.
    std::memset(dest + inputLength_, text_->blank(), outputLength_ - inputLength_);
  }
  const auto* constants = reinterpret_cast<const uint8_t*>(constants_.data());
  for (const Op& op : ops_) {
    uint8_t* at = dest + op.offset;
    switch (op.kind) {
      case BuildItem::Kind::Copy:
        std::memcpy(at, record + op.source, op.length);
        break;
      case BuildItem::Kind::Constant:
        std::memcpy(at, constants + op.source, op.length);
        break;
      case BuildItem::Kind::Column:
        std::memset(at, text_->blank(), op.length);
        break;
      case BuildItem::Kind::Translate: {
        const std::array<uint8_t, 256>& table = tables_[op.index];
        for (size_t i = 0; i < op.length; ++i) at[i] = table[record[op.source + i]];
        break;
      }
      case BuildItem::Kind::Numeric:
        WriteNumeric(op, record, at);
        break;
      case BuildItem::Kind::Seqnum:
        WriteSeqnum(op, record, at);
        break;
      case BuildItem::Kind::Change:
        WriteChange(op, record, at);
        break;
      case BuildItem::Kind::Date:
        dates_[op.index].Write(record, at);
        break;
    }
  }
}

}  // namespace fixrec::batch
