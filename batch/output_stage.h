// The stages after the sort and its SUM (sum_combiner.h): OUTREC, and the outputs (the
// main one, the dropped duplicates, every OUTFIL with its selection and BUILD). Takes the
// records in order, as the file sort's sink or straight from a copy.
#ifndef FIXREC_BATCH_OUTPUT_STAGE_H
#define FIXREC_BATCH_OUTPUT_STAGE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/job_plan.h"
#include "batch/parallel_output.h"
#include "batch/report/report_writer.h"
#include "batch/report/trailer_update.h"
#include "filesort/byte_sink.h"
#include "filesort/output_file.h"

namespace fixrec::batch {

class OutputStage : public filesort::ByteSink {
 public:
  // Creates every output's temporary file (throws FileError when one cannot be made).
  explicit OutputStage(const JobPlan& plan);
  ~OutputStage() override;
  OutputStage(const OutputStage&) = delete;
  OutputStage& operator=(const OutputStage&) = delete;

  // Takes one record of the sort's length. Throws FileError.
  void Take(const uint8_t* record);
  // Takes one VB record of `length` bytes, its descriptor word included (see
  // variable_job.h). Throws FileError.
  void TakeVariable(const uint8_t* record, size_t length);

  // Whole records, in order, from the file sort.
  void Append(const uint8_t* data, size_t bytes) override;
  // Ranges for the threads of the final merge when ParallelOutput fits the plan, else -1
  // (appended only, in order).
  int64_t Reserve(uint64_t bytes) override;
  void WriteAt(const uint8_t* data, size_t bytes, int64_t offset) override;

  // Writes the last group and the reports' last lines, completes every output and puts
  // them all in place. Returns the names of the OUTFIL outputs that received no record
  // (written empty, or with a report's headers and trailers only) under NULLOFL=RC4; when
  // one falls under NULLOFL=RC16 (its OUTFIL's own, else OPTION's) throws FileError naming
  // it instead, and puts nothing in place.
  std::vector<std::string> Finish();

  // True when an output is written in place into the file open as `fd` (see
  // filesort::ByteSink::WritesInto).
  bool WritesInto(int fd) const override;
  // Where the SUM's dropped records go (null without --duplicates).
  filesort::RecordWriter* duplicates() const {
    return duplicates_ != nullptr ? duplicates_->writer.get() : nullptr;
  }

 private:
  struct Output {
    std::unique_ptr<filesort::OutputFile> file;
    std::unique_ptr<filesort::RecordWriter> writer;
    uint64_t records = 0;  // written to an OUTFIL output
  };
  // What an OUTFIL has counted so far.
  struct OutfilCount {
    uint64_t kept = 0;  // records written (for ACCEPT and the split)
  };
  Output& Open(const std::string& path);
  // `length`: the record's length (fixed records: the sort length); `last`: the last record
  // of the stream (known only when an IFTRAIL holds records back).
  void Emit(const uint8_t* record, size_t length, bool last);
  // Whether a selection keeps a record of `length` (fixed records: the output length).
  bool Keeps(const Selection& selection, const uint8_t* record, size_t length) const;
  // Writes the record as the i-th OUTFIL's IFTRAIL header or updated trailer and returns
  // true, or returns false when it is neither.
  bool WriteHeaderOrTrailer(size_t i, const uint8_t* record, bool last);
  // True when the i-th OUTFIL's STARTREC, ENDREC and SAMPLE keep the current record.
  bool InRange(size_t i) const;
  // True when the i-th OUTFIL's ACCEPT still takes a record.
  bool Accepts(size_t i) const;
  // Writes a record after OUTREC to the i-th OUTFIL's files (all of them, or the one its
  // split deals the record to), through its BUILD.
  void WriteOutfil(size_t i, const uint8_t* record, size_t length);
  void ThrowBadField(const char* what) const;

  const JobPlan& plan_;
  std::vector<Output> outputs_;
  Output* main_ = nullptr;
  Output* duplicates_ = nullptr;
  std::vector<std::vector<Output*>> outfilOutputs_;        // per OUTFIL, one per name
  std::vector<OutfilCount> outfilCounts_;                  // per OUTFIL
  std::vector<std::unique_ptr<ReportWriter>> reports_;     // per OUTFIL; null without a report
  std::vector<std::unique_ptr<TrailerCounter>> trailers_;  // per OUTFIL; null without IFTRAIL
  // With an IFTRAIL, each record waits here until the next shows it is not the last.
  std::vector<uint8_t> held_;
  bool holding_ = false;
  std::vector<uint8_t> trailer_;      // the updated trailer record
  std::vector<uint8_t> reformatted_;  // after OUTREC
  std::vector<uint8_t> built_;        // after an OUTFIL's BUILD
  uint64_t taken_ = 0;
  std::unique_ptr<ParallelOutput> parallel_;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_OUTPUT_STAGE_H
