// The OK rule of a dialog with two number boxes (the record count dialog and the search key
// dialog): read both boxes, check both ranges, put refused values back, refresh the boxes.
#ifndef FIXREC_APP_CORE_TWO_BOX_RULE_H
#define FIXREC_APP_CORE_TWO_BOX_RULE_H

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/dialog_message.h"

namespace fixrec {

// How one box is read and which values it accepts.
struct NumberBoxRule {
  bool unsignedBox;  // read as ParseUnsignedBox (prompt "正の整数を入力してください。"), else
                     // as ParseSignedBox (prompt "整数を入力してください。")
  int64_t lowest;  // the range OK accepts
  int64_t highest;
  const char* rangeMessage;  // shown with an empty caption for a value outside the range
};

// True when value lies in the rule's range.
constexpr bool Accepts(const NumberBoxRule& rule, int64_t value) {
  return value >= rule.lowest && value <= rule.highest;
}

// One box of the dialog: the value it holds and the text the box shows.
struct NumberBox {
  int32_t& held;
  std::string& text;
};

struct TwoBoxOk {
  bool closes = false;                  // true: both values are accepted and held
  std::vector<DialogMessage> messages;  // every message box, in the order shown
};

// One press of OK. Reads the first box, then (only if the first was read) the second; a
// refused box shows its prompt and keeps its held value, and the dialog then stays open. Then,
// with the values read or held: both in range, and no box refused, closes the dialog with both
// values held. Otherwise a first value out of range shows its range message and gets its value
// from before the press back, then the second likewise (both messages can appear for one
// press), and both boxes show the held values again.
TwoBoxOk PressTwoBoxOk(NumberBox first, const NumberBoxRule& firstRule, NumberBox second,
                       const NumberBoxRule& secondRule);

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_TWO_BOX_RULE_H
