/*
 * Bridges the libraries' plain function handlers to a UiPort through one static pointer, which
 * ForwardMessage reads at each message.
 */
#include "app/core/library_messages.h"

namespace fixrec {
namespace {

UiPort* forwardingPort = nullptr;

void ForwardMessage(const char* caption, const char* text) {
  if (forwardingPort == nullptr) return;
  forwardingPort->ShowMessage({text != nullptr ? text : "", caption != nullptr ? caption : ""});
}

}  // namespace

// The initializers save the old port before the body overwrites it.
LibraryMessageForwarding::LibraryMessageForwarding(UiPort& port)
    : previousPort_(forwardingPort),
      previousSortHandler_(SetSortMessageHandler(ForwardMessage)),
      previousSearchHandler_(SetSearchMessageHandler(ForwardMessage)) {
  forwardingPort = &port;
}

// Nested forwardings must end in reverse order, as each puts back what it found.
LibraryMessageForwarding::~LibraryMessageForwarding() {
  forwardingPort = previousPort_;
  SetSortMessageHandler(previousSortHandler_);
  SetSearchMessageHandler(previousSearchHandler_);
}

}  // namespace fixrec
