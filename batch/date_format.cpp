/*
 * Turns the bytes of a date field into a key that can be compared, or into a calendar date.
 * NonYearDigits has to accept a length before ReadDateKey sees the bytes, because the readers
 * index them without a bounds test. ReadDateKey looks for special indicators first, then has
 * Digits unpack the field into text digits and KeyOfDigits split those into the year and the rest.
 * Constants join at that last step, so they compare with fields of either digit order. The only
 * shared data is a constant table of names and lengths.
 */
#include "batch/date_format.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace fixrec::batch {
namespace {

// Both lengths are in bytes and inclusive; NonYearDigits enforces them.
struct DateFormatInfo {
  DateFormat format;
  std::string_view name;
  size_t minLength;
  size_t maxLength;
};

// The lengths bound the digits: 3 to 6 bytes of Y2T are a two-digit year and 1 to 4 others, while
// 3 or 4 bytes of Y2V give 4 or 6 digits in all. HasTwoDigitYear reads the second character of the
// name, so a new entry must keep that shape.
constexpr std::array<DateFormatInfo, 18> Formats{{
    {DateFormat::Y2T, "Y2T", 3, 6},
    {DateFormat::Y2W, "Y2W", 3, 6},
    {DateFormat::Y2U, "Y2U", 2, 3},
    {DateFormat::Y2V, "Y2V", 3, 4},
    {DateFormat::Y2X, "Y2X", 2, 3},
    {DateFormat::Y2Y, "Y2Y", 3, 4},
    {DateFormat::Y2C, "Y2C", 2, 2},
    {DateFormat::Y2Z, "Y2Z", 2, 2},
    {DateFormat::Y2S, "Y2S", 2, 2},
    {DateFormat::Y2P, "Y2P", 2, 2},
    {DateFormat::Y2D, "Y2D", 1, 1},
    {DateFormat::Y2B, "Y2B", 1, 1},
    {DateFormat::Y4T, "Y4T", 4, 8},
    {DateFormat::Y4W, "Y4W", 4, 8},
    {DateFormat::Y4U, "Y4U", 4, 4},
    {DateFormat::Y4V, "Y4V", 5, 5},
    {DateFormat::Y4X, "Y4X", 4, 4},
    {DateFormat::Y4Y, "Y4Y", 5, 5},
}};

const DateFormatInfo& Info(DateFormat format) {
  for (const DateFormatInfo& info : Formats) {
    if (info.format == format) return info;
  }
  // None has no entry and ends up here with the data of Y2T, which is why DateFormatName and
  // HasTwoDigitYear test for it first.
  return Formats[0];
}

// Tells KeyOfDigits which end of the digits holds the year.
bool YearLast(DateFormat format) {
  return format == DateFormat::Y2W || format == DateFormat::Y2X || format == DateFormat::Y2Y ||
         format == DateFormat::Y4W || format == DateFormat::Y4X || format == DateFormat::Y4Y;
}

// The digits a field holds (its year and the rest), or false when a digit place holds
// no digit 0-9. Characters and zoned bytes must be digits of the character set; packed bytes give
// their nibbles without the sign and, for an even count of digits, without the leading nibble.
bool Digits(DateFormat format, const uint8_t* bytes, size_t length, const TextEncoding& text,
            std::string& digits) {
  digits.clear();
  std::string nibbles;
  switch (format) {
    case DateFormat::Y2B:
      // A byte of 123 gives 123 % 100 / 10 = 2 and 123 % 10 = 3, so the year digits are "23".
      digits = {static_cast<char>('0' + bytes[0] % 100 / 10),
                static_cast<char>('0' + bytes[0] % 10)};
      return true;
    case DateFormat::Y2D:
      nibbles = {static_cast<char>(bytes[0] >> 4), static_cast<char>(bytes[0] & 15)};
      break;
    case DateFormat::Y2P:
      // X'024C' gives 2 and 4; the first nibble and the sign are skipped unchecked.
      nibbles = {static_cast<char>(bytes[0] & 15), static_cast<char>(bytes[1] >> 4)};
      break;
    default:
      if (!IsPackedDate(format)) {
        for (size_t i = 0; i < length; ++i) {
          // A byte below the character set's zero turns into a huge unsigned number, so the single
          // test against 9 rejects bytes on both sides of the digits.
          const unsigned digit = static_cast<unsigned>(bytes[i] - text.Digit(0));
          if (digit > 9) return false;
          nibbles += static_cast<char>(digit);
        }
        break;
      }
      // X'24060C' becomes 2 4 0 6 0 C, and without the sign the Y2U digits 24060.
      for (size_t i = 0; i < length; ++i) {
        nibbles += static_cast<char>(bytes[i] >> 4);
        nibbles += static_cast<char>(bytes[i] & 15);
      }
      nibbles.pop_back();  // the sign
      const bool even = format == DateFormat::Y2V || format == DateFormat::Y2Y ||
                        format == DateFormat::Y4V || format == DateFormat::Y4Y;
      // X'0240615C' leaves 0240615 once the sign is gone; dropping the leading nibble, whatever
      // its value, gives 240615.
      if (even) nibbles.erase(0, 1);
  }
  for (const char nibble : nibbles) {
    // Nibbles A to F are refused here for the packed formats; character digits were already tested
    // above.
    if (nibble > 9) return false;
    digits += static_cast<char>('0' + nibble);
  }
  return true;
}

bool AllBytes(const uint8_t* bytes, size_t length, uint8_t value) {
  return std::all_of(bytes, bytes + length, [value](uint8_t b) { return b == value; });
}

// The key of a date's digits; all zeros and all nines are the special indicators.
void KeyOfDigits(std::string_view digits, int yearDigits, bool yearLast, int centuryStart,
                 DateKey& key) {
  // This test comes before the split, so 000000 is ranked below every date and 999999 above,
  // instead of being windowed as years 00 and 99.
  if (digits.find_first_not_of('0') == std::string_view::npos) {
    key = {DateKey::Zeros, 0, 0};
    return;
  }
  if (digits.find_first_not_of('9') == std::string_view::npos) {
    key = {DateKey::Nines, 0, 0};
    return;
  }
  // For mmddyy digits 061524 the rest is 4 long: the year is 24 and the other digits 0615 become
  // the number 615. There must be at least yearDigits digits, or this subtraction wraps.
  const size_t rest = digits.size() - yearDigits;
  const std::string_view year =
      yearLast ? digits.substr(rest) : digits.substr(0, static_cast<size_t>(yearDigits));
  const std::string_view other = yearLast ? digits.substr(0, rest) : digits.substr(yearDigits);
  key.rank = DateKey::Date;
  key.year = 0;
  for (const char c : year) key.year = key.year * 10 + (c - '0');
  if (yearDigits == 2) key.year = WindowedYear(key.year, centuryStart);
  key.rest = 0;
  for (const char c : other) key.rest = key.rest * 10 + (c - '0');
}

}  // namespace

