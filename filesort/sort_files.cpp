// The sort: blocks sorted in parallel pieces, runs in temporary files, merge passes.
#include <algorithm>
#include <utility>

#include "filesort/file_error.h"
#include "filesort/file_io.h"
#include "filesort/file_sort.h"
#include "filesort/input_files.h"
#include "filesort/memory_plan.h"
#include "filesort/output_file.h"
#include "filesort/parallel_merge.h"
#include "filesort/progress.h"
#include "filesort/record_merger.h"
#include "filesort/run_passes.h"
#include "filesort/run_store.h"
#include "filesort/variable_records.h"
#include "filesort/work_buffer.h"

namespace fixrec::filesort {
namespace {

struct Piece {
  const uint8_t* records;
  uint64_t count;
  int32_t* order;  // filled by the sort: the index of the record at each position
};

// How a block is sorted and written. The library's SortOrderKeysThreads gives an order as
// record indices without moving a record; the records are then written in that order from
// where they lie, so a block is only ever read (and may be a mapped file). Every block is
// ordered by one call on every thread (unless it holds more records than one call takes:
// then pieces, merged) and written on every thread at once: to the output when it holds the
// whole input, else as one run. (A piece and a run per thread, each thread writing its own
// while the others still sort, was measured slower on 2 to 15 threads: it multiplies the
// runs, which shrinks every merge buffer, and its threads wait for each other's writes to
// the one temporary file.)
struct BlockSorter {
  const SortSettings& settings;
  RecordOrder order;

  explicit BlockSorter(const SortSettings& s) : settings(s), order(s.keys) {}

  // Memory per record besides the record itself: its place in the order array and the
  // fast quick sort's work memory.
  size_t WorkPerRecord() const { return sizeof(int32_t) + SortWorkPerRecord; }

  // Orders one piece with the library's fast quick sort and the tie order on `threads`
  // threads; its status.
  int32_t SortPiece(const Piece& piece, unsigned threads) const {
    return SortOrderKeysThreads(piece.records, static_cast<int32_t>(settings.recordLength),
                                static_cast<int32_t>(piece.count),
                                static_cast<int32_t>(settings.keys.size()), settings.keys.data(),
                                settings.tieOrder, piece.order, static_cast<int32_t>(threads));
  }

  // Throws the FileError for a status of the library other than SORT_OK.
  static void CheckStatus(int32_t status, uint64_t count) {
    if (status == SORT_OUT_OF_MEMORY) {
      throw FileError("not enough memory to sort " + std::to_string(count) +
                      " records; give a smaller --memory");
    }
    if (status != SORT_OK) {
      throw FileError("the sort library refused the records (status " + std::to_string(status) +
                      ")");
    }
  }

  // Sorts the pieces of a block, one after the other, each on every thread. Throws
  // FileError when the library fails (out of memory).
  void SortPieces(const std::vector<Piece>& pieces) const {
    for (const Piece& piece : pieces) CheckStatus(SortPiece(piece, settings.threads), piece.count);
  }

  // Cuts a block into as few pieces as it can, none larger than one library call takes.
  std::vector<Piece> Cut(const uint8_t* records, int32_t* order, uint64_t count) const {
    std::vector<Piece> pieces;
    for (uint64_t n : PlanPieces(count, 1)) {
      pieces.push_back({records, n, order});
      records += n * settings.recordLength;
      order += n;
    }
    return pieces;
  }

  // Merges the sorted pieces into a sink (writes a single piece in its order), on every
  // thread: ties to the earlier piece, or the later with tie order reverse. `last` when the
  // sink is the output, else a run.
  void Merge(const std::vector<Piece>& pieces, size_t writeBuffer, ByteSink& sink,
             bool last) const {
    std::vector<SortedPiece> sorted;
    for (const Piece& piece : pieces) sorted.push_back({piece.records, piece.order, piece.count});
    MergePieces(sorted, order, settings.tieOrder == SORT_TIE_REVERSE_ORDER, settings.recordLength,
                settings.threads, writeBuffer, sink, settings.combiner, last);
  }
};

// The block for the records; when the system refuses a block of the planned size (an
// input of unknown size under a generous limit), a smaller one, down to a floor. Every page
// of it is touched, so it starts on a huge-page boundary.
WorkBuffer AllocateBlock(size_t& records, size_t length) {
  constexpr size_t FloorBytes = size_t{1} << 20;
  for (;;) {
    if (records <= 1 || records * length <= FloorBytes) {
      return AllocateBuffer(std::max<size_t>(records, 1) * length, "the records");
    }
    if (void* p = AllocateForFullTouch(records * length)) {
      return WorkBuffer(static_cast<uint8_t*>(p));
    }
    records /= 2;
  }
}

// Where the records of one block come from: read into a buffer of ours, or, for a single
// regular input, a window mapped from the file (the records are only read), which spares
// the copy and the clearing of fresh memory. An input that the output is written into in
// place is read, never mapped: the output's first write would pull the pages from under
// the mapping.
class BlockSource {
 public:
  // `mappable`: the one regular input file when the records come straight from it.
  BlockSource(RecordSource& inputs, const InputFile* mappable, size_t recordLength,
              size_t blockRecords, unsigned threads)
      : inputs_(inputs),
        length_(recordLength),
        blockRecords_(blockRecords),
        populate_(threads <= 1) {
    file_ = mappable;
    if (file_ == nullptr) {
      buffer_ = AllocateBlock(blockRecords_, length_);
    } else {
      remaining_ = *file_->size / length_;
    }
  }

