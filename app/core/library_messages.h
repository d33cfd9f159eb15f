// Routes the messages of the sort and search libraries (ShowSortError, ShowSearchError) to a
// UiPort, so that they appear as the program's own message boxes.
#ifndef FIXREC_APP_CORE_LIBRARY_MESSAGES_H
#define FIXREC_APP_CORE_LIBRARY_MESSAGES_H

#include "app/core/ui_port.h"
#include "searchlib/searchlib.h"
#include "sortlib/sortlib.h"

namespace fixrec {

// While it exists, both libraries' message handlers show caption and text with
// port.ShowMessage. The libraries take plain function pointers, so the port is held in one
// process-wide slot: only one forwarding may exist at a time (a second one replaces the first
// until it ends). The destructor puts the previous handlers and port back.
class LibraryMessageForwarding {
 public:
  explicit LibraryMessageForwarding(UiPort& port);
  LibraryMessageForwarding(const LibraryMessageForwarding&) = delete;
  LibraryMessageForwarding& operator=(const LibraryMessageForwarding&) = delete;
  ~LibraryMessageForwarding();

 private:
  UiPort* previousPort_;
  SortMessageHandler previousSortHandler_;
  SearchMessageHandler previousSearchHandler_;
};

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_LIBRARY_MESSAGES_H
