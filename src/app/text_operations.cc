/*
 * Byte-string functions with signed 16-bit counts and 1-based positions, layered over the
 * zero-based, unsigned std::string_view calls. Arguments are checked before a result is built,
 * because a negative count turns into a huge size once cast to std::size_t. Results are new texts,
 * except in the two assign functions, which change the variable they are given.
 */
#include "app/text_operations.h"

#include "base/ascii_case.h"
#include "report/failure.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace topscan {

namespace {
constexpr char blank = ' ';

void requireNotNegative(std::int16_t count)
{
    if (count < 0)
        raiseFailure(failure::illegalFunctionCall);
}

// Callers run requireNotNegative first: a negative count would convert to a huge value here and
// select the whole text.
std::size_t clampedCount(const Text& s, std::int16_t count)
{
    return std::min(static_cast<std::size_t>(count), s.length());
}
}  // namespace

std::int16_t textLength(const Text& s)
{
    // The cast does not check its range; it relies on no text being longer than 32767 bytes.
    return static_cast<std::int16_t>(s.length());
}

Text blanks(std::int16_t count)
{
    requireNotNegative(count);
    return Text(std::string(static_cast<std::size_t>(count), blank));
}

Text charFromCode(std::int16_t code)
{
    if (code < 0 || code > 255)
        raiseFailure(failure::illegalFunctionCall);
    // Codes above 127 may be negative as a char, but the byte is the same: 228 is stored as 0xE4.
    return Text(std::string(1, static_cast<char>(code)));
}

Text concat(const Text& a, const Text& b)
{
    // Checked before the bytes are joined, so that an overlong result never takes host memory.
    if (a.length() + b.length() > Text::maximumLength)
        raiseFailure(failure::illegalFunctionCall);
    std::string joined;
    joined.reserve(a.length() + b.length());
    joined.append(a.bytes()).append(b.bytes());
    return Text(std::move(joined));
}

void assignConcat(TextScratch& scratch, Text& variable, const Text& a, const Text& b)
{
    if (a.length() + b.length() > Text::maximumLength)
        raiseFailure(failure::illegalFunctionCall);
    // A listed name in the current directory gets an empty directory put in front of it.
    if (a.empty()) {
        // Nothing needs joining, so the scratch memory is left alone; b may be the variable, in
        // which case the view passed is of its own bytes.
        variable.assign(b.bytes());
        return;
    }
    // Joined apart from the variable, which keeps its text when the joined one finds no room.
    std::string& joined = scratch.concatenated;
    // Both operands are copied out before the variable changes, which is what lets either of them
    // be the variable.
    joined.assign(a.bytes()).append(b.bytes());
    variable.assign(joined);
}

Text leftPart(const Text& s, std::int16_t count)
{
    requireNotNegative(count);
    return Text(s.bytes().substr(0, clampedCount(s, count)));
}

Text rightPart(const Text& s, std::int16_t count)
{
    requireNotNegative(count);
    // The clamp keeps the unsigned subtraction from wrapping: for 7 bytes, a count of 4 starts at
    // offset 3 and a count of 10 at offset 0.
    return Text(s.bytes().substr(s.length() - clampedCount(s, count)));
}

Text midPart(const Text& s, std::int16_t start, std::int16_t count)
{
    if (start < 1)
        raiseFailure(failure::illegalFunctionCall);
    requireNotNegative(count);
    const auto offset = static_cast<std::size_t>(start - 1);
    // Leaving here also keeps substr from throwing on an offset past the end.
    if (offset >= s.length())
        return Text();
    // No clamp is needed, since substr stops at the end itself: 7 bytes with start 4 and count 10
    // give the last 4.
    return Text(s.bytes().substr(offset, static_cast<std::size_t>(count)));
}

std::int16_t findText(const Text& s, const Text& pattern)
{
    // Without this test the search would find an empty pattern at offset 0 of an empty text and
    // return 1.
    if (s.empty())
        return 0;
    const std::size_t found = s.bytes().find(pattern.bytes());
    if (found == std::string_view::npos)
        return 0;
    return static_cast<std::int16_t>(found + 1);
}

Text trimRight(const Text& s)
{
    const std::size_t last = s.bytes().find_last_not_of(blank);
    if (last == std::string_view::npos)
        return Text();
    return Text(s.bytes().substr(0, last + 1));
}

Text trimLeft(const Text& s)
{
    const std::size_t first = s.bytes().find_first_not_of(blank);
    // An empty or all-blank text must leave here, because substr throws when given npos as its
    // offset.
    if (first == std::string_view::npos)
        return Text();
    return Text(s.bytes().substr(first));
}

Text toLower(const Text& s)
{
    return Text(base::asciiLowerCased(s.bytes()));
}

std::strong_ordering compareText(const Text& a, const Text& b)
{
    // memcmp compares as unsigned char, so the code-page bytes above 127 sort after ASCII.
    const std::size_t common = std::min(a.length(), b.length());
    // memcmp is skipped when either text is empty, as its data pointer might be null.
    const int bytesOrder = common == 0 ? 0 : std::memcmp(a.bytes().data(), b.bytes().data(), common);
    if (bytesOrder != 0)
        return bytesOrder < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.length() <=> b.length();
}

void assignText(Text& variable, const Text& value)
{
    variable = value;
}

}  // namespace topscan
