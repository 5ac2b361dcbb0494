#include "app/count_conversion.h"

#include "base/ascii_case.h"
#include "report/failure.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace topscan {

namespace {

constexpr int maximumSignificantDigits = 18;
constexpr int exponentLimit = 32767;

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Walks over the bytes of the text; the decimal reading skips white space at every step, the
// prefixed reading does not.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return position_ >= bytes_.size(); }
    // 0 past the end: NUL continues no number, so it ends the reading like the end of the text.
    char peek() const { return atEnd() ? '\0' : bytes_[position_]; }
    void advance() { ++position_; }

    void skipWhiteSpace()
    {
        while (!atEnd() && isWhiteSpace(bytes_[position_]))
            ++position_;
    }
    // The start of the text skips no carriage return: only there the difference shows, as a
    // carriage return ahead of "&" stops the prefixed reading from being chosen.
    void skipLeadingSpace()
    {
        while (!atEnd() && isWhiteSpace(bytes_[position_]) && bytes_[position_] != '\r')
            ++position_;
    }
    char peekPastWhiteSpace()
    {
        skipWhiteSpace();
        return peek();
    }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

// What the decimal reading has found, before its value is formed.
struct DecimalNumber {
    bool negative = false;
    bool hasDigit = false;
    bool hasPoint = false;
    bool hasExponentLetter = false;
    std::string significantDigits;  // at most 18, leading zeros dropped
    long powerOfTen = 0;             // for the significant digits read as a whole number
};

void readMantissa(Cursor& cursor, DecimalNumber& number)
{
    for (;;) {
        const char c = cursor.peekPastWhiteSpace();
        if (isDigit(c)) {
            number.hasDigit = true;
            const bool leadingZero = c == '0' && number.significantDigits.empty();
            const bool kept = !leadingZero && number.significantDigits.size() < maximumSignificantDigits;
            if (kept)
                number.significantDigits.push_back(c);
            // Digits after the point shift the value down, unless they are dropped beyond the
            // 18th; digits before it that are not kept still stand for a power of ten.
            if (number.hasPoint && (kept || leadingZero))
                --number.powerOfTen;
            else if (!number.hasPoint && !kept && !leadingZero)
                ++number.powerOfTen;
        } else if (c == '.' && !number.hasPoint) {
            number.hasPoint = true;
        } else {
            // Also a second point: it ends the number, and with no digit before it the number
            // has none at all, even if digits follow it.
            return;
        }
        cursor.advance();
    }
}

void readExponent(Cursor& cursor, DecimalNumber& number)
{
    const char letter = base::asciiUpperCase(cursor.peekPastWhiteSpace());
    if (letter != 'E' && letter != 'D')
        return;
    number.hasExponentLetter = true;
    cursor.advance();

    bool negative = false;
    const char sign = cursor.peekPastWhiteSpace();
    if (sign == '+' || sign == '-') {
        negative = sign == '-';
        cursor.advance();
    }
    long exponent = 0;
    while (isDigit(cursor.peekPastWhiteSpace())) {
        // Held at the limit rather than wrapped, so a long digit string still means "very large".
        if (exponent < exponentLimit)
            exponent = std::min<long>(exponent * 10 + (cursor.peek() - '0'), exponentLimit);
        cursor.advance();
    }
    number.powerOfTen += negative ? -exponent : exponent;
}

DecimalNumber readDecimal(Cursor& cursor)
{
    DecimalNumber number;
    const char sign = cursor.peekPastWhiteSpace();
    if (sign == '+' || sign == '-') {
        number.negative = sign == '-';
        cursor.advance();
    }
    readMantissa(cursor, number);
    readExponent(cursor, number);
    return number;
}

double valueOf(const DecimalNumber& number)
{
    if (number.significantDigits.empty())
        return 0.0;
    // strtod rounds correctly, which is at least as accurate as forming the value in extended
    // precision, and the text has no decimal point, so the locale plays no part.
    const std::string decimal = (number.negative ? "-" : "") + number.significantDigits + "e" +
                                std::to_string(number.powerOfTen);
    const double value = std::strtod(decimal.c_str(), nullptr);
    if (std::fabs(value) >= DBL_MAX)
        raiseFailure(failure::overflow);
    // An underflow ends in 0 or a subnormal, which is what the count wants; it is no failure.
    return value == 0.0 ? 0.0 : value;
}

bool fitsTypeMark(char mark, double value)
{
    if (mark == '%')
        return value >= -32768.0 && value <= 32767.0;
    return value >= -2147483648.0 && value <= 2147483647.0;
}

void checkTypeMark(char mark, bool whole, double value)
{
    if ((mark == '%' || mark == '&') && !(whole && fitsTypeMark(mark, value)))
        raiseFailure(failure::typeMismatch);
    // "!" and "#" are accepted as they are; any other byte is simply where the number ended.
}

int digitValue(char c, int base)
{
    const char upper = base::asciiUpperCase(c);
    int value = 16;
    if (isDigit(upper))
        value = upper - '0';
    else if (upper >= 'A' && upper <= 'F')
        value = upper - 'A' + 10;
    return value < base ? value : -1;
}

// A number written as "&H1F", "&O17" or "&17".
// Left open by the number syntax and chosen here: a prefix with no digit after it (&h alone, &9,
// &x) reads as 0, and digits beyond 32 bits keep only the low 32 bits of the value, as shifting
// them into a 32-bit register would.
double readPrefixed(Cursor& cursor)
{
    cursor.advance();  // the "&"
    int base = 8;
    const char letter = base::asciiUpperCase(cursor.peek());
    if (letter == 'H' || letter == 'O') {
        base = letter == 'H' ? 16 : 8;
        cursor.advance();
    }
    bool negative = false;
    if (cursor.peek() == '+' || cursor.peek() == '-') {
        negative = cursor.peek() == '-';
        cursor.advance();
    }
    std::uint32_t bits = 0;
    bool hasDigit = false;
    for (int digit = digitValue(cursor.peek(), base); digit >= 0; digit = digitValue(cursor.peek(), base)) {
        bits = bits * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
        hasDigit = true;
        cursor.advance();
    }
    if (negative)
        bits = ~bits + 1;

    // The type mark stands right after the digits and judges the 32-bit value.
    const char mark = cursor.peek();
    const auto value32 = static_cast<std::int32_t>(bits);
    checkTypeMark(mark, hasDigit, value32);
    if (mark != '&' && bits <= 0xFFFF)
        return static_cast<std::int16_t>(bits);
    return value32;
}

}  // namespace

double textToNumber(const Text& text)
{
    Cursor cursor(text.bytes());
    cursor.skipLeadingSpace();
    if (cursor.peek() == '&')
        return readPrefixed(cursor);

    const DecimalNumber number = readDecimal(cursor);
    const double value = valueOf(number);
    const bool whole = number.hasDigit && !number.hasPoint && !number.hasExponentLetter;
    checkTypeMark(cursor.peekPastWhiteSpace(), whole, value);
    return value;
}

}  // namespace topscan