std::optional<DateFormat> ParseDateFormat(std::string_view name) {
  if (name.size() != 3) return std::nullopt;
  std::string upper(name);
  // toupper is undefined for negative values, hence the cast through unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const DateFormatInfo& info : Formats) {
    if (info.name == upper) return info.format;
  }
  return std::nullopt;
}

std::string_view DateFormatName(DateFormat format) {
  return format == DateFormat::None ? "" : Info(format).name;
}

bool HasTwoDigitYear(DateFormat format) {
  return format != DateFormat::None && Info(format).name[1] == '2';
}

bool IsPackedDate(DateFormat format) {
  switch (format) {
    case DateFormat::Y2U:
    case DateFormat::Y2V:
    case DateFormat::Y2X:
    case DateFormat::Y2Y:
    case DateFormat::Y2P:
    case DateFormat::Y2D:
    case DateFormat::Y4U:
    case DateFormat::Y4V:
    case DateFormat::Y4X:
    case DateFormat::Y4Y:
      return true;
    default:
      return false;
  }
}

// The result also tells ReadFieldDate the kind of date: 3 is a day of the year, 4 a month and day.
std::optional<int> NonYearDigits(DateFormat format, size_t length, std::string& problem) {
  const DateFormatInfo& info = Info(format);
  if (length < info.minLength || length > info.maxLength) {
    problem = "a " + std::string(info.name) + " field is " + std::to_string(info.minLength) +
              (info.maxLength == info.minLength ? "" : " to " + std::to_string(info.maxLength)) +
              " bytes long, not " + std::to_string(length);
    return std::nullopt;
  }
  const int year = HasTwoDigitYear(format) ? 2 : 4;
  switch (format) {
    case DateFormat::Y2C:
    case DateFormat::Y2Z:
    case DateFormat::Y2S:
    case DateFormat::Y2P:
    case DateFormat::Y2D:
    case DateFormat::Y2B:
      return 0;
    case DateFormat::Y2U:
    case DateFormat::Y2X:
    case DateFormat::Y4U:
    case DateFormat::Y4X:
      // Each byte holds two digits except for the sign nibble: 3 bytes of Y2U have 5 digits, 3 of
      // them besides the year.
      return static_cast<int>(2 * length - 1) - year;
    case DateFormat::Y2V:
    case DateFormat::Y2Y:
    case DateFormat::Y4V:
    case DateFormat::Y4Y:
      // The sign and the leading nibble both drop out: 5 bytes of Y4V hold 8 digits, 4 of them
      // besides the year.
      return static_cast<int>(2 * length - 2) - year;
    default:
      return static_cast<int>(length) - year;
  }
}

