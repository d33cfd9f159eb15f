/*
 * Builds the whole help text and the version line as strings; nothing is printed here. The long
 * prose sits in raw literals, while the key types, the ignored OPTION operands and the options are
 * generated from their tables on each call, so a new table entry reaches the help without an edit
 * here. The literals break off where a generated part belongs, in the middle of a section, so
 * UsageText has to join the pieces in its order. The layout is input as well: ManPageFromUsage
 * takes a line that starts in the first column for a section heading and strips up to four blanks
 * from the others.
 */
#include "tool/usage.h"

#include "batch/job_statements.h"
#include "filesort/key_text.h"
#include "program_support/option_table.h"
#include "tool/command_line.h"

namespace fixrec::tool {
namespace {

// Where the options' help texts start, counted from the line's first column.
constexpr size_t OptionIndent = 4;
// OptionHelp gets this together with OptionIndent: from 4 to 26 there are 22 columns for an
// option's names and the gap before its help. The indent equals the four blanks that
// ManPageFromUsage removes from a body line, so changing it alone would shift the options against
// the other text of the manual page.
constexpr size_t OptionHelpColumn = 26;

// NAME has to follow the opening parenthesis directly. A line break there would put an empty line
// before the first heading, and ManPageFromUsage would open a literal block ahead of the first
// section. The heading must also stay exactly NAME, since that word selects the section written as
// filled text instead of line for line. The literal stops after the header line of the TYPE table
// because the rows of KeyTypeLines come next. What the text says of check is tied to Run in
// main.cpp, which adds 1 to the index it finds, so index 0 is reported as record 1.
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
    fixrec sort|copy ... --input NAME=PATH --input NAME=PATH [--record-length NAME=N]
                 (a join: JOINKEYS statements, no INPUT)
    fixrec --help | --version

DESCRIPTION
    The files hold records of N bytes each, one after another, with nothing between
    them (text lines of one length count too, their line ends included). A file whose
    size is not a multiple of N is refused. With --record-format VB (each record starts
    with its 4-byte descriptor word) or lines (each ends at a newline), records vary in
    length, N is the longest, and a bad or cut record is refused, naming it. VB records
    take every control statement (positions count the descriptor word; OUTFIL VTOF and
    FTOV convert between VB and fixed-length records); lines take the order and
    INCLUDE/OMIT only.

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

// Takes up the KEYS section after the last type row. That row has ended its own line, so the text
// starts without a line break, and its eight blanks put DIRECTION under POSITION, LENGTH and TYPE.
// The last line ends in a colon and announces the operand list of StatementTail, so new text for
// this section belongs above it. In the ALTSEQ example, 6141 lets 'a' (61 in ASCII) collate as 'A'
// (41), and 245B moves '$' (24) to 5B, the place just after 'Z' (5A). A closing parenthesis
// followed by a double quote would end this literal early.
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
    with * is a comment; a blank after a statement's complete operands (or after a
    comma, before what cannot begin an operand) starts a remark; on a line of 73-80
    characters with column 72 blank, columns 73-80 are a card's sequence number and
    ignored. Each statement once, except OPTION and OUTFIL. docs/statements.md has the
    whole reference.

