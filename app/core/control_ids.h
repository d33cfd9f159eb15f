// The control ids of every window and dialog, stated once: the Qt views name their widgets
// with them, the window models bind their label texts to them, and the tests find the widgets
// by them. An id is a decimal text; ids repeat between windows, never within one.
#ifndef FIXREC_APP_CORE_CONTROL_IDS_H
#define FIXREC_APP_CORE_CONTROL_IDS_H

#include <array>
#include <cstdint>
#include <string>

#include "table/table_record.h"

namespace fixrec {

// Buttons 1 and 2 of every dialog and message box: "OK" (the demo windows' and the chooser's
// "終了") and the cancel button.
struct CommonIds {
  static constexpr const char* Ok = "1";
  static constexpr const char* Cancel = "2";
};

struct LibraryChooserIds {
  static constexpr const char* Window = "132";
  static constexpr const char* SortDemo = "1119";
  static constexpr const char* SearchDemo = "1120";
};

struct SortWindowIds {
  static constexpr const char* Window = "102";
  // Buttons.
  static constexpr const char* CreateTable = "1003";
  static constexpr const char* SetKeys = "1008";
  static constexpr const char* ListTable = "1004";
  static constexpr const char* QuickSortOption = "1116";
  static constexpr const char* QuickSort = "1005";
  static constexpr const char* FastQuickSort = "1019";
  static constexpr const char* ListQuickResult = "1009";
  static constexpr const char* CheckQuickResult = "1015";
  static constexpr const char* ExplainQuickSort = "1011";
  static constexpr const char* PickupSort = "1006";
  static constexpr const char* ListPickupResult = "1010";
  static constexpr const char* CheckPickupResult = "1017";
  static constexpr const char* ExplainPickupSort = "1012";
  static constexpr const char* BubbleSort = "1007";
  static constexpr const char* ListBubbleResult = "1013";
  static constexpr const char* CheckBubbleResult = "1018";
  static constexpr const char* ExplainBubbleSort = "1014";
  static constexpr const char* CompareResults = "1016";
  // Labels.
  static constexpr const char* QuickTime = "1111";
  static constexpr const char* PickupTime = "1112";
  static constexpr const char* BubbleTime = "1113";
  static constexpr const char* RecordCount = "1126";
  static constexpr const char* KeyStatus = "1134";
};

struct SearchWindowIds {
  static constexpr const char* Window = "133";
  // Buttons.
  static constexpr const char* CreateTable = "1003";
  static constexpr const char* SetKey = "1008";
  static constexpr const char* ListTable = "1004";
  static constexpr const char* ChangeRandom = "1133";
  static constexpr const char* HashSearch = "1120";
  static constexpr const char* FastHashSearch = "1122";
  static constexpr const char* FastSimpleHashSearch = "1123";
  static constexpr const char* Explain = "1128";
  static constexpr const char* NormalSearch = "1121";
  // Labels.
  static constexpr const char* RecordCount = "1126";
  static constexpr const char* KeyStatus = "1134";
  static constexpr const char* SearchCount = "1127";
  static constexpr const char* RegistrationTime = "1129";
  static constexpr const char* HashSearchTime = "1130";
  static constexpr const char* HashStatus = "1125";
  static constexpr const char* HashMatches = "1131";
  static constexpr const char* NormalStatus = "1112";
  static constexpr const char* NormalMatches = "1132";
};

struct RecordCountDialogIds {
  static constexpr const char* Dialog = "129";
  static constexpr const char* CountBox = "1009";
  static constexpr const char* PercentBox = "1010";
};

// The sort key dialog: for each of the three keys a row of field buttons ("なし", then "ID" to
// "CHAR(120)") and the direction pair ("昇順", "降順"); then the three tie-order buttons.
struct SortKeyDialogIds {
  static constexpr const char* Dialog = "130";
  static constexpr std::array<int32_t, 3> NoneButton{1087, 1088, 1099};
  static constexpr std::array<int32_t, 3> IdButton{1077, 1089, 1100};  // the other nine follow
  static constexpr std::array<int32_t, 3> AscendingButton{1110, 1112, 1114};  // "降順" follows
  static constexpr int32_t FirstTieButton = 1116;                             // the others follow
  static constexpr const char* TieGroup = "1134";
  static constexpr const char* TieNote = "1136";
  static constexpr const char* TieFrame = "1135";

  // The button of field (NoField .. Char120Field) for key 0, 1 or 2.
  static std::string FieldButton(int32_t key, FieldNumber field) {
    const auto slot = static_cast<size_t>(key);
    return std::to_string(field == NoField ? NoneButton[slot] : IdButton[slot] + field - 1);
  }
  // The button of direction 0 (ascending) or 1 (descending) for key 0, 1 or 2.
  static std::string DirectionButton(int32_t key, int32_t direction) {
    return std::to_string(AscendingButton[static_cast<size_t>(key)] + direction);
  }
  // The button of TieChoice 0, 1 or 2.
  static std::string TieButton(int32_t choice) { return std::to_string(FirstTieButton + choice); }
};

// The compare choice dialog: two groups of three buttons, by result number.
struct CompareChoiceDialogIds {
  static constexpr const char* Dialog = "134";
  static constexpr int32_t FirstGroupButton = 1122;   // the others follow
  static constexpr int32_t SecondGroupButton = 1125;  // the others follow

  static std::string FirstChoice(int32_t result) {
    return std::to_string(FirstGroupButton + result);
  }
  static std::string SecondChoice(int32_t result) {
    return std::to_string(SecondGroupButton + result);
  }
};

// The search key dialog: "なし" and the ten field buttons, then the two number boxes.
struct SearchKeyDialogIds {
  static constexpr const char* Dialog = "135";
  static constexpr int32_t NoneButton = 1087;
  static constexpr int32_t IdButton = 1077;  // the other nine follow
  static constexpr const char* CountBox = "1123";
  static constexpr const char* PercentBox = "1124";

  // The button of field NoField .. Char120Field.
  static std::string FieldButton(FieldNumber field) {
    return std::to_string(field == NoField ? NoneButton : IdButton + field - 1);
  }
};

struct QuickSortOptionDialogIds {
  static constexpr const char* Dialog = "131";
  static constexpr const char* CutoffBox = "1117";
};

// Controls of this program's own that have no number: the demo windows' run status row, the
// message boxes and the text viewer with its find bar.
struct RunStatusIds {
  static constexpr const char* Row = "runstatus";
  static constexpr const char* Progress = "runprogress";
  static constexpr const char* Note = "runnote";
};

struct MessageBoxIds {
  static constexpr const char* Box = "messagebox";
};

struct TextViewerIds {
  static constexpr const char* Window = "textviewer";
  static constexpr const char* FindBox = "findtext";
  static constexpr const char* FindNext = "findnext";
  static constexpr const char* FindClose = "findclose";
};

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_CONTROL_IDS_H
