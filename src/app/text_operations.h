// The operations the main program works on texts with. Each returns a new text and leaves its
// arguments as they were; when one fails it raises before anything is claimed or changed.
// Whole-number arguments and results are 16-bit, as the program's integers are.
#pragma once

#include "text/text.h"
#include "text/text_scratch.h"

#include <compare>
#include <cstdint>

namespace topscan {

// Number of bytes, 0 to 32767.
std::int16_t textLength(const Text& s);

// `count` blanks; failure 5 when `count` is negative.
Text blanks(std::int16_t count);

// The one byte `code`; failure 5 outside 0 to 255.
Text charFromCode(std::int16_t code);

// `a` followed by `b`; failure 5 when the result would be longer than a text may be.
Text concat(const Text& a, const Text& b);

// `variable = concat(a, b)`, the same failures at the same step, with the memory the variable holds
// used again; `a` or `b` may be the variable itself. The two are joined in `scratch`'s memory.
void assignConcat(TextScratch& scratch, Text& variable, const Text& a, const Text& b);

// The first / last `count` bytes (all of `s` when it is shorter); failure 5 when `count` is negative.
Text leftPart(const Text& s, std::int16_t count);
Text rightPart(const Text& s, std::int16_t count);

// At most `count` bytes from the 1-based position `start` on; empty when `start` lies beyond the
// end. Failure 5 when `start` is below 1 or `count` is negative.
Text midPart(const Text& s, std::int16_t start, std::int16_t count);

// 1-based position of the first occurrence of `pattern` in `s`, 0 when there is none. An empty
// `s` holds nothing, not even the empty pattern; in any other text the empty pattern is found at 1.
std::int16_t findText(const Text& s, const Text& pattern);

// Only blanks (32) are trimmed; tabs and other control bytes stay.
Text trimRight(const Text& s);
Text trimLeft(const Text& s);

// ASCII capitals only: code-page letters such as the umlauts keep their case.
Text toLower(const Text& s);

// Bytes compared as unsigned values; a proper prefix is less than the longer text.
std::strong_ordering compareText(const Text& a, const Text& b);

// `variable` holds `value` from now on; on failure 14 it keeps its former text.
void assignText(Text& variable, const Text& value);

}  // namespace topscan