    SORT|MERGE FIELDS=(p,l,f,o,...)|COPY, FORMAT=f, EQUALS, SKIPREC=n, STOPAFT=n
        SORT FORMAT=CH,FIELDS=(1,10,A,21,4,BI,D),EQUALS
    OPTION COPY, EQUALS, NOEQUALS, SKIPREC=n, STOPAFT=n, CENTWIN=n, and ignored ones
        OPTION COPY,SKIPREC=1,STOPAFT=1000    (fixrec is always stable)
    INCLUDE COND=(...) or OMIT COND=(...), optional FORMAT=f
        INCLUDE COND=(5,3,ZD,GT,100,&,(1,2,CH,EQ,(C'NY',C'NJ'),|,9,20,SS,EQ,C'ABC'))
    SUM FIELDS=NONE[,XSUM] or SUM FIELDS=(p,l,f,...) for BI FI PD ZD, int, uint, float
        SUM FIELDS=(21,4,PD,31,4,BI)    (XSUM: the dropped records to --output SORTXSUM=P)
    INREC|OUTREC BUILD=(items) | OVERLAY=(items) | FINDREP=(...) | IFTHEN=(...)...
        OUTREC IFTHEN=(WHEN=INIT,OVERLAY=(81:SEQNUM,6,ZD)),
               IFTHEN=(WHEN=(1,1,CH,EQ,C'E'),BUILD=(1,10,15:21,4,PD,M12),HIT=NEXT),
               IFTHEN=(WHEN=NONE,OVERLAY=(1:C'?')),IFOUTLEN=90
    OUTFIL FNAMES=name|(names) or FILES=nn|(nn,...) (SORTOFnn; neither: SORTOUT, -o),
        INCLUDE=(...)|OMIT=(...), SAVE, STARTREC=n, ENDREC=n, SAMPLE=n|(n,m), ACCEPT=n,
        SPLIT, SPLITBY=n, SPLIT1R=n, and a reformat as above
        OUTFIL FNAMES=EAST,INCLUDE=(1,1,CH,EQ,C'E'),BUILD=(1,40)
        OUTFIL FILES=(1,2,3),STARTREC=2,SPLITBY=100
    OPTION NULLOFL=RC0|RC4|RC16: an OUTFIL output that receives no record is written
        empty; RC4 makes the exit status 4, RC16 an error (status 2, nothing written);
        OUTFIL NULLOFL= says the same for one OUTFIL, over OPTION's
    ALTSEQ CODE=(ffpp,...): byte ff (two hex digits) collates as byte pp in AQ fields
        of keys and conditions (the record keeps its bytes), and p,l,TRAN=ALTSEQ writes
        pp for ff; without ALTSEQ every byte stays itself. On EBCDIC records ff and pp
        are EBCDIC bytes. Small letters sorted with capitals, '$' after 'Z':
        SORT FIELDS=(1,8,AQ,A)  ALTSEQ CODE=(6141,6242,6343,245B)
    OUTFIL reports: HEADER1= (the report header, on a page of its own), HEADER2= (each
        page's header), TRAILER2= (each page's trailer, after its last line), TRAILER1=
        (the report trailer, on a page of its own), LINES=n (a page's lines, 60 by
        default; ANSI: no page length), SECTIONS=(p,l,SKIP=P|nL,HEADER3=(..),
        TRAILER3=(..),p2,l2,...) (a section where a field changes; several fields major
        to minor, a major break ends the minor sections first), NODETAIL (no data lines),
        REMOVECC (no carriage control), BLKCCH1 BLKCCH2 BLKCCT1 (blank the '1').
        Byte 1 of each line is '1' where a page starts, blank otherwise; lines are the
        OUTFIL's record length, padded with blanks. Line items: the items above, 'text',
        / and n/ (line ends), PAGE, DATE, TIME, DATE=(MD4/), and in trailers COUNT,
        COUNT15, SUBCOUNT, TOT=(p,l,f), MIN=, MAX=, AVG= (of the report, page or
        section), SUBTOT=, SUBMIN=, SUBMAX=, SUBAVG= (so far), each with a mask or TO=
        and LENGTH=: COUNT=(M11,LENGTH=6); fields read the record OUTFIL receives
        OUTFIL FNAMES=RPT,HEADER2=(1:'Region',20:'Page',PAGE),LINES=50,
               SECTIONS=(1,2,SKIP=P,TRAILER3=('Total',TOT=(21,4,PD,M12))),
               TRAILER1=('Records',COUNT)
    OUTFIL IFTRAIL=(HD=YES,TRLID=(cond),TRLUPD=(c:COUNT,c:TOT=(p,l,f),...)): the first
        record (HD=YES) is written as it is; the last, when it meets TRLID, is written
        with the statistics of the records the OUTFIL wrote over the columns c
        OUTFIL INCLUDE=(1,1,CH,EQ,C'D'),IFTRAIL=(HD=YES,TRLID=(1,1,CH,EQ,C'T'),
               TRLUPD=(5:COUNT=(M11,LENGTH=8),15:TOT=(21,4,PD,TO=ZD,LENGTH=12)))
    JOINKEYS FILE=F1|F2 or F1=name|F2=name, FIELDS=(p,l[,f],A|D,...), SORTED, NOSEQCK,
        TYPE=F, INCLUDE=(...)|OMIT=(...)|ALL|NONE: one for each input of a join, read
        from --input NAME=PATH (SORTJNF1, SORTJNF2 for FILE=); keys as bytes unless a
        format is given, the same lengths on both sides; each input sorted stably
        unless SORTED (then checked, unless NOSEQCK)
    JOIN UNPAIRED[,F1][,F2][,ONLY]: keep records without a partner too (or only them)
    REFORMAT FIELDS=(F1:p,l,...,F2:p,l,...,?),FILL=C'x'|X'hh': the joined record; ? is
        B, 1 or 2 (on both sides, F1 only, F2 only); the fields of a missing side are
        FILL (a blank). Joined records come in key order, every F1 x F2 pair of a key
        (F1 the major order), and go through the other statements as input records:
        fixrec copy --record-length 80 --input SORTJNF1=a.dat --input SORTJNF2=b.dat \
            -c 'JOINKEYS FILE=F1,FIELDS=(1,10,A)' -c 'JOINKEYS FILE=F2,FIELDS=(5,10,A)' \
            -c 'JOIN UNPAIRED,F1' -c 'REFORMAT FIELDS=(F1:1,80,F2:20,30,?)'

