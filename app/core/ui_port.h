// What the two demo windows need from a user-interface toolkit.
//
// The window models (SortWindow, SearchWindow) implement every command against this port: they
// decide what to show, in which order, and what changes; the port only shows it and returns
// the user's answers. The Qt views, the terminal mode's console port and the tests' scripted
// fake each implement it once. Every call is modal: it returns when the user has answered.
// Texts are UTF-8; a caption may be empty.
#ifndef FIXREC_APP_CORE_UI_PORT_H
#define FIXREC_APP_CORE_UI_PORT_H

#include <cstdint>
#include <optional>
#include <string>

#include "app/core/dialog_message.h"
#include "app/core/listing_command.h"
#include "app/core/record_count_rules.h"

namespace fixrec {

// The time estimate asked before a timed run: the whole seconds the run is expected to take,
// and the question that shows them (text and caption). Only the seconds carry meaning for a
// port that answers by itself; the question is for display.
struct RunEstimate {
  int32_t seconds = 0;
  DialogMessage question;
};

// One label of a window as its model holds it: the label's control id (control_ids.h) and the
// text it shows now. A view shows every one at each RefreshLabels; it never has texts of its
// own, so view and model cannot disagree.
struct LabelText {
  const char* controlId;
  const std::string* text;
};

// What the search key dialog opens with and, when accepted, what it hands back besides its
// result: the field number (radio index) it opened with, and the search count and hit
// percentage, which the dialog replaces by the accepted values on OK.
struct SearchKeySettings {
  int32_t selection = 0;    // FieldNumber 0 .. 10 selected when the dialog opens
  int32_t searchCount = 0;  // 1 .. 199999 after OK
  int32_t hitPercent = 0;   // 0 .. 100 after OK
};

// ListingPort supplies ShowMessage (a modal box with an OK button) and OpenInTextViewer (shows
// a file of the current directory in a separate viewer and returns at once), so the listing
// commands of the table library run on the same port.
class UiPort : public ListingPort {
 public:
  // Shows the notice that ends a run ("終了！！", "終了！"), by default as ShowMessage does. A
  // port with no user to confirm it may leave it out; nothing else depends on it.
  virtual void ShowRunFinished(const DialogMessage& message) { ShowMessage(message); }

  // The timed work of a run has returned from the library; failed when the library refused it
  // (its error box follows). A port that shows a run's progress stops its clock here. By
  // default nothing.
  virtual void NoteWorkEnded(bool failed) { (void)failed; }

  // Asks whether to start a run, showing estimate.question in a modal box with OK and Cancel
  // buttons. True for OK (start the run), false for Cancel or a closed box.
  virtual bool ConfirmRun(const RunEstimate& estimate) = 0;

  // Runs the record count dialog opening with recordCount and duplicatePercent; returns the
  // packed CountChoice, or DialogCancelled. The dialog applies PressRecordCountOk on OK.
  virtual CountChoice RunRecordCountDialog(int32_t recordCount, int32_t duplicatePercent) = 0;

  // Runs the sort key dialog opening with the SortKeyCode keySelection (UnpackSortKeyCode);
  // returns the accepted SortKeyCode (PressSortKeyOk), or DialogCancelled.
  virtual int32_t RunSortKeyDialog(int32_t keySelection) = 0;

  // Runs the compare choice dialog (both groups open on the quick sort result); returns the
  // accepted CompareChoice (PressCompareChoiceOk), or DialogCancelled.
  virtual int32_t RunCompareChoiceDialog() = 0;

  // Runs the search key dialog opening with settings (OpenSearchKeyFields); returns the
  // accepted field number 0 .. 10 and stores the accepted search count and hit percentage in
  // settings (PressSearchKeyOk), or returns DialogCancelled and leaves settings alone.
  virtual int32_t RunSearchKeyDialog(SearchKeySettings& settings) = 0;

  // Runs the quick sort option dialog opening with pickupCutoff; returns the number it closed
  // with (PressQuickSortOptionOk), or nothing when cancelled. Not an int32_t with -1 for a
  // cancel: the box takes any unsigned number, and 4294967295 must not read as a cancel.
  virtual std::optional<uint32_t> RunQuickSortOptionDialog(int32_t pickupCutoff) = 0;

  // Shows every label text of the window at once, as the model holds them now. Called after
  // each change of a text, and before a long run so that its "running" text is visible.
  virtual void RefreshLabels() = 0;
};

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_UI_PORT_H
