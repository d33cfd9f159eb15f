// The one error type of the file sort: a complete message for the user, naming the file
// and the reason. Everything that fails in the file sort throws it; the program prints
// the message and ends with exit code 2.
#ifndef FIXREC_FILESORT_FILE_ERROR_H
#define FIXREC_FILESORT_FILE_ERROR_H

#include <stdexcept>
#include <string>

namespace fixrec::filesort {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws "ACTION 'PATH': <the system's text for errno>", e.g.
// "cannot read 'in.dat': Permission denied". Reads errno; call it right after the failure.
[[noreturn]] void ThrowSystemError(const std::string& action, const std::string& path);

// How a path appears in messages: standard input and output get a name of their own.
std::string DisplayName(const std::string& path);

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_FILE_ERROR_H
