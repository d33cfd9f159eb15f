// Elapsed-time measurement over a monotonic high-resolution counter.
//
// At every timed place: start = ReadCounter(); the timed call; end = ReadCounter();
// delta = CounterDelta(end, start); milliseconds = ElapsedMilliseconds(delta, frequency),
// with the frequency a window read once when it opened.
#ifndef FIXREC_APP_CORE_STOPWATCH_H
#define FIXREC_APP_CORE_STOPWATCH_H

#include <cstdint>
#include <functional>

namespace fixrec {

// Counts per second of ReadCounter: 10^9 (nanoseconds). Constant while the program runs.
uint64_t ReadCounterFrequency();

// The counter's current value: nanoseconds of the system's monotonic clock, never 0.
uint64_t ReadCounter();

// end - start, modulo 2^64.
constexpr uint64_t CounterDelta(uint64_t end, uint64_t start) { return end - start; }

// delta * 1000 (wrapping modulo 2^64) divided by frequency, truncated; 0 when frequency is 0.
// The windows show the low 32 bits as a signed number.
constexpr uint64_t ElapsedMilliseconds(uint64_t delta, uint64_t frequency) {
  return frequency == 0 ? 0 : delta * 1000u / frequency;
}

// Milliseconds of a (possibly scaled) counter difference with their fraction, for reports that
// set an estimate beside a measured time; 0 when frequency is 0.
constexpr double EstimateMilliseconds(uint64_t delta, uint64_t frequency) {
  return frequency == 0 ? 0 : static_cast<double>(delta) * 1000.0 / static_cast<double>(frequency);
}

// Whole seconds of a (possibly scaled) counter difference: delta / frequency, truncated;
// 0 when frequency is 0.
constexpr uint64_t ElapsedSeconds(uint64_t delta, uint64_t frequency) {
  return frequency == 0 ? 0 : delta / frequency;
}

// The calendar time in whole seconds as the windows see it (CalendarSeconds); tests and
// reproducible runs replace it by a fixed value.
using SecondsSource = std::function<int32_t()>;

// The counter as the windows see it, so that a test can substitute its own values.
class CounterSource {
 public:
  virtual ~CounterSource() = default;
  virtual uint64_t ReadCounterFrequency() { return fixrec::ReadCounterFrequency(); }
  virtual uint64_t ReadCounter() { return fixrec::ReadCounter(); }
};

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_STOPWATCH_H
