/*
 * Turns 128-bit values into edited text or into numeric fields. Both ways of making a mask, from
 * the table of rules or from a pattern as written, end in Finish, which counts the digits and
 * works out the text length that EditValue then fills. MagnitudeDigits supplies the decimal digits
 * for editing, for text conversion and for sizing binary fields, placed at the end of a fixed
 * buffer so that callers count back from its end. The writers report a value that does not fit by
 * returning false.
 */
#include "batch/reformat/numeric_edit.h"

#include <cstring>

namespace fixrec::batch {
namespace {

// Writes the decimal digits of a value's magnitude ("0" for zero) to the end of
// digits[0, MaxDigits); returns how many.
constexpr size_t MaxDigits = 40;
// A pattern holds at most as many digits as a decimal value has.
constexpr size_t MaxPatternDigits = 31;
size_t MagnitudeDigits(Int128 value, char* digits) {
  // The negation is done unsigned, since the smallest Int128 has no positive counterpart. The
  // largest magnitude has 39 digits, so the buffer of 40 holds it.
  UInt128 magnitude = value < 0 ? UInt128(0) - UInt128(value) : UInt128(value);
  size_t count = 0;
  while (magnitude >> 64 != 0) {
    digits[MaxDigits - 1 - count++] = static_cast<char>('0' + TakeLastDigit(magnitude));
  }
  auto small = static_cast<uint64_t>(magnitude);  // the common case: 64-bit division only
  // A do loop, so that zero still yields one digit.
  do {
    digits[MaxDigits - 1 - count++] = static_cast<char>('0' + small % 10);
    small /= 10;
  } while (small != 0);
  return count;
}

// One predefined mask: its digits grouped from the decimal point leftwards.
struct MaskRule {
  std::string_view name;
  bool leadingSign;
  bool trailingSign;
  char digit;       // 'I' or 'T' for every digit but the last integer one
  char separator;   // between groups of three integer digits, or 0
  size_t decimals;  // digits after the decimal character
  char decimalChar;
  // When set, the separator and decimals of the rule are not used, and the number of digits is
  // that of this pattern whatever the value's field holds.
  std::string_view fixed;  // a pattern of fixed length instead of the rule
  std::array<std::string_view, 4> signs;
};

// The four strings stand in the order of EditMask::signs. A blank plus keeps the column of the
// minus, while an empty string writes nothing.
constexpr std::array<std::string_view, 4> TrailingMinus{"", "", " ", "-"};
constexpr std::array<std::string_view, 4> LeadingMinus{" ", "-", "", ""};
constexpr std::array<std::string_view, 4> LeadingPlusMinus{"+", "-", "", ""};
constexpr std::array<std::string_view, 4> Parenthesized{" ", "(", " ", ")"};
constexpr std::array<std::string_view, 4> Credit{"", "", "  ", "CR"};
constexpr std::array<std::string_view, 4> NoSigns{"", "", "", ""};

// The dialect's table of predefined masks.
constexpr MaskRule MaskRules[] = {
    {"M0", false, true, 'I', 0, 0, 0, "", TrailingMinus},
    {"M1", false, true, 'T', 0, 0, 0, "", TrailingMinus},
    {"M2", false, true, 'I', ',', 2, '.', "", TrailingMinus},
    {"M3", false, true, 'I', ',', 2, '.', "", Credit},
    {"M4", true, false, 'I', ',', 2, '.', "", LeadingPlusMinus},
    {"M5", true, true, 'I', ',', 2, '.', "", Parenthesized},
    {"M6", false, false, 'I', 0, 0, 0, "III-TTT-TTTT", NoSigns},
    {"M7", false, false, 'T', 0, 0, 0, "TTT-TT-TTTT", NoSigns},
    {"M8", false, false, 'I', 0, 0, 0, "IT:TT:TT", NoSigns},
    {"M9", false, false, 'I', 0, 0, 0, "IT/TT/TT", NoSigns},
    {"M10", false, false, 'I', 0, 0, 0, "", NoSigns},
    {"M11", false, false, 'T', 0, 0, 0, "", NoSigns},
    {"M12", true, false, 'I', ',', 0, 0, "", LeadingMinus},
    {"M13", true, false, 'I', '.', 0, 0, "", LeadingMinus},
    {"M14", true, true, 'I', ' ', 0, 0, "", Parenthesized},
    {"M15", false, true, 'I', ' ', 0, 0, "", TrailingMinus},
    {"M16", true, false, 'I', ' ', 0, 0, "", LeadingMinus},
    {"M17", true, false, 'I', '\'', 0, 0, "", LeadingMinus},
    {"M18", true, false, 'I', ',', 2, '.', "", LeadingMinus},
    {"M19", true, false, 'I', '.', 2, ',', "", LeadingMinus},
    {"M20", true, true, 'I', ' ', 2, ',', "", Parenthesized},
    {"M21", false, true, 'I', ' ', 2, ',', "", TrailingMinus},
    {"M22", true, false, 'I', ' ', 2, ',', "", LeadingMinus},
    {"M23", true, false, 'I', '\'', 2, '.', "", LeadingMinus},
    {"M24", true, false, 'I', '\'', 2, ',', "", LeadingMinus},
    {"M25", true, false, 'I', 0, 0, 0, "", LeadingMinus},
    {"M26", true, false, 'T', 0, 0, 0, "", LeadingPlusMinus},
};

// The pattern of a rule for `digits` digits (at least one before the decimal character).
std::string RulePattern(const MaskRule& rule, size_t digits) {
  if (!rule.fixed.empty()) return std::string(rule.fixed);
  // Seven digits under M2 leave five integer ones and give II,IIT.TTS. With no more digits than
  // decimals one integer digit is still made, so two digits give T.TT, which has room for three.
  const size_t integers = digits > rule.decimals ? digits - rule.decimals : 1;
  std::string body;
  for (size_t i = 0; i < integers; ++i) {
    const size_t fromRight = integers - i;  // 1 for the last integer digit
    body += fromRight == 1 ? 'T' : rule.digit;
    // The separator follows a digit that has a multiple of three integer digits to its right, so
    // none is written after the last one.
    if (rule.separator != 0 && fromRight > 1 && (fromRight - 1) % 3 == 0) body += rule.separator;
  }
  if (rule.decimals > 0) {
    body += rule.decimalChar;
    body.append(rule.decimals, 'T');
  }
  return (rule.leadingSign ? "S" : "") + body + (rule.trailingSign ? "S" : "");
}

EditMask Finish(std::string pattern, std::array<std::string, 4> signs) {
  EditMask mask;
  for (const char c : pattern) mask.digits += c == 'I' || c == 'T';
  const bool leading = !pattern.empty() && pattern.front() == 'S';
  const bool trailing = pattern.size() > 1 && pattern.back() == 'S';
  // Signs for which the pattern has no S are emptied, so that they neither add to the length nor
  // get written by EditValue.
  if (!leading) signs[0] = signs[1] = "";
  if (!trailing) signs[2] = signs[3] = "";
  // A leading sign takes one byte however long its string is; a trailing one takes the longer of
  // its two strings, so the length does not depend on the value's sign.
  mask.length = pattern.size() - (leading ? 1 : 0) - (trailing ? 1 : 0) + (leading ? 1 : 0) +
                std::max(signs[2].size(), signs[3].size());
  mask.pattern = std::move(pattern);
  mask.signs = std::move(signs);
  return mask;
}

}  // namespace

std::optional<EditMask> PredefinedMask(std::string_view name, size_t digits,
                                       const std::array<std::optional<std::string>, 4>& given) {
  for (const MaskRule& rule : MaskRules) {
    if (rule.name != name) continue;
    std::array<std::string, 4> signs;
    // Signs are replaced one by one: a given minus leaves the rule's own plus in place.
    for (size_t i = 0; i < 4; ++i) signs[i] = given[i] ? *given[i] : std::string(rule.signs[i]);
    return Finish(RulePattern(rule, digits), std::move(signs));
  }
  return std::nullopt;
}

std::optional<EditMask> PatternMask(std::string_view pattern,
                                    const std::array<std::optional<std::string>, 4>& signs) {
  static constexpr std::array<std::string_view, 4> Defaults{" ", "-", " ", "-"};
  std::array<std::string, 4> chosen;
  for (size_t i = 0; i < 4; ++i) chosen[i] = signs[i] ? *signs[i] : std::string(Defaults[i]);
  EditMask mask = Finish(std::string(pattern), std::move(chosen));
  // The limit also keeps the pattern's digits within the buffer of MaxDigits that EditValue fills.
  if (mask.digits == 0 || mask.digits > MaxPatternDigits) return std::nullopt;
  return mask;
}

bool EditValue(const EditMask& mask, Int128 value, uint8_t* dest) {
  char digits[MaxDigits];
  const size_t count = MagnitudeDigits(value, digits);
  // Checked before anything is written to dest, which the caller may count on when the result is
  // false.
  if (count > mask.digits) return false;
  const char* next = digits + MaxDigits - mask.digits;  // zeros stand before the value's digits
  std::memset(digits + MaxDigits - mask.digits, '0', mask.digits - count);
  const bool negative = value < 0;
  std::string_view body = mask.pattern;
  const bool leading = !body.empty() && body.front() == 'S';
  if (leading) body.remove_prefix(1);
  const bool trailing = body.size() > 1 && body.back() == 'S';
  if (trailing) body.remove_suffix(1);
  uint8_t* out = dest;
  // One byte is kept free before the body, so that the sign has a place even when the first
  // character of the body is shown.
  if (leading) *out++ = ' ';
  bool significant = false;
  uint8_t* firstShown = nullptr;
  for (const char c : body) {
    char shown = ' ';
    if (c == 'I' || c == 'T') {
      const char digit = *next++;
      // Once set by a T or a nonzero digit this stays set, so later zeros and literals are shown.
      // With II,IIT.TT the value 123456 becomes 0123456 and prints as a blank and 1,234.56.
      significant = significant || c == 'T' || digit != '0';
      if (significant) shown = digit;
    } else if (significant) {
      shown = c;
    }
    if (shown != ' ' && firstShown == nullptr) firstShown = out;
    *out++ = static_cast<uint8_t>(shown);
  }
  if (leading) {
    const std::string& sign = mask.signs[negative ? 1 : 0];
    if (!sign.empty())
      *(firstShown == nullptr ? out - 1 : firstShown - 1) = static_cast<uint8_t>(sign[0]);
  }
  const std::string& trail = mask.signs[negative ? 3 : 2];
  // The shorter trailing sign is padded to the width of the longer, which fills the text to
  // exactly mask.length bytes.
  const size_t trailWidth = std::max(mask.signs[2].size(), mask.signs[3].size());
  std::memcpy(out, trail.data(), trail.size());
  std::memset(out + trail.size(), ' ', trailWidth - trail.size());
  return true;
}

size_t FieldDigits(FieldFormat format, size_t length) {
  switch (format) {
    case FieldFormat::Packed:
      // Two digits a byte, less the half byte that holds the sign.
      return 2 * length - 1;
    case FieldFormat::UnsignedBe:
    case FieldFormat::UnsignedLe:
    case FieldFormat::SignedBe:
    case FieldFormat::SignedLe: {
      const bool isSigned = format == FieldFormat::SignedBe || format == FieldFormat::SignedLe;
      // The cap at 126 bits keeps the shift below within Int128. The count is that of the largest
      // value: a signed field of 4 bytes has 31 bits, 2147483647, so 10 digits.
      const size_t bits = std::min<size_t>(8 * length, 126) - (isSigned ? 1 : 0);
      char digits[MaxDigits];
      return MagnitudeDigits((Int128(1) << bits) - 1, digits);
    }
    default:
      return length;
  }
}

size_t ConvertedLength(FieldFormat to, size_t digits) {
  switch (to) {
    case FieldFormat::Packed:
      // Room for the digits and a sign half byte, rounded up to whole bytes: 5 digits take 3
      // bytes, 6 take 4.
      return digits / 2 + 1;
    case FieldFormat::UnsignedBe:
    case FieldFormat::SignedBe:
      // Any 9-digit value fits 4 bytes, signed or not; 9999999999 does not.
      return digits > 9 ? 8 : 4;
    case FieldFormat::DecimalText:
      // The extra byte is for a minus sign.
      return digits + 1;
    default:
      return digits;
  }
}

// The little-endian binaries, which FieldDigits can size, are not among the targets.
bool IsConvertTarget(FieldFormat format) {
  return format == FieldFormat::Zoned || format == FieldFormat::Packed ||
         format == FieldFormat::UnsignedBe || format == FieldFormat::SignedBe ||
         format == FieldFormat::DecimalText;
}

bool WriteConverted(FieldFormat to, Int128 value, uint8_t* dest, size_t length,
                    const TextEncoding& text) {
  if (to == FieldFormat::Zoned) return WriteZoned(text.NewZonedForm(), value, dest, length);
  if (to != FieldFormat::DecimalText) return WriteInteger(to, value, dest, length);
  char digits[MaxDigits];
  const size_t count = MagnitudeDigits(value, digits);
  const size_t size = count + (value < 0 ? 1 : 0);
  // The minus counts towards the size, so -42 needs 3 bytes. In 5 bytes it becomes two blanks, the
  // minus and 42.
  if (size > length) return false;
  std::memset(dest, text.blank(), length - size);
  if (value < 0) dest[length - size] = text.minus();
  for (size_t i = 0; i < count; ++i) {
    // The buffer holds ASCII digits, so each is turned back into its number and written in the
    // character set of the records.
    dest[length - count + i] =
        text.Digit(static_cast<unsigned>(digits[MaxDigits - count + i] - '0'));
  }
  return true;
}

}  // namespace fixrec::batch
