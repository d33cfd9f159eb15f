// The parts of the control statements that speak of dates in date formats: Y'...'
// constants of conditions, the conversions of a p,m,Yxx reformatting item, and OPTION
// CENTWIN='s century window given to every date field of a job.
#ifndef FIXREC_BATCH_DATE_STATEMENTS_H
#define FIXREC_BATCH_DATE_STATEMENTS_H

#include <cstddef>
#include <vector>

#include "batch/control_text.h"
#include "batch/job_statements.h"

namespace fixrec::batch {

// Reads the Y'...' constant at tokens[next] and a +n / -n after Y'DATEn'; moves next past
// them. Throws StatementError at a constant that is neither digits nor DATE1, DATE2, DATE3,
// or when "now" cannot be read.
Operand DateConstant(const std::vector<Token>& tokens, size_t& next);

// Reads what follows p,m,Yxx in a reformatting item: ',' (TOJUL | TOGREG) '=' Yxx ['(' s ')']
// | ',' WEEKDAY '=' (CHAR3 | CHAR9 | DIGIT1) | ',' DT '=' '(' order s ')' | ',' DTNS '='
// '(' order ')', or nothing after a two-digit year (widened). Throws StatementError when a
// four-digit year has none of them or one is malformed.
void DateConversionOperands(const std::vector<Token>& tokens, size_t& next,
                            DateConversion& conversion);

// Gives every date field of the job the century window of its OPTION CENTWIN= (1900 to
// 1999 without one). Throws StatementError at a CENTWIN= value that is no window.
void ApplyCenturyWindow(JobStatements& job);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_DATE_STATEMENTS_H
