// The date conversions of a reformatting item (p,m,Yxx with TOJUL=, TOGREG=, WEEKDAY=, DT=
// or DTNS=, or p,m,Y2x widened), compiled for one field: the new field's bytes for each
// record's date.
#ifndef FIXREC_BATCH_REFORMAT_DATE_CONVERSION_H
#define FIXREC_BATCH_REFORMAT_DATE_CONVERSION_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "batch/job_statements.h"
#include "batch/text_encoding.h"

namespace fixrec::batch {

class DateConverter {
 public:
  // Checks the conversion (a field inside records of inputLength bytes that holds a full
  // date: 3 or 4 digits besides its year, unless widened); throws StatementError at the
  // item otherwise.
  // Digits, separators and blanks are written in `text`, which must outlive the converter.
  DateConverter(const DateConversion& conversion, size_t inputLength, const char* recordName,
                const TextEncoding& text);

  size_t length() const { return bytes_; }

  // Writes length() bytes for the date in `record` into dest. A special indicator (binary
  // zeros, blanks, zeros, nines, binary ones) is written as the same indicator. Throws
  // BadFieldError when the field holds no date.
  void Write(const uint8_t* record, uint8_t* dest) const;

 private:
  void Widen(const uint8_t* bytes, uint8_t* dest) const;
  void Difference(const uint8_t* record, uint8_t* dest) const;

  DateConversion conversion_;
  const TextEncoding* text_;
  // The new field as characters: Y and 4 (the year), M, D, J (day of the year), W (the
  // week day), other characters as separators. A packed one holds digit places only.
  std::string layout_;
  bool packed_ = false;
  size_t bytes_ = 0;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_REFORMAT_DATE_CONVERSION_H
