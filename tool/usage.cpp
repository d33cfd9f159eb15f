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
    fixrec - sort, merge, copy and check files of fixed-length records

SYNOPSIS
    fixrec sort  --record-length N [--key KEY ...] [--tie input|reverse|speed]
                 [--memory SIZE] [--temp-dir DIR] [--threads N] [-o OUTPUT] [INPUT ...]
    fixrec merge --record-length N [--key KEY ...] [--tie input|reverse] [--memory SIZE]
                 [--temp-dir DIR] [-o OUTPUT] INPUT INPUT ...
    fixrec check --record-length N [--key KEY ...] [INPUT]
    fixrec copy  --record-length N [--control FILE | -c TEXT ...] [-o OUTPUT] [INPUT ...]
    fixrec sort|merge ... [--control FILE | -c TEXT ...] [--unique] [--duplicates PATH]
                 [--skip N] [--stop-after N] [--output NAME=PATH ...]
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
            record that is out of order (counted from 1) on standard error.
    copy    copies the records of all INPUTs through the control statements' stages
            (select, skip, stop, reformat, OUTFIL) without sorting them.

    INPUT "-" or no INPUT reads standard input. OUTPUT defaults to standard output. A
    named OUTPUT is written whole or not at all: into a new file beside it that has
    no name until it is complete, is written to the disk, takes the old file's
    permissions and owner, and then replaces it; a failure, a signal or a crash leaves
    the old OUTPUT (or none), never a part of the new one, and OUTPUT may be one of the
    INPUTs. A symbolic link is followed, unless it lies in a sticky folder that everyone
    may write (/tmp) and belongs to neither you nor the folder's owner: as the system
    does, fixrec refuses such a link. Where no file can be made beside OUTPUT (a
    folder you may not write) or OUTPUT has other hard links, it is written in place
    once every input has been read: its owner, permissions and links stay, but a
    failure while writing leaves it incomplete (the message says so).

KEYS
    --key positions count from 0, control statements' from 1: the ten bytes that
    start the record are --key 0,10,char and SORT FIELDS=(1,10,CH,A).

    -k, --key POSITION,LENGTH,TYPE[,DIRECTION]
        POSITION  byte offset of the key in the record, from 0
        LENGTH    key length in bytes
        TYPE      one of:  LENGTH           the field holds
)";

const char KeysTail[] =
    R"(        DIRECTION asc or a (default), desc or d; TYPE and DIRECTION in any case
    The first key is the most significant; later keys decide between records whose
    earlier keys are equal; keys may overlap. Without --key the whole record is the
    key, compared as char. A packed, zoned or decimal field that holds no number of its
    type stops the program, naming the file, the record (from 1) and the key.

