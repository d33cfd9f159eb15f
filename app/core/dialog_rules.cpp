#include "app/core/dialog_rules.h"

#include "app/core/box_number.h"

namespace fixrec {

CompareChoiceOk PressCompareChoiceOk(int32_t firstChoice, int32_t secondChoice) {
  if (firstChoice == secondChoice) return {{}, {SameResultMessage, CompareChoiceTitle}};
  return {firstChoice + secondChoice * 256, {}};
}

SearchKeyFields OpenSearchKeyFields(const SearchKeySettings& settings) {
  return {settings.selection, settings.searchCount, settings.hitPercent,
          std::to_string(settings.searchCount), std::to_string(settings.hitPercent)};
}

SearchKeyOk PressSearchKeyOk(SearchKeyFields& fields) {
  const int32_t keptCount = fields.searchCount;
  const int32_t keptPercent = fields.hitPercent;
  SearchKeyOk outcome;

  bool refused = false;
  if (const auto count = ParseSignedBox(fields.countText)) {
    fields.searchCount = *count;
    if (const auto percent = ParseSignedBox(fields.percentText)) {
      fields.hitPercent = *percent;
    } else {
      outcome.messages.push_back({SignedBoxPrompt, ""});
      refused = true;
    }
  } else {
    outcome.messages.push_back({SignedBoxPrompt, ""});
    refused = true;
  }

  // A refused box keeps the dialog open, as in the record count dialog: closing with values
  // the user did not type would hide the refusal.
  const bool countOk = fields.searchCount >= 1 && fields.searchCount <= MaxSearchCount;
  const bool percentOk = fields.hitPercent >= 0 && fields.hitPercent <= 100;
  if (!refused && countOk && percentOk) {
    outcome.result = fields.selection;
    return outcome;
  }
  if (!countOk) {
    outcome.messages.push_back({SearchCountRangeMessage, ""});
    fields.searchCount = keptCount;
  }
  if (!percentOk) {
    outcome.messages.push_back({HitPercentRangeMessage, ""});
    fields.hitPercent = keptPercent;
  }
  fields.countText = std::to_string(fields.searchCount);
  fields.percentText = std::to_string(fields.hitPercent);
  return outcome;
}

QuickSortOptionOk PressQuickSortOptionOk(const std::string& boxText, int32_t openingCutoff) {
  if (const auto value = ParseUnsignedBox(boxText)) return {*value, {}};
  return {static_cast<uint32_t>(openingCutoff), DialogMessage{UnsignedBoxPrompt, ""}};
}

std::optional<int32_t> AcceptedPickupCutoff(uint32_t value) {
  const auto cutoff = static_cast<int32_t>(value);
  if (cutoff > 8) return cutoff;
  return std::nullopt;
}

}  // namespace fixrec
