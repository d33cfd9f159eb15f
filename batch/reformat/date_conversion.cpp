#include "batch/reformat/date_conversion.h"

#include <algorithm>
#include <cstring>

#include "batch/record_condition.h"
#include "batch/reformat/job_clock.h"

namespace fixrec::batch {
namespace {

constexpr std::string_view WeekdayNames[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                             "THURSDAY", "FRIDAY", "SATURDAY"};

// The parts of a date written in format `to`: T and W as characters with the separator
// between parts, U, V, X and Y as packed digits.
std::string Layout(DateFormat to, bool julian, const std::string& separator) {
  const std::string_view name = DateFormatName(to);
  const std::string year = name[1] == '2' ? "Y" : "4";
  const bool yearLast = name[2] == 'W' || name[2] == 'X' || name[2] == 'Y';
  const std::string& s = separator;
  if (julian) return yearLast ? "J" + s + year : year + s + "J";
  return yearLast ? "M" + s + "D" + s + year : year + s + "M" + s + "D";
}

// DATEDIFF writes a sign and this many digits of days.
constexpr size_t DifferenceDigits = 7;

// The calendar day of a full date read from a field (its day of the year filled in).
CalendarTime DayOf(const FieldDate& date) {
  CalendarTime day;
  day.year = date.year;
  if (date.dayOfYear != 0) return AddDays(day, date.dayOfYear - 1);  // from January 1st
  day.month = date.month;
  day.day = date.day;
  return AddDays(day, 0);
}

// The last day of the month of `day`.
CalendarTime MonthEnd(const CalendarTime& day) { return AddDays(AddMonths(day, 1), -1); }

// The day `months` after (before) `day`, on the same day of the month where that month
// has it, else on its last day (March 31st less one month: February 28th or 29th).
CalendarTime MonthsLater(const CalendarTime& day, int64_t months) {
  const CalendarTime first = AddMonths(day, months);
  return AddDays(first, std::min(day.day, MonthEnd(first).day) - 1);
}

// The date the arithmetic of the conversion makes of `day`.
CalendarTime Shifted(const DateConversion& conversion, const CalendarTime& day) {
  using Shift = DateConversion::Shift;
  const int64_t weekday = DayOfWeek(day);
  switch (conversion.shift) {
    case Shift::None:
      return day;
    case Shift::Days:
      return AddDays(day, conversion.amount);
    case Shift::Months:
      return MonthsLater(day, conversion.amount);
    case Shift::Years:
      return MonthsLater(day, conversion.amount * 12);
    case Shift::NextWeekday:  // strictly after: 1 to 7 days on
      return AddDays(day, (conversion.amount - weekday + 6) % 7 + 1);
    case Shift::PreviousWeekday:  // strictly before: 1 to 7 days back
      return AddDays(day, -((weekday - conversion.amount + 6) % 7 + 1));
    case Shift::LastOfWeek:  // the Saturday of a week from Sunday
      return AddDays(day, 6 - weekday);
    case Shift::LastOfMonth:
      return MonthEnd(day);
    case Shift::LastOfQuarter:
      return MonthEnd(AddMonths(day, (12 - day.month) % 3));
    case Shift::LastOfYear:
      return AddDays(AddMonths(day, 13 - day.month), -1);
  }
  return day;
}

}  // namespace

DateConverter::DateConverter(const DateConversion& conversion, size_t inputLength,
                             const char* recordName, const TextEncoding& text)
    : conversion_(conversion), text_(&text) {
  const FieldRef& field = conversion_.field;
  CheckFieldInside(field, inputLength, recordName);
  std::string problem;
  const auto digits = NonYearDigits(field.date, field.length, problem);
  if (!digits) ThrowAt(field.place, problem);
  const bool widen = conversion_.kind == DateConversion::Kind::Widen;
  if (widen) {
    // the year's four digits and the others as the field holds them, in its order
    const std::string_view name = DateFormatName(field.date);
    const bool yearLast = name[2] == 'W' || name[2] == 'X' || name[2] == 'Y';
    const std::string rest(static_cast<size_t>(*digits), 'R');
    layout_ = yearLast ? rest + "4" : "4" + rest;
  } else if (*digits != 3 && *digits != 4) {
    ThrowAt(field.place, DescribeField(field) +
                             " holds no full date (a year with a day of the year or a month "
                             "and day) to convert");
  }
  if (conversion_.kind == DateConversion::Kind::Difference) {
    const FieldRef& other = conversion_.other;
    CheckFieldInside(other, inputLength, recordName);
    const auto others = NonYearDigits(other.date, other.length, problem);
    if (!others) ThrowAt(other.place, problem);
    if (*others != 3 && *others != 4) {
      ThrowAt(other.place, DescribeField(other) + " holds no full date to count from");
    }
  }
  switch (conversion_.kind) {
    case DateConversion::Kind::Julian:
    case DateConversion::Kind::Gregorian:
      layout_ = Layout(conversion_.to, conversion_.kind == DateConversion::Kind::Julian,
                       conversion_.separator);
      packed_ = IsPackedDate(conversion_.to);
      break;
    case DateConversion::Kind::Weekday:
      layout_ = conversion_.weekday == DateConversion::Weekday::Char3   ? "WWW"
                : conversion_.weekday == DateConversion::Weekday::Char9 ? "WWWWWWWWW"
                                                                        : "W";
      break;
    case DateConversion::Kind::Ordered:
      for (const char part : conversion_.order) {
        if (!layout_.empty()) layout_ += conversion_.separator;
        layout_ += part;
      }
      break;
    case DateConversion::Kind::Widen:
      break;  // above
    case DateConversion::Kind::Difference:
      layout_ = "S" + std::string(DifferenceDigits, 'N');
      break;
  }
  size_t width = 0;  // characters written, or digits when packed
  for (const char part : layout_) {
    width += part == '4'                                   ? 4
             : part == 'J'                                 ? 3
             : (part == 'Y' || part == 'M' || part == 'D') ? 2
                                                           : 1;
  }
  bytes_ = packed_ ? width / 2 + 1 : width;
}

void DateConverter::Write(const uint8_t* record, uint8_t* dest) const {
  const FieldRef& field = conversion_.field;
  if (conversion_.kind == DateConversion::Kind::Widen) return Widen(record + field.position, dest);
  if (conversion_.kind == DateConversion::Kind::Difference) return Difference(record, dest);
  FieldDate date;
  if (!ReadFieldDate(field.date, record + field.position, field.length, field.centuryStart, *text_,
                     date)) {
    throw BadFieldError(DescribeField(field) + " holds no valid date");
  }
  switch (date.rank) {
    case DateKey::BinaryZeros:
      std::memset(dest, 0x00, bytes_);
      return;
    case DateKey::Blanks:
      std::memset(dest, text_->blank(), bytes_);
      return;
    case DateKey::BinaryOnes:
      std::memset(dest, 0xFF, bytes_);
      return;
    default:
      break;
  }
  CalendarTime day = DayOf(date);
  if (conversion_.shift != DateConversion::Shift::None && date.rank == DateKey::Date) {
    day = Shifted(conversion_, day);
    if (day.year < 1 || day.year > 9999) {
      throw BadFieldError(DescribeField(field) +
                          ": the date arithmetic leaves the years 1 to 9999");
    }
  }
  std::string out;
  for (const char part : layout_) {
    switch (part) {
      case 'Y':
        out += ZeroFilled(day.year % 100, 2);
        break;
      case '4':
        out += ZeroFilled(day.year, 4);
        break;
      case 'M':
        out += ZeroFilled(day.month, 2);
        break;
      case 'D':
        out += ZeroFilled(day.day, 2);
        break;
      case 'J':
        out += ZeroFilled(day.dayOfYear, 3);
        break;
      case 'W':
        break;  // below
      default:
        out += part;
    }
  }
  if (layout_[0] == 'W') {
    const int weekday = DayOfWeek(day);
    if (layout_.size() == 1) {
      out = std::to_string(weekday + 1);  // 1 for Sunday
    } else {
      out = std::string(WeekdayNames[weekday]).substr(0, layout_.size());
      out.resize(layout_.size(), ' ');
    }
  }
  // Zeros and nines stay zeros and nines: every digit place gets the indicator's digit.
  if (date.rank == DateKey::Zeros || date.rank == DateKey::Nines) {
    const char digit = date.rank == DateKey::Zeros ? '0' : '9';
    if (layout_[0] == 'W') {
      out.assign(layout_.size(), digit);
    } else {
      for (char& c : out) c = c >= '0' && c <= '9' ? digit : c;
    }
  }
  if (!packed_) {
    std::memcpy(dest, out.data(), bytes_);
    text_->FromAscii(dest, bytes_);
    return;
  }
  // Packed: a leading 0 nibble for an even count of digits, then the digits and sign C.
  if (out.size() % 2 == 0) out.insert(0, 1, '0');
  for (size_t i = 0; i < bytes_; ++i) {
    const int high = out[2 * i] - '0';
    const int low = 2 * i + 1 < out.size() ? out[2 * i + 1] - '0' : 0x0C;
    dest[i] = static_cast<uint8_t>(high << 4 | low);
  }
}

void DateConverter::Widen(const uint8_t* bytes, uint8_t* dest) const {
  const FieldRef& field = conversion_.field;
  DateKey key;
  if (!ReadDateKey(field.date, bytes, field.length, field.centuryStart, *text_, key)) {
    throw BadFieldError(DescribeField(field) + " holds no date");
  }
  if (field.date == DateFormat::Y2S && key.rank != DateKey::Date) {
    // A header or trailer mark: its first byte fills three bytes, the second stays.
    std::memset(dest, bytes[0], 3);
    dest[3] = bytes[1];
    return;
  }
  const uint8_t fills[] = {0x00, text_->blank(), text_->Digit(0), 0, text_->Digit(9), 0xFF};
  if (key.rank != DateKey::Date) {
    std::memset(dest, fills[key.rank], bytes_);
    return;
  }
  const size_t others = layout_.size() - 1;
  const std::string year = ZeroFilled(key.year, 4);
  const std::string rest = others == 0 ? "" : ZeroFilled(key.rest, static_cast<int>(others));
  const std::string out = layout_[0] == '4' ? year + rest : rest + year;
  std::memcpy(dest, out.data(), bytes_);
  text_->FromAscii(dest, bytes_);
}

void DateConverter::Difference(const uint8_t* record, uint8_t* dest) const {
  // The days from the other date to this one, '+' when this one is not the earlier.
  CalendarTime dates[2];  // this date, the other
  for (size_t i = 0; i < 2; ++i) {
    const FieldRef& field = i == 0 ? conversion_.field : conversion_.other;
    FieldDate date;
    if (!ReadFieldDate(field.date, record + field.position, field.length, field.centuryStart,
                       *text_, date) ||
        date.rank != DateKey::Date) {
      throw BadFieldError(DescribeField(field) + " holds no date to count days between");
    }
    dates[i] = DayOf(date);
  }
  const CalendarTime& to = dates[0];
  const CalendarTime& from = dates[1];
  // both years lie in 1-9999, so the count has at most seven digits
  const int64_t days = DaysBetween(from, to);
  const std::string out = (days < 0 ? "-" : "+") + ZeroFilled(days, DifferenceDigits);
  std::memcpy(dest, out.data(), bytes_);
  text_->FromAscii(dest, bytes_);
}

}  // namespace fixrec::batch
