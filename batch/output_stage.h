// The stages after the sort and its SUM (sum_combiner.h): OUTREC, and the outputs (the
// main one, the dropped duplicates, every OUTFIL with its selection and BUILD). Takes the
// records in order, as the file sort's sink or straight from a copy.
#ifndef FIXREC_BATCH_OUTPUT_STAGE_H
#define FIXREC_BATCH_OUTPUT_STAGE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "batch/job_plan.h"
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

  // Whole records, in order, from the file sort.
  void Append(const uint8_t* data, size_t bytes) override;
  int64_t Reserve(uint64_t) override { return -1; }  // appended only, in order
  void WriteAt(const uint8_t* data, size_t bytes, int64_t offset) override;

  // Writes the last group, completes every output and puts them all in place.
  void Finish();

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
  };
  Output& Open(const std::string& path);
  void Emit(const uint8_t* record);
  // Writes a record after OUTREC to the i-th OUTFIL's files, through its BUILD.
  void WriteOutfil(size_t i, const uint8_t* record);
  void ThrowBadField(const char* what) const;

  const JobPlan& plan_;
  std::vector<Output> outputs_;
  Output* main_ = nullptr;
  Output* duplicates_ = nullptr;
  std::vector<std::vector<Output*>> outfilOutputs_;  // per OUTFIL, one per name
  std::vector<uint8_t> reformatted_;                 // after OUTREC
  std::vector<uint8_t> built_;                       // after an OUTFIL's BUILD
  uint64_t taken_ = 0;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_OUTPUT_STAGE_H
