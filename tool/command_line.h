// The command line of the fixrec program: which command, with which settings.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "filesort/file_sort.h"
#include "tool/batch_command.h"

namespace fixrec::tool {

enum class CommandKind { kSort, kCheck, kMerge, kCopy, kHelp };

struct Command {
  CommandKind kind = CommandKind::kHelp;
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
};
Defaults MachineDefaults();

// Parses "fixrec COMMAND OPTIONS... INPUTS...". Throws UsageError.
Command ParseCommandLine(int argc, const char* const* argv, const Defaults& defaults);

// A byte count: digits with an optional K, M or G (powers of 1024, either case).
std::optional<size_t> ParseSize(std::string_view text);

}  // namespace fixrec::tool
