// "Now" for the date and time constants of a job: read once, from the clock, or from
// SOURCE_DATE_EPOCH (seconds since 1970, UTC) when it is set, so that a job run again gives
// the same bytes. Shown in UTC unless TZ names another zone.
#ifndef FIXREC_BATCH_REFORMAT_JOB_CLOCK_H
#define FIXREC_BATCH_REFORMAT_JOB_CLOCK_H

#include <cstdint>
#include <string>
#include <string_view>

namespace fixrec::batch {

struct CalendarTime {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int dayOfYear = 1;  // 1-366
};

// The job's "now" (the same value for every call in one process). Throws
// std::runtime_error when SOURCE_DATE_EPOCH is set but holds no whole number of seconds.
CalendarTime JobNow();

// The day `days` after (or before, when negative) the date of `time`; the time of day kept.
CalendarTime AddDays(const CalendarTime& time, int64_t days);
// The month `months` after (or before) the month of `time`; the day becomes 1.
CalendarTime AddMonths(const CalendarTime& time, int64_t months);

// The days from the date of `from` to that of `to` (negative when `to` is earlier).
int64_t DaysBetween(const CalendarTime& from, const CalendarTime& to);

// The day of the week of the date of `time`: 0 for Sunday to 6 for Saturday.
int DayOfWeek(const CalendarTime& time);

// True for an order of date parts as &DATE=(...) and DT=(...) take it: M (month), D (day)
// and one of Y (two-digit year) or 4 (four-digit year), each once, in any order.
bool IsDateOrder(std::string_view order);
// The date of `time` in that order, parts joined by `separator`.
std::string OrderedDate(std::string_view order, std::string_view separator,
                        const CalendarTime& time);

// Digits of value, at least `width` of them, zero-filled.
std::string ZeroFilled(int64_t value, int width);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_REFORMAT_JOB_CLOCK_H
