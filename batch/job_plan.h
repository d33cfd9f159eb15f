// A job's statements and the program's options checked together against the record
// lengths of every stage, before any record is read:
//
//   read -> SKIPREC -> INCLUDE/OMIT -> STOPAFT -> INREC -> sort, merge or copy -> SUM
//        -> OUTREC -> the main output and every OUTFIL (each with its selection and BUILD)
//
// INCLUDE/OMIT and INREC see the input record; the keys, SUM and OUTREC the record after
// INREC; the OUTFILs the record after OUTREC.
#ifndef FIXREC_BATCH_JOB_PLAN_H
#define FIXREC_BATCH_JOB_PLAN_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/job_statements.h"
#include "batch/record_build.h"
#include "batch/record_condition.h"
#include "batch/record_sum.h"
#include "batch/staged_keys.h"
#include "batch/text_encoding.h"
#include "batch/variable_reformat.h"
#include "sortlib/sortlib.h"

namespace fixrec::batch {

// What the command line says about the job, besides the statements.
struct JobOptions {
  Ordering command = Ordering::Sort;      // fixrec sort, merge or copy
  size_t recordLength = 0;                // of the input records
  std::vector<SortKey> keys;              // --key, on the record after INREC
  bool unique = false;                    // --unique
  std::optional<std::string> duplicates;  // --duplicates PATH
  std::optional<uint64_t> skip;           // --skip
  std::optional<uint64_t> stopAfter;      // --stop-after
  std::optional<std::string> output;      // -o ("-": standard output)
  std::vector<std::pair<std::string, std::string>> namedOutputs;  // --output NAME=PATH
  const TextEncoding* text = &TextEncoding::Ascii();              // --charset
  bool variableRecords = false;  // --record-format VB: recordLength is the longest record
};

class ReportLayout;
class TrailerLayout;

struct Selection {
  RecordCondition condition;
  bool omit = false;
  bool Keeps(const uint8_t* record) const { return condition.Matches(record) != omit; }
};

struct PlannedOutfil {
  std::vector<std::string> names;  // as the statement gives them
  std::vector<std::string> paths;  // one per name
  std::optional<Selection> selection;
  std::optional<RecordBuild> build;
  // VB records (their BUILD, OVERLAY, VLTRIM), VTOF or FTOV: instead of `build`.
  std::optional<VariableReformat> variableBuild;
  bool save = false;
  OutfilRange range;
  OutfilSplit split;
  std::shared_ptr<const ReportLayout> report;          // null: records only
  std::shared_ptr<const TrailerLayout> trailerUpdate;  // IFTRAIL; null without
  std::optional<EmptyOutfil> emptyOutfil;              // its own NULLOFL=, over the plan's
};

struct JobPlan {
  Ordering ordering = Ordering::Copy;
  const TextEncoding* text = &TextEncoding::Ascii();  // the records' character set
  size_t inputLength = 0;
  size_t sortLength = 0;    // after INREC
  size_t outputLength = 0;  // after OUTREC
  uint64_t skip = 0;
  std::optional<uint64_t> stopAfter;
  std::optional<Selection> selection;
  std::optional<RecordBuild> inrec;
  std::vector<SortKey> keys;  // on the record as sorted (sortedLength bytes)
  // AQ and date keys: the sortable copies their character keys read, after the record
  // being sorted.
  std::optional<StagedKeys> stagedKeys;
  size_t sortedLength = 0;       // of a record as sorted: sortLength and the staged copies
  std::optional<RecordSum> sum;  // SUM or --unique
  std::optional<RecordBuild> outrec;
  // VB records (variable_job.h): the lengths are the longest records; INREC and OUTREC
  // are these instead of inrec and outrec.
  bool variableRecords = false;
  std::optional<VariableReformat> variableInrec;
  std::optional<VariableReformat> variableOutrec;
  // The main output: -o, else standard output unless OUTFILs give the outputs (none).
  std::optional<std::string> output;
  std::optional<std::string> duplicates;
  std::vector<PlannedOutfil> outfils;
  EmptyOutfil emptyOutfil = EmptyOutfil::Success;  // NULLOFL
};

// A job whose options contradict each other or the statements (both --key and SORT
// FIELDS, --duplicates without SUM, an OUTFIL name without --output, ...).
class JobConflict : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What parsing and planning statements may take, per byte of their control text, at the
// peak: measured 58 for the densest text (36 MB of 2,000,000 ORed conditions took 2.1 GB),
// rounded up. Conditions and builds are held as trees of small nodes.
constexpr size_t StatementBytesPerTextByte = 64;
// Statements that take less than this pass under any limit: the process takes more than
// this beside its records anyway (its code, the buffers' minimums).
constexpr size_t StatementMemoryFloor = size_t{1} << 20;

// Checks, before anything is parsed, that statements of `textBytes` bytes of control text
// (textBytes times StatementBytesPerTextByte at the peak) take at most half of
// `memoryLimit` (the process's whole limit), or StatementMemoryFloor when that is more;
// the rest stays for the records. Throws
// JobConflict otherwise; its message suggests a larger --memory when `memoryOption` (the
// command takes one).
void CheckStatementMemory(size_t textBytes, size_t memoryLimit, bool memoryOption);

// Checks everything and makes the plan. Throws StatementError for a statement at fault
// (with its place) and JobConflict for options that do not fit.
JobPlan PlanJob(const JobStatements& statements, const JobOptions& options);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_JOB_PLAN_H
