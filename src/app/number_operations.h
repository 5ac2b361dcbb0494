// Storing numbers into the program's variables: single precision is `float`, double precision
// `double`, the program's whole numbers are 16-bit. Every store rounds to the nearest value,
// ties to even, and an overflow on storing raises failure 6 instead of keeping an infinity.
// Comparisons need no operations of their own: the built-in ones already give the numeric order.
#pragma once

#include <cstdint>

namespace topscan {

// Exact: every 16-bit value has a single-precision form.
float integerToSingle(std::int16_t value);

// Rounded to the nearest single-precision value; a magnitude below the single range gives 0 or a
// subnormal. Failure 6 when the rounded magnitude would exceed the largest finite single.
float toSingle(double value);

// Rounded to the nearest integer, ties to even; failure 6 outside -32768 to 32767. Takes
// single-precision values as well, since widening them to double is exact.
std::int16_t toInteger16(double value);

// The exact sum or difference, rounded once to single precision; failure 6 on overflow.
float addSingle(float a, float b);
float subtractSingle(float a, float b);

}  // namespace topscan
