// The command line of the fixrec program: which command, with which settings. Its options
// are one table (ToolOptions) that drives both the parsing and the OPTIONS part of --help.
#ifndef FIXREC_TOOL_COMMAND_LINE_H
#define FIXREC_TOOL_COMMAND_LINE_H

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "filesort/file_sort.h"
#include "program_support/option_table.h"
#include "tool/batch_command.h"

namespace fixrec::tool {

enum class CommandKind { Sort, Check, Merge, Copy, Help, Version };

struct Command {
  CommandKind kind = CommandKind::Help;
  bool quietCheck = false;  // check: the exit status only, no message
  filesort::SortSettings settings;
  BatchRequest batch;  // control statements and their shorthands (sort, merge, copy)
};

// A command line that cannot be run; the message says why (exit code 2).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the defaults depend on, filled from the machine by MachineDefaults.
struct Defaults {
  size_t memoryLimit = 0;
  std::string tempFolder;
  unsigned threads = 1;
  size_t physicalMemory = 0;  // what a percentage of --memory is taken of
};
Defaults MachineDefaults();

// The program's options, in the order --help lists them.
std::span<const OptionRow> ToolOptions();

// Parses "fixrec COMMAND OPTIONS... INPUTS...". Throws UsageError.
Command ParseCommandLine(int argc, const char* const* argv, const Defaults& defaults);

// A byte count: digits with an optional K, M or G (powers of 1024, either case).
std::optional<size_t> ParseSize(std::string_view text);

}  // namespace fixrec::tool

#endif  // FIXREC_TOOL_COMMAND_LINE_H