    Items: c: (start at column c), p,l, C'text', nC'text', X'hex', nX, nZ;
    p,l,f with an edit mask M0-M26, EDIT=(pattern),SIGNS=(a,b,c,d), LENGTH=n or
    TO=ZD|PD|BI|FI|FS; arithmetic p,l,f,ADD|SUB|MUL|DIV|MOD|MIN|MAX,p,l,f|+n|-n;
    SEQNUM,n,f[,START=n,INCR=n,RESTART=(p,l)]; p,l,TRAN=LTOU|UTOL|ETOA|ATOE|ALTSEQ;
    p,l,CHANGE=(n,find,set,...),NOMATCH=(set); DATE1 DATE2 DATE3 [(c)] [+n|-n], DATE4,
    &DATE, &DATE=(MD4/), &DATENS=(4MD), &TIME, &TIMENS=(24), TIME1 TIME2 TIME3.
    FINDREP=(IN=C'x'|(C'x',...),OUT=C'y' | INOUT=(C'x',C'y',...),STARTPOS=,ENDPOS=,DO=).
    Dates and times are now, from the clock or SOURCE_DATE_EPOCH (seconds since 1970),
    in UTC unless TZ says otherwise.
    Date fields: p,m,Y2T|Y2W|Y2U|Y2V|Y2X|Y2Y (full dates with two-digit years),
    Y2C|Y2Z|Y2S|Y2P|Y2D|Y2B (years alone), Y4T|Y4W|Y4U|Y4V|Y4X|Y4Y (four-digit years);
    T and W characters, the year first or last; U, V, X, Y packed. In conditions with
    Y'yymmdd' (as many digits as the field), Y'DATE1'|Y'DATE2'|Y'DATE3' [+n|-n] or a
    date field with as many other digits; CENTWIN=0 (1900-1999), 1-100 (sliding back
    from this year) or a first year 1000-3000 windows two-digit years; zeros, blanks and
    binary zeros order before every date, nines and binary ones after it. In items,
    p,m,Yxx with TOJUL=Yxx[(s)], TOGREG=Yxx[(s)], WEEKDAY=CHAR3|CHAR9|DIGIT1,
    DT=(DM4/) or DTNS=(4MD), or p,m,Y2x alone (its year widened to four digits); a
    field that holds no date is an error. SORT and MERGE keys p,m,Yxx,A|D order by the
    windowed date, the special values where conditions put them. INCLUDE, OMIT, SORT and
    MERGE take FORMAT=Y2T (any date format) for their fields without one.
    Date arithmetic: p,m,Yxx,ADDDAYS|SUBDAYS|ADDMONS|SUBMONS|ADDYEARS|SUBYEARS,+n,
    NEXTDday|PREVDday (day SUN-SAT), LASTDAYW|LASTDAYM|LASTDAYQ|LASTDAYY, then TOJUL=
    or TOGREG= (else the field's own format); p,m,Yxx,DATEDIFF,p,m,Yyy gives the days
    between as C'sddddddd'. System-record dates p,4,DT1|DT2|DT3
    (packed 0cyydddF) and times p,4,TM1|TM2|TM3|TM4 (binary hundredths since midnight)
    as yyyymmdd|yyyymm|yyyyddd and hhmmss|hhmm|hh|hhmmssxx, edited by M11 unless a
    mask, EDIT= or TO= is given.
        OPTION CENTWIN=1950
        SORT FIELDS=(1,6,Y2T,D)
        INCLUDE COND=(1,6,Y2T,GE,Y'DATE1'-30)
        OUTREC BUILD=(1,6,Y2T,TOGREG=Y4T(-),X,11,3,Y2U,WEEKDAY=CHAR3)
        OUTFIL BUILD=(1,8,Y4T,ADDDAYS,+50,TOGREG=Y4T(/),X,11,4,DT1,X,15,4,TM1,M8)

    Formats: CH AC (characters), AQ (characters through the ALTSEQ table; keys and
    conditions, compared with AQ fields and constants), BI (big-endian unsigned), FI
    (big-endian signed), PD (packed), ZD (zoned), CSF FS (signed decimal text) and
    every key type of KEYS by its name, each of the lengths its key type takes, in
    keys, conditions and sums. Orders A, D.
    Operators EQ NE GT GE LT LE, AND (&) binding tighter than OR (|); a list
    EQ,(c1,c2,...) is any of them, NE,(...) none; p,l,SS,EQ|NE,C'..' searches the
    field; EQ|NE,NUM tests a ZD, PD or FS field for a valid number; bit tests BO BZ BM
    (ALL NONE MIXED) BNO BNZ BNM with X'mask', and EQ|NE with B'01.' patterns.
    C'...' (a quote doubled inside) and X'...' compare as bytes, padded with blanks or
    zero bytes; whole decimal numbers (at most 31 digits) compare by value with numeric
    fields; two numeric fields by value, two character fields as bytes. Values compare
    exactly, in the order of the keys: a NaN above every number and equal to another
    NaN. A condition reads every field it names in every record, so a bad field stops
    the job whichever operand decides. SUM keeps the first record of each run of equal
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
    Each OUTFIL name but SORTOUT needs --output NAME=PATH; an OUTFIL without a
    condition takes every record, SAVE those no other wrote. --unique is SUM FIELDS=NONE, --skip is
    SKIPREC, --stop-after is STOPAFT; giving both forms, or --key with SORT FIELDS, is
    an error. Bad statements stop fixrec before any output, naming the line and column.
    Text is ASCII unless --charset says otherwise. The EBCDIC form of a job:
        fixrec sort --record-length 80 --charset ebcdic --control job.ctl in.dat
    with SORT FIELDS=(1,2,CH,A), INCLUDE COND=(1,2,CH,EQ,C'NY') and SUM
    FIELDS=(21,7,ZD) in job.ctl, writes C'NY', the blanks of X and of columns, the
    padding of text, edited numbers, dates, FS/CSF and zoned numbers of SEQNUM and TO=
    in EBCDIC (code page 037; or --charset 1141, ...) and reads CSF/FS fields in it;
    TRAN=ETOA translates EBCDIC to ASCII (ISO 8859-1), TRAN=ATOE back, and TRAN=LTOU
    and UTOL change the page's letters A-Z. CH still compares bytes. A summed
    zoned field keeps its own encoding whatever the charset: its digit zone (3x or
    Fx) and the sign style of the kept record's field (7x when negative, a C/D/F
    zone, or the letters {A-I }J-R); a field with no sign keeps none when positive.
    OPTION operands accepted and ignored (they change nothing here):
)";

