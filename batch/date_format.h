// The date formats of the control statements: fields that hold a date (a two-digit year
// with CENTWIN's century window, or a four-digit one) as characters, zoned or packed
// digits, read for comparisons and written by the date conversions.
#ifndef FIXREC_BATCH_DATE_FORMAT_H
#define FIXREC_BATCH_DATE_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "batch/text_encoding.h"

namespace fixrec::batch {

// Y2T, Y2W, Y4T, Y4W: characters or zoned digits, the year first (T) or last (W).
// Y2U, Y2V, Y2X, Y2Y, Y4U, Y4V, Y4X, Y4Y: packed digits; U and V hold the year first, X and
// Y last; U and X an odd count of digits (yyddd, dddyy), V and Y an even one after a
// leading nibble (yymmdd, mmddyy). Y2C, Y2Z, Y2S, Y2P, Y2D, Y2B: a two-digit year alone,
// as characters, zoned, characters with header/trailer marks (S), packed X'xyys' (P),
// packed X'yy' (D) or one binary byte (B, its value modulo 100).
enum class DateFormat : uint8_t {
  None,
  Y2T,
  Y2W,
  Y2U,
  Y2V,
  Y2X,
  Y2Y,
  Y2C,
  Y2Z,
  Y2S,
  Y2P,
  Y2D,
  Y2B,
  Y4T,
  Y4W,
  Y4U,
  Y4V,
  Y4X,
  Y4Y,
};

// The format a name stands for (case-insensitive), else nullopt.
std::optional<DateFormat> ParseDateFormat(std::string_view name);
std::string_view DateFormatName(DateFormat format);

bool HasTwoDigitYear(DateFormat format);
bool IsPackedDate(DateFormat format);

// The count of digits other than the year a field of `length` bytes holds (0 for the year
// formats), or nullopt with `problem` set when the format takes no such length.
std::optional<int> NonYearDigits(DateFormat format, size_t length, std::string& problem);

// The first year of the century window of OPTION CENTWIN=n: 0 (the default) is 1900; 1 to
// 100 slide, the window starting n years before `currentYear`; 1000 to 3000 fix it there.
// nullopt for any other n.
std::optional<int> CenturyStart(uint64_t centwin, int currentYear);

// The year a two-digit year stands for in the window that starts at `start`.
int WindowedYear(int twoDigits, int start);

// Where a date stands in the dialect's ascending order of dates and special indicators:
// binary zeros, blanks, zeros, the dates, nines, binary ones. A date compares by its
// (windowed) year, then its other digits.
struct DateKey {
  enum Rank : uint8_t { BinaryZeros, Blanks, Zeros, Date, Nines, BinaryOnes };
  Rank rank = Date;
  int year = 0;
  int64_t rest = 0;  // the digits other than the year, as a number

  int Compare(const DateKey& other) const;
};

// Reads a field of `length` bytes (checked by NonYearDigits) of the format, whose digits
// and blanks are those of the records' character set `text` (a character or zoned
// digit is one of its digits 0-9, no other byte). Returns false when the bytes are
// neither a date's digits nor a special indicator.
bool ReadDateKey(DateFormat format, const uint8_t* bytes, size_t length, int centuryStart,
                 const TextEncoding& text, DateKey& key);

// A Y'...' constant's digits (the year first) as a key for a field with a year of
// `yearDigits` and `nonYear` other digits: false when they are not yearDigits + nonYear
// digits. All zeros and all nines are the special indicators (a year alone has none).
bool DateConstantKey(std::string_view digits, int yearDigits, int nonYear, int centuryStart,
                     DateKey& key);

// A full date read from a field: a special indicator (rank other than Date), or a year
// with a month and day (Gregorian, four other digits) or a day of the year (Julian, three).
struct FieldDate {
  DateKey::Rank rank = DateKey::Date;
  int year = 0;
  int month = 0;      // Gregorian
  int day = 0;        // Gregorian
  int dayOfYear = 0;  // Julian
};

// Reads a full date (a field with 3 or 4 digits besides the year). Returns false when the
// field holds no special indicator and no real day of the calendar.
bool ReadFieldDate(DateFormat format, const uint8_t* bytes, size_t length, int centuryStart,
                   const TextEncoding& text, FieldDate& date);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_DATE_FORMAT_H
