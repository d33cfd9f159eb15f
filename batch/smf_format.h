// The system-record date and time formats of a reformatting item: DT1, DT2 and DT3 read a
// 4-byte packed date 0cyydddF (c: 0 for the 1900s, 1 for the 2000s, 2 or more for the
// 2100s), TM1 to TM4 a 4-byte big-endian binary count of hundredths of a second since
// midnight. Each gives a number written with a numeric item's edit mask (M11 unless
// another is given) or TO=.
#ifndef FIXREC_BATCH_SMF_FORMAT_H
#define FIXREC_BATCH_SMF_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "batch/field_value.h"

namespace fixrec::batch {

enum class SmfFormat : uint8_t {
  None,
  DT1,  // yyyymmdd
  DT2,  // yyyymm
  DT3,  // yyyyddd
  TM1,  // hhmmss
  TM2,  // hhmm
  TM3,  // hh
  TM4,  // hhmmssxx, xx the hundredths
};

// The length of every such field.
inline constexpr size_t SmfFieldLength = 4;

// The format a name stands for (case-insensitive), else nullopt.
std::optional<SmfFormat> ParseSmfFormat(std::string_view name);
std::string_view SmfFormatName(SmfFormat format);

// The digits of the number the format gives (DT1: 8).
size_t SmfDigits(SmfFormat format);

// The number the 4 bytes hold in the format (DT1: 20270103). nullopt when they hold no
// packed date with a real day of its year, or no time before midnight.
std::optional<Int128> SmfValue(SmfFormat format, const uint8_t* bytes);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_SMF_FORMAT_H