// One line for each key type name, from the file sort's list of names.
std::string KeyTypeLines() {
  // Gathers one finished row for each entry, in the order of the table; an empty table gives an
  // empty string, and KeysTail then follows the table's header line directly.
  std::string lines;
  // The entries are only read, by reference. This table supplies all three columns of the help, so
  // a key type is described where it is listed and not here.
  for (const filesort::KeyTypeName& type : filesort::KeyTypeNames) {
    // The row starts with 18 blanks, which puts the name under "one of:" in the header line at the
    // end of UsageHead. The manual page strips four of them, as it does from the lines around the
    // table, so the columns keep their places relative to each other.
    std::string line = std::string(18, ' ') + type.name;
    // Pads the row so that the lengths start at offset 28. A four-letter name such as char ends at
    // 22 and gets six blanks. resize also shortens: the name has ten columns (18 to 27), so one of
    // ten letters would touch the lengths and a longer one would lose its end. Keep names to nine
    // letters, or move this offset and the header line together.
    line.resize(28, ' ');
    line += type.lengths;
    // The same padding for the second column, with the same limit: the lengths have 17 columns (28
    // to 44), so a text of at most 16 characters leaves a blank before the meaning, and one over
    // 17 is cut.
    line.resize(45, ' ');
    // The meaning comes last and is not padded or cut, so its length is free, but it is not
    // wrapped either. Every row ends its own line, the last one too, and KeysTail relies on that.
    lines += line + type.meaning + "\n";
  }
  return lines;
}

