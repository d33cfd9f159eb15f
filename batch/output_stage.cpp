/*
 * Passes each record, in the order it arrives, through OUTREC to the main output and then to the
 * OUTFILs that want it. Records come in through Append and Take, or TakeVariable, and all meet in
 * Emit, which hands them on to WriteHeaderOrTrailer or WriteOutfil. The counter taken_ is raised
 * before each Emit, since ranges, the header test and error messages all read it as the current
 * record's number. A plan simple enough for ParallelOutput can go around this path through Reserve
 * and WriteAt. Paths get their files only in Finish, so an exception before that publishes
 * nothing.
 */
#include "batch/output_stage.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "filesort/file_error.h"
#include "program_support/removal_on_signals.h"

namespace fixrec::batch {
namespace {

constexpr size_t WriteBufferBytes = size_t{1} << 20;

// Two outputs into one file would leave only one of them, however the paths are spelled:
// throws JobConflict before any output is made. Outputs whose place cannot be told fail
// when they are opened.
void CheckOutputsApart(const JobPlan& plan) {
  std::vector<std::pair<std::string, filesort::OutputPlace>> places;
  auto claim = [&](const std::string& path) {
    const std::optional<filesort::OutputPlace> place = filesort::PlaceOfOutput(path);
    // A place that is unknown or shared is not remembered either, so it cannot clash with a later
    // path.
    if (!place || place->shared) return;
    for (const auto& [earlier, earlierPlace] : places) {
      if (earlierPlace == *place) {
        throw JobConflict("two outputs go to one file: '" + filesort::DisplayName(earlier) +
                          "' and '" + filesort::DisplayName(path) + "'; give each its own file");
      }
    }
    places.emplace_back(path, *place);
  };
  if (plan.output) claim(*plan.output);
  if (plan.duplicates) claim(*plan.duplicates);
  for (const PlannedOutfil& outfil : plan.outfils) {
    for (const std::string& path : outfil.paths) claim(path);
  }
}

}  // namespace

OutputStage::OutputStage(const JobPlan& plan) : plan_(plan), reformatted_(plan.outputLength) {
  CheckOutputsApart(plan);
  // Every output is made before a record is read; their places stay fixed from here on.
  size_t count = (plan.output ? 1 : 0) + (plan.duplicates ? 1 : 0);
  for (const PlannedOutfil& outfil : plan.outfils) count += outfil.paths.size();
  // Open returns references into this vector, and main_, duplicates_ and outfilOutputs_ keep them
  // as pointers. The count must therefore cover every Open below, or growth would move the
  // elements and leave the pointers dangling. A main output, a duplicates file and OUTFILs with 2
  // and 1 paths make 5.
  outputs_.reserve(count);
  if (plan.output) main_ = &Open(*plan.output);
  if (plan.duplicates) duplicates_ = &Open(*plan.duplicates);
  size_t longest = 0;
  for (const PlannedOutfil& outfil : plan.outfils) {
    std::vector<Output*> outputs;
    for (const std::string& path : outfil.paths) outputs.push_back(&Open(path));
    outfilOutputs_.push_back(std::move(outputs));
    // All OUTFILs share one build buffer, each using it up before the next starts, so it needs
    // only the longest BUILD: lengths of 80 and 133 give 133 bytes.
    if (outfil.build) longest = std::max(longest, outfil.build->outputLength());
    if (outfil.variableBuild) longest = std::max(longest, outfil.variableBuild->outputLength());
  }
  built_.resize(longest);
  outfilCounts_.resize(plan.outfils.size());
  for (const PlannedOutfil& outfil : plan.outfils) {
    trailers_.push_back(outfil.trailerUpdate != nullptr
                            ? std::make_unique<TrailerCounter>(*outfil.trailerUpdate)
                            : nullptr);
    // A non-empty held_ is also the switch that makes Take hold records back, so one OUTFIL with
    // IFTRAIL delays the stream for all outputs.
    if (outfil.trailerUpdate != nullptr) held_.resize(plan.sortLength);
  }
  for (size_t i = 0; i < plan.outfils.size(); ++i) {
    if (plan.outfils[i].report == nullptr) {
      reports_.push_back(nullptr);
      continue;
    }
    // A report's lines go to every output of its OUTFIL.
    std::vector<filesort::RecordWriter*> writers;
    for (Output* output : outfilOutputs_[i]) writers.push_back(output->writer.get());
    reports_.push_back(std::make_unique<ReportWriter>(*plan.outfils[i].report, std::move(writers)));
  }
  if (main_ != nullptr && ParallelOutput::Fits(plan)) {
    parallel_ = std::make_unique<ParallelOutput>(plan, *main_->file);
  }
}

OutputStage::~OutputStage() = default;

// The writer keeps hold of the file object, which lives behind its own pointer, so moving the
// Output into the vector does not disturb it.
OutputStage::Output& OutputStage::Open(const std::string& path) {
  Output output;
  output.file = std::make_unique<filesort::OutputFile>(path);
  output.writer = std::make_unique<filesort::RecordWriter>(*output.file, WriteBufferBytes);
  outputs_.push_back(std::move(output));
  return outputs_.back();
}

bool OutputStage::WritesInto(int fd) const {
  for (const Output& output : outputs_) {
    if (output.file->WritesInto(fd)) return true;
  }
  return false;
}

// Does not return, and the catch blocks that call it rely on that. The number is taken_, so a
// fault in the seventh record after a sort reads "record 7 after the sort: ...".
void OutputStage::ThrowBadField(const char* what) const {
  throw filesort::FileError("record " + std::to_string(taken_) + " after the " +
                            (plan_.ordering == Ordering::Merge  ? "merge"
                             : plan_.ordering == Ordering::Copy ? "copy"
                                                                : "sort") +
                            ": " + what);
}

// With an IFTRAIL the stream runs one record behind. For A, B, C: A is only copied, B's arrival
// emits A as record 1, C's arrival emits B as record 2, and Finish emits C as record 3, marked
// last. The counter thus numbers the record being emitted, not the one just received.
void OutputStage::Take(const uint8_t* record) {
  if (held_.empty()) {
    ++taken_;
    return Emit(record, plan_.sortLength, false);
  }
  if (holding_) {
    ++taken_;
    Emit(held_.data(), plan_.sortLength, false);
  }
  // The copy must follow the Emit above, which still reads the previous record from this buffer.
  std::memcpy(held_.data(), record, held_.size());
  holding_ = true;
}

void OutputStage::TakeVariable(const uint8_t* record, size_t length) {
  ++taken_;
  Emit(record, length, false);
}

// For variable records the omit flag is applied here: an INCLUDE (omit false) keeps a record that
// matches, an OMIT keeps one that does not.
bool OutputStage::Keeps(const Selection& selection, const uint8_t* record, size_t length) const {
  if (!plan_.variableRecords) return selection.Keeps(record);
  return selection.condition.Matches(record, length) != selection.omit;
}

bool OutputStage::WriteHeaderOrTrailer(size_t i, const uint8_t* record, bool last) {
  const TrailerLayout& layout = *plan_.outfils[i].trailerUpdate;
  // The header test wins, so when the layout has a header, a stream of a single record is written
  // as the header and never tested as a trailer.
  const bool header = layout.header() && taken_ == 1;
  bool trailer = false;
  try {
    trailer = !header && last && layout.IsTrailer(record);
    if (!header && !trailer) return false;
    if (trailer) {
      // The update works on a copy because the OUTFILs after this one still read the original
      // record.
      trailer_.assign(record, record + plan_.outputLength);
      trailers_[i]->Update(trailer_.data());
      record = trailer_.data();
    }
  } catch (const BadFieldError& error) {
    ThrowBadField((std::string("OUTFIL IFTRAIL: ") + error.what()).c_str());
  }
  // Every output of the OUTFIL gets the line, even with a split. It counts as a record for
  // NULLOFL, but not towards `kept`, so ACCEPT and the split ignore it.
  for (Output* output : outfilOutputs_[i]) {
    output->writer->Put(record, plan_.outputLength);
    ++output->records;
  }
  return true;
}

void OutputStage::Emit(const uint8_t* record, size_t length, bool last) {
  // Without an OUTREC nothing is copied: the outputs are written straight from the caller's
  // record.
  const uint8_t* out = record;
  size_t outLength = plan_.variableRecords ? length : plan_.outputLength;
  if (plan_.outrec || plan_.variableOutrec) {
    try {
      if (plan_.variableOutrec) {
        outLength = plan_.variableOutrec->Apply(record, length, reformatted_.data());
      } else {
        plan_.outrec->Apply(record, reformatted_.data());
      }
    } catch (const BadFieldError& error) {
      ThrowBadField((std::string("OUTREC: ") + error.what()).c_str());
    }
    out = reformatted_.data();
  }
  if (main_ != nullptr) main_->writer->Put(out, outLength);
  // Set once an OUTFIL without SAVE has taken the record; the SAVE ones get it only if none did. A
  // record refused by a range or a full ACCEPT counts as not taken: with ACCEPT 2 on the only
  // other OUTFIL, the third record goes to SAVE.
  bool taken = false;
  for (size_t i = 0; i < plan_.outfils.size(); ++i) {
    const PlannedOutfil& outfil = plan_.outfils[i];
    // A header or trailer is recognised before range, selection and ACCEPT are looked at, so none
    // of them can drop it.
    if (outfil.trailerUpdate != nullptr && WriteHeaderOrTrailer(i, out, last)) {
      taken = true;
      continue;
    }
    if (outfil.save || !InRange(i)) continue;
    if (outfil.selection) {
      try {
        if (!Keeps(*outfil.selection, out, outLength)) continue;
      } catch (const BadFieldError& error) {
        ThrowBadField(error.what());
      }
    }
    if (!Accepts(i)) continue;
    taken = true;
    WriteOutfil(i, out, outLength);
  }
  if (taken) return;
  for (size_t i = 0; i < plan_.outfils.size(); ++i) {
    if (plan_.outfils[i].save && InRange(i) && Accepts(i)) WriteOutfil(i, out, outLength);
  }
}

// Positions count the whole stream, not the records a selection kept. With start 3, end 10 and a
// sample of 2 in every 4, records 3, 4, 7 and 8 pass. Testing the start first keeps the unsigned
// subtraction below from wrapping.
bool OutputStage::InRange(size_t i) const {
  const OutfilRange& range = plan_.outfils[i].range;
  if (taken_ < range.startRecord || (range.endRecord && taken_ > *range.endRecord)) {
    return false;
  }
  // SAMPLE counts from STARTREC's record: the first `take` of every `every` (at least one,
  // so without SAMPLE every record, and no division for it).
  return range.sampleEvery == 1 ||
         (taken_ - range.startRecord) % range.sampleEvery < range.sampleTake;
}

bool OutputStage::Accepts(size_t i) const {
  const std::optional<uint64_t>& accept = plan_.outfils[i].range.accept;
  return !accept || outfilCounts_[i].kept < *accept;
}

void OutputStage::WriteOutfil(size_t i, const uint8_t* record, size_t recordLength) {
  const PlannedOutfil& outfil = plan_.outfils[i];
  const uint8_t* written = record;
  size_t length = recordLength;
  if (outfil.variableBuild) {
    try {
      length = outfil.variableBuild->Apply(record, recordLength, built_.data());
    } catch (const BadFieldError& error) {
      ThrowBadField((std::string("OUTFIL: ") + error.what()).c_str());
    }
    written = built_.data();
  } else if (outfil.build) {
    try {
      outfil.build->Apply(record, built_.data());
    } catch (const BadFieldError& error) {
      ThrowBadField((std::string("OUTFIL: ") + error.what()).c_str());
    }
    written = built_.data();
    length = outfil.build->outputLength();
  }
  const std::vector<Output*>& outputs = outfilOutputs_[i];
  // From here `kept` is this record's number within the OUTFIL, counted from 0, which the split
  // below divides up.
  const uint64_t kept = outfilCounts_[i].kept++;
  if (trailers_[i] != nullptr) {
    try {
      // Trailer totals are taken from the record as it was before this OUTFIL's BUILD.
      trailers_[i]->Count(record);
    } catch (const BadFieldError& error) {
      ThrowBadField((std::string("OUTFIL IFTRAIL: ") + error.what()).c_str());
    }
  }
  if (reports_[i] != nullptr) {
    try {
      reports_[i]->Data(record, written);
    } catch (const BadFieldError& error) {
      ThrowBadField((std::string("OUTFIL report: ") + error.what()).c_str());
    }
    // The report has already written its lines to every output, so only the counts are left to
    // raise, and the split is not used.
    for (Output* output : outputs) ++output->records;
    return;
  }
  const OutfilSplit& split = outfil.split;
  if (split.kind == OutfilSplit::Kind::None) {
    for (Output* output : outputs) {
      output->writer->Put(written, length);
      ++output->records;
    }
    return;
  }
  // Rotate: `count` records to each output in turn; FirstThenLast: `count` to each, then
  // every record to the last.
  const uint64_t turn = kept / split.count;
  // With a count of 2 and three outputs, records 0 to 7 go to outputs 0 0 1 1 2 2 0 0 under
  // Rotate, and to 0 0 1 1 2 2 2 2 under FirstThenLast.
  const size_t which = split.kind == OutfilSplit::Kind::Rotate
                           ? static_cast<size_t>(turn % outputs.size())
                           : static_cast<size_t>(std::min<uint64_t>(turn, outputs.size() - 1));
  outputs[which]->writer->Put(written, length);
  ++outputs[which]->records;
}

// Steps by sortedLength while Emit is told sortLength: with 84 and 80, records start at 0, 84 and
// 168, and the last 4 bytes of each are passed over.
void OutputStage::Append(const uint8_t* data, size_t bytes) {
  const size_t length = plan_.sortedLength;
  // The sort hands over whole records only (the mapped bytes of AQ keys after each, which
  // no output takes).
  for (size_t offset = 0; offset + length <= bytes; offset += length) Take(data + offset);
}

// Ranges are refused once a record has been taken in order: such records go through the main
// writer's buffer, while ranges are written to the file directly. Records written by range do not
// raise taken_, so later calls still succeed.
int64_t OutputStage::Reserve(uint64_t bytes) {
  return parallel_ != nullptr && taken_ == 0 ? parallel_->Reserve(bytes) : -1;
}

void OutputStage::WriteAt(const uint8_t* data, size_t bytes, int64_t offset) {
  if (parallel_ == nullptr) {
    throw filesort::FileError("internal error: the job's outputs take records in order only");
  }
  parallel_->WriteAt(data, bytes, offset);
}

std::vector<std::string> OutputStage::Finish() {
  // The one place where a record is emitted as the last, which lets it be recognised as a trailer.
  // It must come before the empty check, as it may be an output's only record.
  if (holding_) {
    holding_ = false;
    ++taken_;
    Emit(held_.data(), plan_.sortLength, true);
  }
  std::vector<std::string> empty;
  for (size_t i = 0; i < plan_.outfils.size(); ++i) {
    const PlannedOutfil& outfil = plan_.outfils[i];
    // The OUTFIL's own setting comes before the job's.
    const EmptyOutfil policy = outfil.emptyOutfil.value_or(plan_.emptyOutfil);
    for (size_t k = 0; k < outfilOutputs_[i].size(); ++k) {
      if (outfilOutputs_[i][k]->records != 0) continue;
      if (policy == EmptyOutfil::Error) {
        throw filesort::FileError("the output " + outfil.names[k] + " ('" +
                                  filesort::DisplayName(outfil.paths[k]) +
                                  "') received no record, and NULLOFL=RC16 makes that an error");
      }
      if (policy == EmptyOutfil::Warning) empty.push_back(outfil.names[k]);
    }
  }
  // Closing lines go into the same writers, so the reports must finish before the flush.
  for (size_t i = 0; i < reports_.size(); ++i) {
    if (reports_[i] == nullptr) continue;
    try {
      reports_[i]->Finish();
    } catch (const BadFieldError& error) {
      ThrowBadField((std::string("OUTFIL report: ") + error.what()).c_str());
    }
  }
  // Buffered bytes must reach the files before Complete closes the books on them.
  for (Output& output : outputs_) output.writer->Flush();
  // Every output is complete (on the disk, under a hidden name) before any takes its
  // name, so that a failure leaves every path as it was.
  for (Output& output : outputs_) output.file->Complete();
  // A signal while they take their names waits until all have them (or one rename failed).
  const EndingSignalsHeldBack held;
  for (Output& output : outputs_) output.file->Publish();
  return empty;
}

}  // namespace fixrec::batch
