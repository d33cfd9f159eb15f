// The inputs of a sort, check or merge: files of whole records, or standard input.
#ifndef FIXREC_FILESORT_INPUT_FILES_H
#define FIXREC_FILESORT_INPUT_FILES_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "filesort/file_io.h"
#include "filesort/record_source.h"

namespace fixrec::filesort {

// One opened input. "-" (or an empty path) is standard input.
struct InputFile {
  std::string name;              // for messages
  FileDescriptor file;           // invalid for standard input
  int fd = -1;                   // file or standard input
  std::optional<uint64_t> size;  // known for regular files
  uint64_t start = 0;            // where reading began (standard input may be a file read
                                 // from its current position)
  dev_t device = 0;              // what was opened, to know it again after CloseForNow
  ino_t inode = 0;
};

// For an input of known size, throws FileError "'NAME': input changed while it was read
// (S bytes when opened, T now)" unless the file still holds `bytes` bytes from where
// reading began and, atEnd (all of it was read), `bytes` is both its size when opened and
// its size now (it neither shrank nor grew).
void CheckUnchanged(const InputFile& input, uint64_t bytes, bool atEnd);

// Opens an input and, when its size is known, checks that it holds whole records.
// Throws FileError naming the path: cannot open, or "size N bytes is not a multiple of
// the record length L (R bytes left over)".
InputFile OpenInput(const std::string& path, size_t recordLength);

// How many more files this process may open (the soft RLIMIT_NOFILE less those open now),
// less a reserve for the output, temporary files and the folder synced at the end; at
// least 2.
size_t OpenFileRoom();

// Closes an input's file until Reopen, for more inputs than the process may hold open at
// once. Only regular files are closed: standard input and pipes stay open.
void CloseForNow(InputFile& input);

// Opens again, from `path`, an input closed by CloseForNow. Throws FileError "'NAME': input
// changed while it was read (...)" when the path now names another file or the file's size
// changed, or "cannot open".
void Reopen(InputFile& input, const std::string& path);

// The error for an input whose size is not a multiple of the record length.
[[noreturn]] void ThrowPartialRecord(const std::string& name, uint64_t size, size_t recordLength);

// The inputs of a sort read one after another as one stream of records. Every input is
// opened (and its size checked) when the set is made, so a bad input fails before any work.
class InputSet : public RecordSource {
 public:
  // No paths: standard input. Throws FileError. With closeUntilRead, or when there are
  // more paths than files may still be opened (OpenFileRoom), each input is closed once
  // checked and opened again when it is read (CloseForNow, Reopen).
  InputSet(const std::vector<std::string>& paths, size_t recordLength, bool closeUntilRead = false);

  // Reads up to `records` whole records into dest; returns how many (0 at the end).
  size_t Read(uint8_t* dest, size_t records) override;
  // True when no record remains; may read one record ahead to find out.
  bool AtEnd() override;
  // The input when there is exactly one and it is a regular file (which can be mapped
  // instead of read), else null.
  const InputFile* OnlyRegularFile() const {
    return inputs_.size() == 1 && inputs_[0].size ? &inputs_[0] : nullptr;
  }
  // The total size of the inputs when every one is a regular file.
  std::optional<uint64_t> KnownTotalBytes() const;

 private:
  size_t ReadBytes(uint8_t* dest, size_t bytes);

  size_t recordLength_;
  std::vector<std::string> paths_;
  std::vector<InputFile> inputs_;
  size_t current_ = 0;              // the input being read
  uint64_t currentBytes_ = 0;       // bytes read from it so far
  std::vector<uint8_t> lookahead_;  // one record read by AtEnd, handed out first
  bool haveLookahead_ = false;
};

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_INPUT_FILES_H
