// The output of a sort or merge: written whole or not at all (program_support/whole_file.h says
// what that promises, and when the file is written in place instead). Standard output ("-" or an
// empty path) and paths that name devices or pipes are written directly.
#ifndef FIXREC_FILESORT_OUTPUT_FILE_H
#define FIXREC_FILESORT_OUTPUT_FILE_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "filesort/byte_sink.h"
#include "filesort/file_io.h"
#include "program_support/whole_file.h"

namespace fixrec::filesort {

// What an output path writes to, for telling whether two outputs are one file whatever
// their spelling ("o//a" and "o/a", a link, a hard link, /dev/stdout and "-"): the device
// and inode of the file after its links are followed, or, for a file that does not exist
// yet, of its folder and the name in it. Standard output ("-" or empty) is what descriptor
// 1 is open to.
struct OutputPlace {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;     // in the folder, for a file that does not exist yet; else empty
  bool shared = false;  // the null device: any number of outputs may be dropped there
  bool operator==(const OutputPlace& other) const {
    return device == other.device && inode == other.inode && name == other.name;
  }
};

// The place of an output path, or nullopt when it cannot be told (its folder is missing or
// may not be searched: opening the output fails with the reason then).
std::optional<OutputPlace> PlaceOfOutput(const std::string& path);

class OutputFile : public ByteSink {
 public:
  // Makes the new file (or opens the direct target). Throws FileError, e.g. when the folder
  // does not exist or the path may not be written. With sync, Commit writes the file to
  // the disk before it takes its name.
  explicit OutputFile(const std::string& path, bool sync = true);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Append(const uint8_t* data, size_t bytes) override;
  int64_t Reserve(uint64_t bytes) override;
  void WriteAt(const uint8_t* data, size_t bytes, int64_t offset) override;
  // Completes the output: see WholeFile::Commit. Throws FileError.
  void Commit();
  // Commit in two steps (WholeFile::Complete, then Publish), for several outputs that are
  // put in place together. Throw FileError.
  void Complete();
  void Publish();

  bool WritesInto(int fd) const override { return file_.InPlaceOver(fd); }
  const std::string& path() const { return path_; }

 private:
  void Write(const uint8_t* data, size_t bytes, int64_t offset);
  [[noreturn]] void Fail(const WholeFile::Failure& failure) const;

  std::string path_;  // as the user gave it (for messages)
  bool direct_ = false;
  bool sync_;
  WholeFile file_;
  FileDescriptor device_;  // a device or pipe written directly
  int fd_ = -1;            // where the bytes go
  uint64_t size_ = 0;      // bytes written to the file
};

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_OUTPUT_FILE_H
