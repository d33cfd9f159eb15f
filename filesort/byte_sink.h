// Destinations of records (the output file, the run store) and the writer in front of
// them.
#ifndef FIXREC_FILESORT_BYTE_SINK_H
#define FIXREC_FILESORT_BYTE_SINK_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "filesort/file_error.h"

namespace fixrec::filesort {

// Where merged records go. Throws FileError when a write fails.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Appends `bytes` bytes.
  virtual void Append(const uint8_t* data, size_t bytes) = 0;
  // Reserves `bytes` at the end for WriteAt and returns their offset, or -1 when the sink
  // can only be appended to (a pipe, a terminal).
  virtual int64_t Reserve(uint64_t bytes) = 0;
  // Writes at offset inside a reserved range; threads may write disjoint ranges at once.
  virtual void WriteAt(const uint8_t* data, size_t bytes, int64_t offset) = 0;
  // True when the bytes go into the file open as `fd` itself (an input that is also an
  // output written in place): that input must be read whole before anything is written,
  // and never through a mapping, whose pages the writes would change.
  virtual bool WritesInto(int fd) const {
    (void)fd;
    return false;
  }
};

// Throws FileError when `output` is written in place into the input open as `fd`: a `step`
// ("merge", "join") that writes while it still reads that input would overwrite records
// before they are read. `outputName` names the output in the message.
inline void RefuseWritingInto(const ByteSink& output, int fd, const std::string& outputName,
                              const std::string& step) {
  if (output.WritesInto(fd)) {
    throw FileError("cannot " + step + " into '" + outputName +
                    "' in place: it is also an input (" +
                    "its folder may not be written); write the output elsewhere");
  }
}

// Copies records into a buffer of its own and hands the buffer to the sink when it is
// full or on Flush: one large write costs the system far less than many small ones.
class RecordWriter {
 public:
  // offset < 0: append; else write from offset on (a range reserved by the caller).
  RecordWriter(ByteSink& sink, size_t bufferBytes, int64_t offset = -1)
      : sink_(sink), offset_(offset), capacity_(bufferBytes), buffer_(new uint8_t[bufferBytes]) {}
  void Put(const uint8_t* record, size_t length) {
    if (used_ + length > capacity_) {
      Flush();
      if (length > capacity_) {  // a record larger than the buffer goes on its own
        Send(record, length);
        return;
      }
    }
    std::memcpy(buffer_.get() + used_, record, length);
    used_ += length;
  }
  void Flush() {
    if (used_ > 0) Send(buffer_.get(), used_);
    used_ = 0;
  }
  // Flushes, then writes from `offset` on (< 0: appends), with the same buffer: one writer
  // can fill many ranges without a fresh buffer, whose pages the system must clear, each.
  void MoveTo(int64_t offset) {
    Flush();
    offset_ = offset;
  }

 private:
  void Send(const uint8_t* data, size_t bytes) {
    if (offset_ < 0) {
      sink_.Append(data, bytes);
    } else {
      sink_.WriteAt(data, bytes, offset_);
      offset_ += static_cast<int64_t>(bytes);
    }
  }

  ByteSink& sink_;
  int64_t offset_;
  size_t capacity_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t used_ = 0;
};

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_BYTE_SINK_H
