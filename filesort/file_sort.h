// Sorting, merging and checking files of fixed-length records of any size, in the sort
// library's order (see key_text.h for keys and tie orders).
//
// Sort: the inputs are read as one stream into a block that fits the memory limit. When the
// whole input fits one block, the library's fast quick sort orders it with the tie order on
// every thread (in pieces only above the library's int32_t counts, the pieces then merged,
// ties going to the earlier piece, to the later with tie order reverse), and it is written
// straight to the output in that order. Otherwise each block is cut into one piece per
// thread, each piece sorted on its thread and written as a run in temporary files, and runs
// are merged with the same tie rule, a bounded number at a time and always consecutive runs
// together, until one merge (cut among the threads) writes the output. Every record thus
// keeps its place among equal records exactly as one stable (or exactly reversed) sort of the
// whole input would give it. Record counts are 64-bit throughout.
//
// The output is written whole or not at all (program_support/whole_file.h, output_file.h);
// temporary files are removed on success, failure and the signals of
// program_support/removal_on_signals.h. Every failure throws FileError with the message for the
// user, after which nothing has been written to the output path (unless it was being written in
// place; the message then says so).
#ifndef FIXREC_FILESORT_FILE_SORT_H
#define FIXREC_FILESORT_FILE_SORT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "filesort/byte_sink.h"
#include "filesort/record_combiner.h"
#include "filesort/record_filter.h"
#include "filesort/record_format.h"
#include "filesort/record_source.h"
#include "sortlib/sortlib.h"

namespace fixrec::filesort {

// A field that is no key but must hold a value of its type in every record (the batch
// step's sum fields), checked with the keys wherever they are; `name` says which field in
// messages ("the PD field at 12,5").
struct ValueField {
  SortKey field;  // its position, length and type; the direction is not used
  std::string name;
};

struct SortSettings {
  size_t recordLength = 0;  // the longest record for a variable format (0: any line)
  // How records lie in the inputs; variable-length records go through
  // variable_records.h, which takes no combiner.
  RecordFormat recordFormat = RecordFormat::Fixed;
  bool padShortRecords = false;          // VB: a key past a record's end is padded with zeros
  const RecordFilter* filter = nullptr;  // variable-length records: those kept (not owned)
  std::vector<SortKey> keys;             // checked with CheckKeys by the caller
  std::vector<ValueField> valueFields;   // checked for bad bytes with the keys
  int32_t tieOrder = SORT_TIE_INPUT_ORDER;
  size_t memoryLimit = 0;  // for the whole process, bytes
  std::string tempFolder;  // where runs go
  // Further folders for temporary files, taken in turn: the second temporary file (a merge
  // pass's) goes to the first of them, and so on, wrapping round to tempFolder.
  std::vector<std::string> laterTempFolders;
  unsigned threads = 1;
  std::vector<std::string> inputs;  // "-" or none: standard input
  std::string output;               // "-" or empty: standard output
  bool showProgress = false;        // progress lines on standard error
  bool sync = true;                 // the output reaches the disk before it takes its name
  // A caller's stages around the sort (may be null; not owned): records come from
  // `source` instead of `inputs`, and the sorted records go to `sink`, in order and
  // appended only, instead of `output`. The caller completes its sink itself.
  RecordSource* source = nullptr;
  ByteSink* sink = nullptr;
  // A caller's combining of equal keys (may be null; not owned): every sorted piece that
  // becomes a run, every merge pass and the last merge pass their records through it. A
  // group of equal keys must not be cut: such merges run on one thread each, or, when the
  // combiner combines in parts, in parts cut between groups on several.
  const RecordCombiner* combiner = nullptr;
  // For MergeFiles: a caller's sorted streams (not owned) in place of `inputs`, each read to
  // its end; the caller checks their order.
  std::vector<RecordSource*> sortedSources;

  // The folder of the temporary file made turn-th (from 0).
  const std::string& TempFolder(size_t turn) const {
    const size_t folder = turn % (laterTempFolders.size() + 1);
    return folder == 0 ? tempFolder : laterTempFolders[folder - 1];
  }
};

void SortFiles(const SortSettings& settings);

// Merges inputs (or settings.sortedSources) that are each sorted under the keys. Ties: the
// earlier input first; with tie order reverse, the exact reverse of the inputs' order taken
// as one stream (the last record of the last input first), which inputs given by path get
// from a stable sort of that stream; sortedSources get only the merge's own rule, later
// sources first, each source's equal records in their order. A record out of
// order in an input file throws FileError "'INPUT': record N is out of order" (N from 1).
void MergeFiles(const SortSettings& settings);

// The index (from 0) of the first record that belongs before its predecessor, or nullopt
// when the input is in order. Reads settings.inputs (at most one) with its record length
// and keys.
std::optional<uint64_t> FindFirstOutOfOrder(const SortSettings& settings);

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_FILE_SORT_H