  size_t blockRecords() const { return blockRecords_; }

  // The next block's records and their number (0 at the end). Valid until the next call.
  std::pair<const uint8_t*, size_t> Next() {
    if (file_ == nullptr) return {buffer_.get(), inputs_.Read(buffer_.get(), blockRecords_)};
    window_.reset();
    const size_t count = static_cast<size_t>(std::min<uint64_t>(remaining_, blockRecords_));
    if (count == 0) return {nullptr, 0};
    CheckUnchanged(*file_, offset_ + count * length_, false);
    // Standard input may be a file read from a position past its start.
    // On several threads the sort's first reading of the keys maps the pages, in parallel.
    window_.emplace(file_->fd, file_->start + offset_, count * length_, file_->name, populate_);
    offset_ += count * length_;
    remaining_ -= count;
    return {window_->data(), count};
  }

  bool AtEnd() { return file_ == nullptr ? inputs_.AtEnd() : remaining_ == 0; }

  // For a mapped input, once every block was taken: throws FileError unless the file still
  // has the size it had when opened (it may have grown or shrunk while it was sorted). A
  // read input is checked as it reaches its end.
  void CheckMappedUnchanged() const {
    if (file_ != nullptr) CheckUnchanged(*file_, *file_->size, true);
  }

  void Release() {
    window_.reset();
    buffer_.reset();
  }

 private:
  RecordSource& inputs_;
  size_t length_;
  size_t blockRecords_;
  bool populate_;  // a window's pages are mapped when it is made
  const InputFile* file_ = nullptr;
  WorkBuffer buffer_;
  std::optional<MappedWindow> window_;
  uint64_t offset_ = 0;  // from where reading began
  uint64_t remaining_ = 0;
};

}  // namespace

void SortFiles(const SortSettings& settings) {
  if (settings.recordFormat != RecordFormat::Fixed) {
    SortVariableFiles(settings);
    return;
  }
  const size_t length = settings.recordLength;
  const BlockSorter sorter(settings);
  std::optional<InputSet> files;
  RecordSource& inputs =
      settings.source ? *settings.source : files.emplace(settings.inputs, length);
  std::optional<OutputFile> file;
  ByteSink& output = settings.sink ? *settings.sink : file.emplace(settings.output, settings.sync);
  Progress progress(settings.showProgress);
  const MemoryPlan plan = PlanMemory(DataBudget(settings.memoryLimit), length,
                                     sorter.WorkPerRecord(), settings.threads);

  size_t blockRecords = plan.blockRecords;
  if (const auto known = files ? files->KnownTotalBytes() : std::nullopt) {
    blockRecords = static_cast<size_t>(std::min<uint64_t>(blockRecords, *known / length));
  } else if (const auto most = settings.source ? settings.source->MostRecords() : std::nullopt) {
    blockRecords = static_cast<size_t>(std::min<uint64_t>(blockRecords, *most));
  }
  const InputFile* mappable = files ? files->OnlyRegularFile() : nullptr;
  if (mappable != nullptr && output.WritesInto(mappable->fd)) mappable = nullptr;
  BlockSource source(inputs, mappable, length, blockRecords, settings.threads);
  WorkBuffer order = AllocateBuffer(std::max<size_t>(source.blockRecords(), 1) * sizeof(int32_t),
                                    "the sorted order");

  std::optional<RunStore> runs;
  uint64_t recordsRead = 0;
  for (;;) {
    const auto [records, count] = source.Next();
    recordsRead += count;
    if (count == 0) break;
    const bool whole = !runs && source.AtEnd();  // everything fits: straight to the output
    const std::vector<Piece> pieces =
        sorter.Cut(records, reinterpret_cast<int32_t*>(order.get()), count);
    sorter.SortPieces(pieces);
    if (whole) {
      sorter.Merge(pieces, plan.writeBuffer, output, true);
      source.CheckMappedUnchanged();
      if (file) file->Commit();
      return;
    }
    // A file per thread that writes the runs, so that their writes do not wait for each other.
    if (!runs) runs.emplace(settings.TempFolder(0), length, settings.threads);
    sorter.Merge(pieces, plan.writeBuffer, *runs, false);
    runs->EndRun();
    if (progress.Due()) {
      progress.Show("read " + std::to_string(recordsRead) + " records, " +
                    std::to_string(runs->runs().size()) + " runs written");
    }
  }
  source.CheckMappedUnchanged();
  source.Release();
  order.reset();
  if (runs) MergeAllRuns(*runs, sorter.order, settings, plan, output, progress);
  runs.reset();  // its space goes back before the output is renamed into place
  if (file) file->Commit();
}

}  // namespace fixrec::filesort
