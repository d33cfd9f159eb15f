// The message handler both libraries start with and return to when a caller installs
// null: writes "caption: text", or the text alone when the caption is empty, and a line
// feed to standard error. Header-only, so that each library carries it and neither
// depends on anything.
#ifndef FIXREC_COMMON_DEFAULT_MESSAGE_HANDLER_H
#define FIXREC_COMMON_DEFAULT_MESSAGE_HANDLER_H

#include <cstdio>

namespace fixrec {

inline void WriteMessageToStandardError(const char* caption, const char* text) {
  if (caption != nullptr && caption[0] != '\0') {
    std::fprintf(stderr, "%s: %s\n", caption, text);
  } else {
    std::fprintf(stderr, "%s\n", text);
  }
}

}  // namespace fixrec

#endif  // FIXREC_COMMON_DEFAULT_MESSAGE_HANDLER_H
