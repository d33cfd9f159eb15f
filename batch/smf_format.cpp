/*
 * Turns the four bytes of a system-record date or time into a decimal number whose digits are the
 * parts side by side. One table of names answers the lookups by name and by format, and SmfValue
 * sends a field to the date reader or the time reader by its format. Bytes that hold no value give
 * nullopt rather than an exception, so the caller words the error.
 */
#include "batch/smf_format.h"

#include <cctype>

#include "batch/reformat/job_clock.h"

namespace fixrec::batch {
namespace {

struct SmfName {
  std::string_view name;
  SmfFormat format;
  size_t digits;
};

constexpr SmfName Names[] = {
    {"DT1", SmfFormat::DT1, 8}, {"DT2", SmfFormat::DT2, 6}, {"DT3", SmfFormat::DT3, 7},
    {"TM1", SmfFormat::TM1, 6}, {"TM2", SmfFormat::TM2, 4}, {"TM3", SmfFormat::TM3, 2},
    {"TM4", SmfFormat::TM4, 8},
};

// Folds the case of `a` alone, so `b` must already be upper case, as the names of the table are.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

// 0cyydddF: the seven digits before the sign as a date. The sign nibble may be any sign
// (A-F); the value is taken as positive.
std::optional<Int128> SmfDate(SmfFormat format, const uint8_t* bytes) {
  // Reads the high and low half of each byte in turn, leaving out the last half, which is the
  // sign. X'0127003F' gives 127003: century 1, year 27, day 3, so 2027 and the third of January,
  // which DT1 writes as 20270103.
  int64_t digits = 0;
  for (size_t i = 0; i < 7; ++i) {
    const int nibble = i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0F;
    if (nibble > 9) return std::nullopt;
    digits = digits * 10 + nibble;
  }
  if ((bytes[3] & 0x0F) < 0x0A) return std::nullopt;
  const int64_t century = digits / 100000;
  const int year = static_cast<int>((century == 0   ? 1900
                                     : century == 1 ? 2000
                                                    : 2100) +
                                    digits / 1000 % 100);
  const int dayOfYear = static_cast<int>(digits % 1000);
  CalendarTime day;
  day.year = year;
  const CalendarTime date = AddDays(day, dayOfYear - 1);
  // A day past the end of the year carries the date into the next one, so comparing the years
  // refuses day 366 of a common year without a leap-year rule here.
  if (dayOfYear < 1 || date.year != year) return std::nullopt;
  switch (format) {
    case SmfFormat::DT1:
      return Int128{date.year} * 10000 + date.month * 100 + date.day;
    case SmfFormat::DT2:
      return Int128{date.year} * 100 + date.month;
    default:
      return Int128{date.year} * 1000 + date.dayOfYear;
  }
}

std::optional<Int128> SmfTime(SmfFormat format, const uint8_t* bytes) {
  const uint32_t hundredths = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 |
                              uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
  // The bound is 8,640,000, the hundredths in a day, so the hours below stay within 0 to 23.
  if (hundredths >= 24u * 60 * 60 * 100) return std::nullopt;
  const Int128 hours = hundredths / 360000;
  const Int128 minutes = hundredths / 6000 % 60;
  const Int128 seconds = hundredths / 100 % 60;
  switch (format) {
    case SmfFormat::TM1:
      return hours * 10000 + minutes * 100 + seconds;
    case SmfFormat::TM2:
      return hours * 100 + minutes;
    case SmfFormat::TM3:
      return hours;
    default:
      // A count of 4,529,678 is 12:34:56.78 and gives 12345678.
      return ((hours * 100 + minutes) * 100 + seconds) * 100 + hundredths % 100;
  }
}

}  // namespace

std::optional<SmfFormat> ParseSmfFormat(std::string_view name) {
  for (const SmfName& entry : Names) {
    if (SameName(name, entry.name)) return entry.format;
  }
  return std::nullopt;
}

std::string_view SmfFormatName(SmfFormat format) {
  for (const SmfName& entry : Names) {
    if (entry.format == format) return entry.name;
  }
  return "";
}

size_t SmfDigits(SmfFormat format) {
  for (const SmfName& entry : Names) {
    if (entry.format == format) return entry.digits;
  }
  return 0;
}

std::optional<Int128> SmfValue(SmfFormat format, const uint8_t* bytes) {
  switch (format) {
    case SmfFormat::None:
      return std::nullopt;
    case SmfFormat::DT1:
    case SmfFormat::DT2:
    case SmfFormat::DT3:
      return SmfDate(format, bytes);
    default:
      return SmfTime(format, bytes);
  }
}

}  // namespace fixrec::batch
