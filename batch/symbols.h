// Symbols: names for fields and constants, read from a symbols file (--symnames) and put
// in place of the names wherever a field or a constant stands in a statement.
//
// A symbols file holds one definition a line, comments (* in column 1) and remarks as
// statements do:
//   NAME,p,l[,f]   a field; p may be * (the position after the previous field) or = (the
//                  previous field's position)
//   NAME,constant  C'...', X'...', B'...' or a decimal number
//   POSITION,p     the next * position is p (or POSITION,NAME: that field's position)
//   SKIP,n         the next * position moves on n bytes
#ifndef FIXREC_BATCH_SYMBOLS_H
#define FIXREC_BATCH_SYMBOLS_H

#include <map>
#include <string>
#include <vector>

#include "batch/control_text.h"

namespace fixrec::batch {

struct SymbolTable {
  std::map<std::string, std::vector<Token>> tokens;  // by name in capitals
};

// Reads a symbols file; the source must outlive the table (its tokens point into it).
// Throws StatementError at a bad definition: a name given twice, a reserved word of the
// statements (A, D, EQ, AND, a format, ...) as a name, a position or length out of range.
SymbolTable ReadSymbols(const ControlSource& source);

// Puts each symbol's tokens in place of its name where the name stands as an operand
// (after '(' ',' or ':', before ',' or ')'); the tokens keep the name's place.
void ReplaceSymbols(std::vector<Token>& tokens, const SymbolTable& symbols);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_SYMBOLS_H
