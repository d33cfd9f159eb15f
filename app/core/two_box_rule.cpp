/*
 * Decides what one press of OK does to a pair of number boxes. Entries are parsed into wide local
 * values, checked against their ranges, and only then written back through the references in
 * NumberBox, so the caller's values and texts change in place. The result tells whether to close
 * and which messages to show.
 */
#include "app/core/two_box_rule.h"

#include <optional>

#include "app/core/box_number.h"

namespace fixrec {
namespace {

// The box's number, held wider than the field, so that an unsigned entry above the signed
// range is refused by the range check rather than wrapping into it.
std::optional<int64_t> ReadBox(const NumberBoxRule& rule, const std::string& text) {
  if (rule.unsignedBox) {
    if (const auto value = ParseUnsignedBox(text)) return *value;
  } else {
    if (const auto value = ParseSignedBox(text)) return *value;
  }
  return std::nullopt;
}

const char* Prompt(const NumberBoxRule& rule) {
  return rule.unsignedBox ? UnsignedBoxPrompt : SignedBoxPrompt;
}

}  // namespace

TwoBoxOk PressTwoBoxOk(NumberBox first, const NumberBoxRule& firstRule, NumberBox second,
                       const NumberBoxRule& secondRule) {
  TwoBoxOk result;
  int64_t firstValue = first.held;
  int64_t secondValue = second.held;
  bool refused = false;
  if (const auto read = ReadBox(firstRule, first.text)) {
    firstValue = *read;
    if (const auto readSecond = ReadBox(secondRule, second.text)) {
      secondValue = *readSecond;
    } else {
      result.messages.push_back({Prompt(secondRule), ""});
      refused = true;
    }
  } else {
    result.messages.push_back({Prompt(firstRule), ""});
    refused = true;
  }

  // Checked even after a refused entry, where the held value stands in, so a held value outside
  // its range adds a range message after the prompt.
  const bool firstOk = Accepts(firstRule, firstValue);
  const bool secondOk = Accepts(secondRule, secondValue);
  if (!refused && firstOk && secondOk) {
    first.held = static_cast<int32_t>(firstValue);
    second.held = static_cast<int32_t>(secondValue);
    result.closes = true;
    return result;
  }
  if (!firstOk) {
    result.messages.push_back({firstRule.rangeMessage, ""});
    firstValue = first.held;
  }
  if (!secondOk) {
    result.messages.push_back({secondRule.rangeMessage, ""});
    secondValue = second.held;
  }
  // An accepted value is stored even though the dialog stays open: with ranges 0 to 100 and 10
  // held in each box, entries 50 and 150 leave 50 and 10.
  first.held = static_cast<int32_t>(firstValue);
  second.held = static_cast<int32_t>(secondValue);
  first.text = std::to_string(first.held);
  second.text = std::to_string(second.held);
  return result;
}

}  // namespace fixrec
