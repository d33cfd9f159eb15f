/*
 * Gives the job its "now" and the calendar arithmetic on it. JobNow takes the time from ReadNow
 * once and keeps either the value or the error text in function statics. Date shifts go through a
 * day number: DaysFromCivil turns a date into days since 1970, the shift is added, and FromDays
 * turns the sum back into a date. The remaining functions keep no state and only compare, check or
 * print dates.
 */
#include "batch/reformat/job_clock.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <string_view>

namespace fixrec::batch {
namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is counted from March, so that the leap day is its last day. For 1970-01-01 y becomes
  // 1969, era 4, yoe 369, doy 306 and doe 135080; 4 x 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CalendarTime FromDays(int64_t days, const CalendarTime& timeOfDay) {
  days += 719468;
  // Subtracting 146096 first makes the division round down for days before the first era; plain
  // division would round towards zero.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  // The leap days are taken out before dividing by 365. The last term matters only for day 146096,
  // the end of an era, which would otherwise give year 400 instead of 399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  CalendarTime out = timeOfDay;
  out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  out.year = static_cast<int>(yoe + era * 400 + (out.month <= 2));
  out.dayOfYear = static_cast<int>(DaysFromCivil(out.year, out.month, out.day) -
                                   DaysFromCivil(out.year, 1, 1) + 1);
  return out;
}

CalendarTime ReadNow() {
  time_t seconds = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr) {
    const std::string_view text(epoch);
    long long value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number followed by anything else, such as "12x", stops before the end of the text and is
    // refused too.
    if (text.empty() || status != std::errc() || end != text.data() + text.size()) {
      throw std::runtime_error("SOURCE_DATE_EPOCH='" + std::string(text) +
                               "' is no whole number of seconds since 1970");
    }
    seconds = static_cast<time_t>(value);
  }
  std::tm parts{};
  const bool zoned = std::getenv("TZ") != nullptr;
  if ((zoned ? localtime_r(&seconds, &parts) : gmtime_r(&seconds, &parts)) == nullptr) {
    throw std::runtime_error("the time " + std::to_string(seconds) + " cannot be shown as a date");
  }
  CalendarTime now;
  now.year = parts.tm_year + 1900;
  now.month = parts.tm_mon + 1;
  now.day = parts.tm_mday;
  now.hour = parts.tm_hour;
  now.minute = parts.tm_min;
  // tm_sec may be 60 in a leap second.
  now.second = std::min(parts.tm_sec, 59);
  now.dayOfYear = parts.tm_yday + 1;
  return now;
}

}  // namespace

CalendarTime JobNow() {
  static std::once_flag once;
  static CalendarTime now;
  static std::string failure;
  // The error is caught inside the lambda because an exception leaving call_once would leave the
  // flag unset, and the next call would read the clock again.
  std::call_once(once, [] {
    try {
      now = ReadNow();
    } catch (const std::runtime_error& error) {
      failure = error.what();
    }
  });
  if (!failure.empty()) throw std::runtime_error(failure);
  return now;
}

CalendarTime AddDays(const CalendarTime& time, int64_t days) {
  return FromDays(DaysFromCivil(time.year, time.month, time.day) + days, time);
}

CalendarTime AddMonths(const CalendarTime& time, int64_t months) {
  // Months are numbered through from year 0: January 2024 less one month is 24287, which is year
  // 2023 and remainder 11, so December.
  const int64_t index = int64_t{time.year} * 12 + (time.month - 1) + months;
  const int64_t year = index >= 0 ? index / 12 : (index - 11) / 12;
  return FromDays(DaysFromCivil(year, static_cast<int>(index - year * 12) + 1, 1), time);
}

int64_t DaysBetween(const CalendarTime& from, const CalendarTime& to) {
  return DaysFromCivil(to.year, to.month, to.day) - DaysFromCivil(from.year, from.month, from.day);
}

int DayOfWeek(const CalendarTime& time) {
  const int64_t days = DaysFromCivil(time.year, time.month, time.day);  // 1970-01-01: Thursday
  // The second + 7 is for dates before 1970: day -5 gives -1 after the first remainder, then 6, a
  // Saturday.
  return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

bool IsDateOrder(std::string_view order) {
  const auto count = [order](char c) { return std::count(order.begin(), order.end(), c); };
  return order.size() == 3 && count('M') == 1 && count('D') == 1 && count('Y') + count('4') == 1;
}

std::string OrderedDate(std::string_view order, std::string_view separator,
                        const CalendarTime& time) {
  std::string out;
  for (const char part : order) {
    if (!out.empty()) out += separator;
    if (part == 'M') out += ZeroFilled(time.month, 2);
    if (part == 'D') out += ZeroFilled(time.day, 2);
    if (part == 'Y') out += ZeroFilled(time.year % 100, 2);
    if (part == '4') out += ZeroFilled(time.year, 4);
  }
  return out;
}

std::string ZeroFilled(int64_t value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace fixrec::batch