CONTROL STATEMENTS
    sort, merge and copy run the statements of a batch job's sort step, given with
    --control FILE and -c TEXT (in order; "-" reads standard input). One pipeline:
    read, SKIPREC, INCLUDE/OMIT, STOPAFT, INREC, sort/merge/copy, SUM, OUTREC, then
    -o (every record) and each OUTFIL; without -o, standard output gets the records
    only when no OUTFIL is given. Positions count from 1. INCLUDE/OMIT and INREC
    see the input record; keys, SUM and OUTREC the record after INREC; OUTFIL the
    record after OUTREC. Names, formats and operators in any case; blanks between
    tokens; a trailing comma continues a statement on the next line; a line starting
    with * is a comment; each statement once, except OPTION and OUTFIL.

    SORT FIELDS=(p,l,f,o,...) or (p,l,o,...),FORMAT=f, MERGE FIELDS=(...)
        SORT FIELDS=(1,10,CH,A,21,4,BI,D)
    SORT FIELDS=COPY                     copy instead of sorting
    OPTION EQUALS|NOEQUALS,SKIPREC=n,STOPAFT=n
        OPTION SKIPREC=1,STOPAFT=1000    (fixrec is always stable)
    INCLUDE COND=(...) or OMIT COND=(...), optional FORMAT=f
        INCLUDE COND=(5,3,ZD,GT,100,AND,(1,1,CH,EQ,C'A',OR,1,1,CH,EQ,X'42'))
    SUM FIELDS=NONE or SUM FIELDS=(p,l,f,...) of binary, float, packed or zoned
        SUM FIELDS=(21,4,PD,31,4,BI)
    INREC or OUTREC FIELDS=(...) or BUILD=(...): p,l  C'text'  nC'text'  X  nX
        X'hex'  Z  nZ                    OUTREC BUILD=(1,10,C': ',2X,X'0A')
    OUTFIL FNAMES=name|(names), INCLUDE=(...)|OMIT=(...), BUILD=(...)|OUTREC=(...), SAVE
        OUTFIL FNAMES=EAST,INCLUDE=(1,1,CH,EQ,C'E'),BUILD=(1,40)

    Formats: CH AC (characters), BI (big-endian unsigned), FI (big-endian signed),
    PD (packed), ZD (zoned), CSF FS (signed decimal text) and every key type of KEYS
    by its name, each of the lengths its key type takes, in keys, conditions and
    sums. Orders A, D.
    Operators EQ NE GT GE LT LE, AND binding tighter than OR. C'...' (a quote doubled
    inside) and X'...' compare as bytes, padded with blanks or zero bytes; whole
    decimal numbers compare by value with numeric fields; two numeric fields by value,
    two character fields as bytes. Values compare exactly, in the order of the keys:
    a NaN above every number and equal to another NaN. A condition reads every field
    it names in every record, so a bad field stops the job whichever operand decides. SUM keeps the first record of each run of equal
    keys, adds the others' fields into it and drops them, wherever equal keys meet:
    in each sorted piece, in every merge pass and in the last merge. A sum that would
    overflow its field leaves that record apart (and apart in every later merge),
    counted once on standard error (exit status 1); which integer records stay apart
    can then depend on --memory and --threads. Float sums are made only where the
    last records meet, a group's values added in input order in a double and rounded
    to the field: an infinity or NaN carries into the total, and only a finite total
    that becomes infinite overflows, whatever --memory and --threads. --tie input (default) or reverse sets the order
    of equal keys, so reverse keeps the last record of each key; --tie speed is
    refused. merge merges its inputs, each checked to be in order; with STOPAFT or
    --tie reverse it reads them as one stream and sorts that stably (reverse: equal
    keys in the exact reverse of that stream). All outputs are put in place
    together once every one is complete: each is on the disk under a hidden name,
    then all take their names; a signal that arrives meanwhile is acted on once the
    last has its name, so it leaves every output old or every one new, and no
    temporary file. Only SIGKILL or a crash while they take their names can leave
    some new and others old (and hidden files of the others beside them).
    The statements are held in memory beside the records: a control text that would
    take more than half of --memory while it is read (about 64 bytes per byte of
    text) is refused before it is read.
    Two outputs that are one file (by any spelling, link or hard link, standard
    output included; the null device aside) are refused before any work.
    Each OUTFIL name needs --output NAME=PATH; an OUTFIL without a condition takes
    every record, SAVE those no other took. --unique is SUM FIELDS=NONE, --skip is
    SKIPREC, --stop-after is STOPAFT; giving both forms, or --key with SORT FIELDS, is
    an error. Bad statements stop fixrec before any output, naming the line and column.
    Not accepted yet: column positions (c:), EDIT, OVERLAY, IFTHEN, FINDREP, JOINKEYS,
    OUTFIL reports and splits, SS, ALTSEQ.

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

const char UsageTail[] = R"text(
    A value follows its option as the next argument, after "=" (--memory=1G) or, for a
    short option, directly (-S1G). Each option may be given once, except --key, -T and
    those of the control statements and outputs.

    From other sort programs: -s, -u, -r, -m, -C and --check, --parallel,
    --buffer-size and --temporary-directory mean what they mean there. -c is not a
    check here but control statements; -z has no meaning for records without ends, and
    a SIZE without a suffix counts bytes, not kilobytes.

    Progress is shown on standard error when it is a terminal and the work takes more
    than two seconds.

EXIT STATUS
    0  success (check: the input is in order)
    1  check: the input is not in order; sort, merge: a SUM overflowed (every output is
       still written in full)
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
    Keep the first record of each key, the dropped ones in a file of their own:
        fixrec sort --record-length 40 --key 0,8,char --unique --duplicates dups.dat -o one.dat in.dat
    Select, total and cut in one pass, split by region:
        fixrec sort --record-length 100 -c "INCLUDE COND=(11,1,CH,EQ,C'Y')" \
            -c "SORT FIELDS=(1,10,CH,A)" -c "SUM FIELDS=(12,5,PD)" -c "OUTREC BUILD=(1,60)" \
            -c "OUTFIL FNAMES=EAST,INCLUDE=(1,1,CH,EQ,C'E')" -c "OUTFIL FNAMES=REST,SAVE" \
            --output EAST=east.dat --output REST=rest.dat -o all.dat in.dat
    By a 5-byte packed decimal at byte 6, then a right-aligned amount in bytes 20-31:
        fixrec sort --record-length 80 --key 6,5,packed --key 20,12,decimal,desc in.dat
    Merge two sorted files, then check the result:
        fixrec merge --record-length 100 --key 0,10,char -o all.dat a.dat b.dat
        fixrec check --record-length 100 --key 0,10,char all.dat
)text";

}  // namespace

std::string UsageText() {
  return std::string(UsageHead) + KeyTypeLines() + KeysTail + "OPTIONS\n" +
         OptionHelp(ToolOptions(), OptionIndent, OptionHelpColumn) + UsageTail;
}

std::string VersionText() { return std::string("fixrec ") + FIXREC_VERSION + "\n"; }

}  // namespace fixrec::tool
