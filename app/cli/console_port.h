// The UiPort of the terminal mode: dialogs are answered from the command-line options, time
// estimates by a limit, and messages other than routine notices go to standard error.
#ifndef FIXREC_APP_CLI_CONSOLE_PORT_H
#define FIXREC_APP_CLI_CONSOLE_PORT_H

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/report_options.h"
#include "app/core/ui_port.h"

namespace fixrec::cli {

class ConsolePort : public UiPort {
 public:
  // Keeps references to options and errors; they must outlive the port.
  ConsolePort(const ReportOptions& options, std::ostream& errors);

  // Writes "caption: text" (line breaks as blanks) to the error stream, unless messages are
  // muted.
  void ShowMessage(const DialogMessage& message) override;
  // The routine end-of-run notice is not written: the report shows what the run did.
  void ShowRunFinished(const DialogMessage&) override {}
  // The terminal mode opens no viewer.
  void OpenInTextViewer(const std::string& fileName) override;
  // Starts a run when its estimate is at most the option's limit.
  bool ConfirmRun(const RunEstimate& estimate) override;
  // The dialogs answer with the options' values.
  CountChoice RunRecordCountDialog(int32_t recordCount, int32_t duplicatePercent) override;
  int32_t RunSortKeyDialog(int32_t keySelection) override;
  int32_t RunCompareChoiceDialog() override;
  int32_t RunSearchKeyDialog(SearchKeySettings& settings) override;
  std::optional<uint32_t> RunQuickSortOptionDialog(int32_t pickupCutoff) override;
  // Nothing to draw.
  void RefreshLabels() override {}

  // The CompareChoice the next compare dialog answers with.
  void SetCompareChoice(int32_t choice) { compareChoice_ = choice; }
  // While muted, messages are not written: the caller reads the outcome from the command.
  void SetMuted(bool muted) { muted_ = muted; }

 private:
  const ReportOptions& options_;
  std::ostream& errors_;
  int32_t compareChoice_ = DialogCancelled;
  bool muted_ = false;
};

}  // namespace fixrec::cli

#endif  // FIXREC_APP_CLI_CONSOLE_PORT_H
