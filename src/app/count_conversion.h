// Reading a number from the start of a text, as the bracketed count on the command line is read.
#pragma once

#include "text/text.h"

namespace topscan {

// Lenient: white space is skipped, the reading stops quietly at the first byte that cannot
// continue the number, and a text without digits reads as 0 (never -0). Besides decimal numbers
// with point and exponent ("E" or "D") it reads "&H" hexadecimal and "&O" or "&" octal numbers.
// Failure 6 when the magnitude reaches the largest finite double; failure 13 when a "%" or "&"
// type mark follows a number that is not a whole number in that type's range.
double textToNumber(const Text& text);

}  // namespace topscan