// The delimiter is named because the examples hold a closing parenthesis followed by a double
// quote, as in the -c "INCLUDE ..." line, which would end a plain raw literal. Those statements
// need double quotes in the shell since they contain single quotes themselves. The line break
// after the opening delimiter is part of the text, so the first paragraph starts on a fresh line
// after the options. The statuses 0, 1 and 2 repeat the constants of main.cpp, and Run passes on
// the result of RunBatch as it is, so a change of exit status there has to be made here too.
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
    4  sort, merge, copy: with NULLOFL=RC4 (OPTION's or its OUTFIL's), an OUTFIL
       output received no record
       (every output is still written, the empty ones empty)
    2  an error: bad usage, an unreadable or partial input, a key outside the record,
       a field its key's type cannot read, a full disk or an unwritable folder; the
       message names the file and the reason, and no output file is written (so too
       an OUTFIL output that received no record under NULLOFL=RC16)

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

// The OPTION operands that fixrec accepts and ignores, wrapped, then what is not accepted.
std::string StatementTail() {
  // Holds the lines that are finished; the one still being filled is kept apart in line, so that
  // its size alone decides when to wrap.
  std::string text;
  // Seven blanks, not eight: each name brings a blank of its own in front, so the first name of a
  // line starts at offset 8, four columns further in than the paragraph that announces the list.
  std::string line = "       ";
  // The names appear in the order in which they are listed, without sorting or dropping repeats.
  // Their characters are copied into line, so nothing refers to the list once the loop is over.
  for (const std::string_view name : batch::IgnoredOptionOperands()) {
    // The 1 is the blank before the name, so a wrapped line has at most 88 characters. With 80 in
    // line, a name of 7 makes 88 and still fits, while one of 8 would make 89 and moves to the
    // next line. Names are not split: one of more than 80 characters does not fit even after the
    // bare indent and gets an overlong line to itself.
    if (line.size() + name.size() + 1 > 88) {
      // The blank is added before a name and not after it, so a line that holds names is closed
      // here without a trailing blank.
      text += line + "\n";
      // Has to be the same indent as the first line's, or the wrapped names would not line up
      // below it. The name that did not fit is added to this new line just below, so it is not
      // lost.
      line = "       ";
    }
    // Separates the name from the one before it, and after a bare indent supplies the eighth
    // blank. The test above has already counted it.
    line += " ";
    line += name;
  }
  // The loop closes a line only when a further name does not fit, so the last line is still open
  // here, and without this step its names would be missing. With an empty list it adds a line of
  // seven blanks.
  text += line + "\n";
  // This part is written by hand, unlike the names above it, so it has to be edited whenever one
  // of these statements becomes accepted. Each line starts with four blanks so that the manual
  // page does not take it for a heading. The two line breaks at the end leave the empty line
  // before OPTIONS.
  return text +
         "    Not accepted yet (and said so): AQ and date keys of VB records, OUTFIL reports\n"
         "    and IFTRAIL on VB records, JOINKEYS TYPE=V and STOPAFT=.\n"
         "    --symnames FILE gives names (NAME,p,l,f or NAME,C'...') to use for fields and\n"
         "    constants.\n\n";
}

// Joins the pieces in reading order. KeyTypeLines goes inside the KEYS section, between UsageHead
// and KeysTail, and StatementTail completes the last sentence of KeysTail; any other order would
// leave a table header or an announced list without its content. "OPTIONS" is added here, in the
// first column and on a line of its own, because that makes it a heading for ManPageFromUsage.
// Both fixrec --help and make_man_page call this, so the terminal text and the manual page come
// from one string.
std::string UsageText() {
  return std::string(UsageHead) + KeyTypeLines() + KeysTail + StatementTail() + "OPTIONS\n" +
         OptionHelp(ToolOptions(), OptionIndent, OptionHelpColumn) + UsageTail;
}

// FIXREC_VERSION must be something a std::string can append, such as a quoted string; a bare
// number would not compile. With "X" the result is "fixrec X" and a line break. PrintText adds no
// line break, so --help and --version depend on the one in the text, whereas make_man_page cuts
// the version at its first line break because the text goes inside the quoted title line of the
// page.
std::string VersionText() { return std::string("fixrec ") + FIXREC_VERSION + "\n"; }

}  // namespace fixrec::tool
