#include "tool/usage.h"

#include "common/option_table.h"
#include "filesort/key_text.h"
#include "tool/command_line.h"

namespace fixrec::tool {
namespace {

// Where the options' help texts start, counted from the line's first column.
constexpr size_t OptionIndent = 4;
constexpr size_t OptionHelpColumn = 26;

const char UsageHead[] = R"(NAME
    fixrec - sort, merge and check files of fixed-length records

SYNOPSIS
    fixrec sort  --record-length N [--key KEY ...] [--tie input|reverse|speed]
                 [--memory SIZE] [--temp-dir DIR] [--threads N] [-o OUTPUT] [INPUT ...]
    fixrec merge --record-length N [--key KEY ...] [--tie input|reverse] [--memory SIZE]
                 [--temp-dir DIR] [-o OUTPUT] INPUT INPUT ...
    fixrec check --record-length N [--key KEY ...] [INPUT]
    fixrec --help | --version

DESCRIPTION
    The files hold records of N bytes each, one after another, with nothing between
    them (text lines of one length count too, their line ends included). A file whose
    size is not a multiple of N is refused.

    sort    sorts the records of all INPUTs, read as one stream, into OUTPUT. Inputs
            larger than the memory limit are sorted in runs kept in a temporary file
            and merged, in several passes when there are many runs.
    merge   merges INPUTs that are each sorted already. A record out of order in an
            input is an error, named as check names it.
    check   exits with 0 when INPUT is in order and with 1 when not, naming the first
            record that is out of order (counted from 0) on standard error.

    INPUT "-" or no INPUT reads standard input. OUTPUT defaults to standard output. A
    named OUTPUT is written to a temporary file beside it and renamed into place when
    complete, so a failure never leaves a partial output; OUTPUT may be one of the
    INPUTs.

KEYS
    -k, --key POSITION,LENGTH,TYPE[,DIRECTION]
        POSITION  byte offset of the key in the record, from 0
        LENGTH    key length in bytes
        TYPE      one of:  LENGTH           the field holds
)";

const char KeysTail[] = R"(        DIRECTION asc (default) or desc
    The first key is the most significant; later keys decide between records whose
    earlier keys are equal; keys may overlap. Without --key the whole record is the
    key, compared as char. A packed, zoned or decimal field that holds no number of its
    type stops the program, naming the file, the record (from 1) and the key.

)";

// One line for each key type name, from the file sort's list of names.
std::string KeyTypeLines() {
  std::string lines;
  for (const filesort::KeyTypeName& type : filesort::KeyTypeNames) {
    std::string line = std::string(18, ' ') + type.name;
    line.resize(28, ' ');
    line += type.lengths;
    line.resize(45, ' ');
    lines += line + type.meaning + "\n";
  }
  return lines;
}

const char UsageTail[] = R"(
    A value follows its option as the next argument, after "=" (--memory=1G) or, for a
    short option, directly (-S1G). Each option may be given once, except --key.

    Progress is shown on standard error when it is a terminal and the work takes more
    than two seconds.

EXIT STATUS
    0  success (check: the input is in order)
    1  check: the input is not in order
    2  an error: bad usage, an unreadable or partial input, a key outside the record,
       a field its key's type cannot read, a full disk or an unwritable folder; the
       message names the file and the reason, and no output file is written

EXAMPLES
    Sort 100-byte records on their first ten bytes, stable:
        fixrec sort --record-length 100 --key 0,10,char -o sorted.dat data.dat
    Newest first by a signed 8-byte time at byte 16, then by a 4-byte id:
        fixrec sort --record-length 64 --key 16,8,int,desc --key 0,4,uint in.dat > out.dat
    Sort a large file with 1 GiB of memory and runs on a fast disk:
        fixrec sort --record-length 100 --key 0,10,char --memory 1G -T /scratch -o big.dat big.dat
    By a 5-byte packed decimal at byte 6, then a right-aligned amount in bytes 20-31:
        fixrec sort --record-length 80 --key 6,5,packed --key 20,12,decimal,desc in.dat
    Merge two sorted files, then check the result:
        fixrec merge --record-length 100 --key 0,10,char -o all.dat a.dat b.dat
        fixrec check --record-length 100 --key 0,10,char all.dat
)";

}  // namespace

std::string UsageText() {
  return std::string(UsageHead) + KeyTypeLines() + KeysTail + "OPTIONS\n" +
         OptionHelp(ToolOptions(), OptionIndent, OptionHelpColumn) + UsageTail;
}

std::string VersionText() { return std::string("fixrec ") + FIXREC_VERSION + "\n"; }

}  // namespace fixrec::tool
