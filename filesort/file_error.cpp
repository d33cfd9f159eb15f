/*
 * Turns errno into a FileError and gives paths their form in messages.
 */
#include "filesort/file_error.h"

#include <cerrno>
#include <cstring>

namespace fixrec::filesort {

void ThrowSystemError(const std::string& action, const std::string& path) {
  // Copied before the message is built, since building strings may change errno.
  const int error = errno;
  throw FileError(action + " '" + DisplayName(path) + "': " + std::strerror(error));
}

std::string DisplayName(const std::string& path) {
  return path.empty() || path == "-" ? std::string("-") : path;
}

}  // namespace fixrec::filesort
