// Progress lines on standard error for long runs: shown only when enabled (the program
// enables it when standard error is a terminal), only once the run has taken longer than
// two seconds, and at most a few times a second. Each line overwrites the previous one.
#ifndef FIXREC_FILESORT_PROGRESS_H
#define FIXREC_FILESORT_PROGRESS_H

#include <chrono>
#include <string>

namespace fixrec::filesort {

class Progress {
 public:
  explicit Progress(bool enabled);
  // Ends the progress line if one was shown, so later messages start on a fresh line.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // True when a line passed to Show now would be printed; cheap, so callers build the
  // text only then.
  bool Due() const;
  void Show(const std::string& text);

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point next_;
};

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_PROGRESS_H