// With n = 30 in 2024 the window starts at 1994. The range tests run on the unsigned value, so
// neither cast can overflow.
std::optional<int> CenturyStart(uint64_t centwin, int currentYear) {
  if (centwin == 0) return 1900;
  if (centwin <= 100) return currentYear - static_cast<int>(centwin);
  if (centwin >= 1000 && centwin <= 3000) return static_cast<int>(centwin);
  return std::nullopt;
}

// Gives a year from start to start + 99: with start 1994, 94 stays 1994, while 93 would be 1993
// and moves to 2093.
int WindowedYear(int twoDigits, int start) {
  const int century = start - start % 100;
  const int year = century + twoDigits;
  return year < start ? year + 100 : year;
}

// Ranks compare by their order in the enum, so reordering it changes the sort order. Special
// indicators carry zero year and rest, so two of the same rank are equal.
int DateKey::Compare(const DateKey& other) const {
  if (rank != other.rank) return rank < other.rank ? -1 : 1;
  if (year != other.year) return year < other.year ? -1 : 1;
  if (rest != other.rest) return rest < other.rest ? -1 : 1;
  return 0;
}

bool ReadDateKey(DateFormat format, const uint8_t* bytes, size_t length, int centuryStart,
                 const TextEncoding& text, DateKey& key) {
  // These tests must precede Digits, which would reject blanks, X'00' and X'FF' as non-digits.
  const bool fullCharacterDate = format == DateFormat::Y2T || format == DateFormat::Y2W ||
                                 format == DateFormat::Y4T || format == DateFormat::Y4W;
  if (fullCharacterDate || format == DateFormat::Y2S) {
    // Y2S looks at its first byte only, the full dates at every byte.
    const size_t marked = format == DateFormat::Y2S ? 1 : length;
    if (AllBytes(bytes, marked, 0x00)) {
      key = {DateKey::BinaryZeros, 0, 0};
      return true;
    }
    if (AllBytes(bytes, marked, text.blank())) {
      key = {DateKey::Blanks, 0, 0};
      return true;
    }
    if (AllBytes(bytes, marked, 0xFF)) {
      key = {DateKey::BinaryOnes, 0, 0};
      return true;
    }
  }
  std::string digits;
  if (!Digits(format, bytes, length, text, digits)) return false;
  // Two digits in all can only come from a format that holds a year alone, since the others have
  // at least three.
  const bool yearOnly = digits.size() == 2 && HasTwoDigitYear(format);
  if (yearOnly) {
    // the year formats have no zeros or nines indicators: 00 and 99 are years
    key = {DateKey::Date, WindowedYear((digits[0] - '0') * 10 + (digits[1] - '0'), centuryStart),
           0};
    return true;
  }
  KeyOfDigits(digits, HasTwoDigitYear(format) ? 2 : 4, YearLast(format), centuryStart, key);
  return true;
}

// A constant has its year first whatever the field's order: '240615' and a Y2W field 061524 both
// give rest 615 and the same year.
bool DateConstantKey(std::string_view digits, int yearDigits, int nonYear, int centuryStart,
                     DateKey& key) {
  if (digits.size() != static_cast<size_t>(yearDigits + nonYear)) return false;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  if (nonYear == 0 && yearDigits == 2) {
    key = {DateKey::Date, WindowedYear((digits[0] - '0') * 10 + (digits[1] - '0'), centuryStart),
           0};
    return true;
  }
  KeyOfDigits(digits, yearDigits, false, centuryStart, key);
  return true;
}

bool ReadFieldDate(DateFormat format, const uint8_t* bytes, size_t length, int centuryStart,
                   const TextEncoding& text, FieldDate& date) {
  std::string problem;
  const std::optional<int> nonYear = NonYearDigits(format, length, problem);
  DateKey key;
  // The length is tested first so that no byte past the field is read; the problem text is
  // dropped.
  if (!nonYear || !ReadDateKey(format, bytes, length, centuryStart, text, key)) return false;
  date = FieldDate{};
  date.rank = key.rank;
  // A special indicator counts as success, with year, month and day left at zero.
  if (key.rank != DateKey::Date) return true;
  date.year = key.year;
  // 2000 is a leap year, 1900 is not.
  const bool leap = (key.year % 4 == 0 && key.year % 100 != 0) || key.year % 400 == 0;
  if (*nonYear == 3) {
    date.dayOfYear = static_cast<int>(key.rest);
    return date.dayOfYear >= 1 && date.dayOfYear <= (leap ? 366 : 365);
  }
  // Fields with fewer other digits, such as yymm, name no full day.
  if (*nonYear != 4) return false;
  // A rest of 615 is month 6, day 15. The month is range-checked below before it indexes Days.
  date.month = static_cast<int>(key.rest / 100);
  date.day = static_cast<int>(key.rest % 100);
  static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (date.month < 1 || date.month > 12 || date.day < 1) return false;
  return date.day <= Days[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
}

}  // namespace fixrec::batch
