// Little-endian integers of any byte length and their right-aligned decimal text.
//
// A wide integer is n bytes, least significant first; a signed one is two's complement with
// its sign in the top bit of byte n - 1. The formatters write into a buffer of bufLen bytes:
// the zero byte at bufLen - 1, the units digit at bufLen - 2, blanks before the number, so
// every text of one buffer size is bufLen - 1 characters long. A value with more digits than
// fit keeps only its lowest bufLen - 1 digits; a negative value whose digits fill the buffer
// has no room for its minus sign and shows the digits only. Inputs are never changed.
#ifndef FIXREC_TABLE_WIDE_INTEGER_H
#define FIXREC_TABLE_WIDE_INTEGER_H

#include <cstdint>

namespace fixrec {

// Writes the decimal text of the unsigned n-byte value at src. A bufLen of 1 receives only
// the zero byte; a bufLen below 1 writes nothing. Returns 1, or 0 (nothing written) when a
// work area for an n above 64 cannot be obtained.
int32_t FormatWideUnsigned(char* buf, int32_t bufLen, const void* src, int32_t n);

// The same for the two's-complement value, with "-" before the first digit of a negative one.
int32_t FormatWideSigned(char* buf, int32_t bufLen, const void* src, int32_t n);

// Replaces the n-byte value by its two's-complement negation modulo 2^(8n). Returns 1.
int32_t WideNegate(void* data, int32_t n);

// 1 if all n bytes are zero, else 0.
int32_t WideIsZero(const void* data, int32_t n);

// Replaces the unsigned n-byte value by its quotient by divisor (1 .. 2^31 - 1) and stores
// the remainder. Returns 1, or 0 without changing anything when divisor is below 1.
int32_t WideDivideSmall(void* data, int32_t n, int32_t* remainder, int32_t divisor);

// -1 if the top bit of byte n - 1 is set, else 1.
int32_t WideIsNegative(const void* data, int32_t n);

}  // namespace fixrec

#endif  // FIXREC_TABLE_WIDE_INTEGER_H
