/*
 * Prints a status line on standard error that rewrites itself, using next_ as the earliest time
 * for another line.
 */
#include "filesort/progress.h"

#include <cstdio>

namespace fixrec::filesort {
namespace {
constexpr std::chrono::seconds QuietStart{2};
constexpr std::chrono::milliseconds Interval{250};
}  // namespace

Progress::Progress(bool enabled)
    : enabled_(enabled), start_(Clock::now()), next_(start_ + QuietStart) {}

Progress::~Progress() {
  if (shown_) std::fputs("\n", stderr);
}

bool Progress::Due() const { return enabled_ && Clock::now() >= next_; }

void Progress::Show(const std::string& text) {
  if (!Due()) return;
  // The carriage return goes back to the line's start, and the escape sequence erases what a
  // longer previous text left behind.
  std::fprintf(stderr, "\rfixrec: %s\x1b[K", text.c_str());
  std::fflush(stderr);
  shown_ = true;
  next_ = Clock::now() + Interval;
}

}  // namespace fixrec::filesort
