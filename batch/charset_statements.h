// Parsed statements made to speak the records' character set: the one step between
// parsing (which keeps every constant as the control text wrote it) and planning.
#ifndef FIXREC_BATCH_CHARSET_STATEMENTS_H
#define FIXREC_BATCH_CHARSET_STATEMENTS_H

#include "batch/job_statements.h"
#include "batch/text_encoding.h"

namespace fixrec::batch {

// A copy of the statements whose text constants (C'...' in conditions and reformats, the
// blanks of X and nX) are in `text`, and whose TRAN=ETOA and TRAN=ATOE items carry the
// tables of `text` (of code page 037 when it is ASCII). Hex constants, binary zeros and
// numbers stay as written. Under ASCII the constants stay byte for byte as written. Throws
// StatementError at a constant with a character the code page does not hold, and at a
// CSF/FS sort key on EBCDIC text, which the key model reads in ASCII only.
JobStatements InCharset(const JobStatements& statements, const TextEncoding& text);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_CHARSET_STATEMENTS_H
