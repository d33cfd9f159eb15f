// fixrec-demo: the demonstration program of the sort and search libraries.
//
//   fixrec-demo                 the desktop program (when built with its GUI)
//   fixrec-demo report [...]    the terminal mode: both demo windows without a display
//   fixrec-demo --help          this overview
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/report.h"
#include "program_support/removal_on_signals.h"

#ifdef FIXREC_WITH_GUI
#include "app/qt/desktop_program.h"
#endif

namespace {

#ifdef FIXREC_WITH_GUI
// True when a window can be shown: an X11 or Wayland display, or a Qt platform chosen
// explicitly (for instance "offscreen").
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}
#endif

constexpr std::string_view Overview = R"(Usage: fixrec-demo [command]

Demonstrates and measures the fixrec sort and search libraries.

Commands:
  (none)           start the desktop program
  report [options] play both demo windows in the terminal and print what they
                   measured; see "fixrec-demo report --help"
  view FILE        show a text file in the program's own viewer window
  --help           print this text
)";

}  // namespace

int main(int argc, char** argv) {
  fixrec::InstallRemovalOnSignals("fixrec-demo");
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && arguments[0] == "report") {
    return fixrec::cli::RunReportCommand({arguments.begin() + 1, arguments.end()}, std::cout,
                                         std::cerr);
  }
  if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::cout << Overview;
    return fixrec::cli::EndWithOutputFlushed(std::cout, std::cerr, "fixrec-demo", 0);
  }
#ifdef FIXREC_WITH_GUI
  if (arguments.size() == 2 && arguments[0] == "view") {
    return fixrec::gui::RunTextViewerProgram(argc, argv, argv[2]);
  }
  if (arguments.empty() && HasDisplay()) return fixrec::gui::RunDesktopProgram(argc, argv);
  if (arguments.empty()) {
    std::cerr << "fixrec-demo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); running "
                 "the terminal mode (fixrec-demo report) with the default settings. For the "
                 "windows, start fixrec-demo from a desktop session or over ssh -X.\n";
    return fixrec::cli::RunReportCommand({}, std::cout, std::cerr);
  }
#else
  if (arguments.empty()) {
    std::cout << "fixrec-demo was built without its desktop program (Qt 6 Widgets was not "
                 "found).\nRun \"fixrec-demo report\" for the terminal mode, or "
                 "\"fixrec-demo --help\".\n";
    return 0;
  }
#endif
  std::cerr << "fixrec-demo: unknown command \"" << arguments[0] << "\" (see fixrec-demo --help)\n";
  return 2;
}
