/*
 * Decides what one press of OK does in three dialogs, returning the outcome as values so that the
 * caller does the showing and closing. An empty optional result stands for a dialog that stays
 * open.
 */
#include "app/core/dialog_rules.h"

#include <utility>

#include "app/core/box_number.h"

namespace fixrec {

CompareChoiceOk PressCompareChoiceOk(int32_t firstChoice, int32_t secondChoice) {
  if (firstChoice == secondChoice) return {{}, {SameResultMessage, CompareChoiceTitle}};
  // Choices 1 and 2 pack to 1 + 2 * 256 = 513.
  return {PackCompareChoice(firstChoice, secondChoice), {}};
}

SearchKeyFields OpenSearchKeyFields(const SearchKeySettings& settings) {
  return {settings.selection, settings.searchCount, settings.hitPercent,
          std::to_string(settings.searchCount), std::to_string(settings.hitPercent)};
}

SearchKeyOk PressSearchKeyOk(SearchKeyFields& fields) {
  TwoBoxOk ok = PressTwoBoxOk({fields.searchCount, fields.countText}, SearchCountBox,
                              {fields.hitPercent, fields.percentText}, PercentBox);
  SearchKeyOk outcome{{}, std::move(ok.messages)};
  // The selection is passed on even when it is -1, so test the optional, not the number, to learn
  // whether the dialog closes.
  if (ok.closes) outcome.result = fields.selection;
  return outcome;
}

QuickSortOptionOk PressQuickSortOptionOk(const std::string& boxText, int32_t openingCutoff) {
  if (const auto value = ParseUnsignedBox(boxText)) return {*value, {}};
  return {static_cast<uint32_t>(openingCutoff), DialogMessage{UnsignedBoxPrompt, ""}};
}

std::optional<int32_t> AcceptedPickupCutoff(uint32_t value) {
  // 4294967295 turns into -1 here and is refused; 9 is the smallest cutoff accepted.
  const auto cutoff = static_cast<int32_t>(value);
  if (cutoff > 8) return cutoff;
  return std::nullopt;
}

}  // namespace fixrec
