/*
 * Checks textToNumber, which turns the count's text into a double, against tables of texts. Texts
 * that give a number go through expectReadsAs, which compares value and sign exactly; those that
 * must raise a failure go through expectFailure. The tables cover where reading stops, type marks,
 * white space, exponents, prefixed numbers and both ends of the range.
 */
#include "app/count_conversion.h"

#include "support/failure_of.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

namespace topscan {
namespace {

using namespace std::string_view_literals;
using testing::expectFailure;

// The text is a view with its own length, so a case may hold a NUL byte.
struct ReadCase {
    std::string_view text;
    double expected;
};

// Every case is compared exactly and with its sign, so that a -0 or a last-bit difference shows.
void expectReadsAs(std::string_view text, double expected)
{
    const double read = textToNumber(Text(text));
    EXPECT_EQ(read, expected) << "text \"" << text << "\"";
    // Needed beside the comparison above, since -0.0 and 0.0 compare equal.
    EXPECT_EQ(std::signbit(read), std::signbit(expected)) << "sign of the result for \"" << text << "\"";
}

// The count as the command line hands it over: the text after " [", closing bracket included.
TEST(TextToNumber, ReadsTheBracketedCounts)
{
    // Reading stops at the first character that cannot continue the number: "5-3]" gives 5 and
    // "1.2.3]" gives 1.2. Four hex digits are taken as a signed 16-bit value, so "&hffff]" is -1.
    const ReadCase cases[] = {
        {"5]", 5},      {" 5 ]", 5},     {"1 0]", 10},   {"+7]", 7},       {"-3]", -3},
        {"0]", 0},      {"]", 0},        {"x]", 0},      {"2.5]", 2.5},    {".5]", 0.5},
        {"5.]", 5},     {"1e3]", 1000},  {"1d2]", 100},  {"5e]", 5},       {"12abc]", 12},
        {"5-3]", 5},    {"1.2.3]", 1.2}, {"5%]", 5},     {"5&]", 5},       {"5#]", 5},
        {"5!]", 5},     {"&h10]", 16},   {"&o17]", 15},  {"&17]", 15},     {"&hffff]", -1},
        {"1e-400]", 0},
    };
    for (const ReadCase& c : cases)
        expectReadsAs(c.text, c.expected);
}

TEST(TextToNumber, RaisesFailure13ForAMisusedTypeMark)
{
    // "%" asks for a whole number from -32768 to 32767 and "&" for one in the signed 32-bit range.
    // A point or exponent letter rules both out even where the value is whole, as in "5.%]". With
    // a mark, &hffff counts as 65535 and so is too large for "%".
    for (const std::string_view text :
         {"5.5%]", "32768%]", "%]", "1e3&]", "-32769%]", "5.%]", "5e%]", "5.5&]", "2147483648&]",
          "-2147483649&]", "5 . %]", "-%]", "&h8000%]", "&hffff%]", "&h%]", "-&h10]"}) {
        SCOPED_TRACE(text);
        expectFailure(failure::typeMismatch, [=] { textToNumber(Text(text)); });
    }
}

TEST(TextToNumber, AcceptsTypeMarksThatFitTheNumber)
{
    // "&hffff&" is 65535 where the unmarked form is -1, while &hffffffff is -1 as a 32-bit value
    // and so fits "%". In "5x%" the x ends the number before the mark is reached.
    const ReadCase cases[] = {
        {"-32768%", -32768},           {"32767%", 32767},       {"0%", 0},
        {"-0%", 0},                    {"1 0 %", 10},           {"2147483647&", 2147483647},
        {"-2147483648&", -2147483648.0}, {"1e3#", 1000},        {"5.5!", 5.5},
        {"&h7fff%", 32767},            {"&hffffffff%", -1},     {"&hffff&", 65535},
        {"&h10 %", 16},                {"5x%", 5},
    };
    for (const ReadCase& c : cases)
        expectReadsAs(c.text, c.expected);
}

TEST(TextToNumber, IgnoresWhiteSpaceInsideTheNumber)
{
    // Blanks, tabs, CR and LF are skipped even between digits, so "1e 3 4" has the exponent 34.
    const ReadCase cases[] = {
        {"- 5", -5},     {"1 e 3", 1000},  {"1\t0", 10},       {"\n\t 5", 5},
        {"1\r0", 10},    {" 1 . 5 ", 1.5}, {"1e 3 4", 1e34},   {"1e - 2", 0.01},
        {"1 2 3 ]", 123}, {"+ . 2 5", 0.25},
    };
    for (const ReadCase& c : cases)
        expectReadsAs(c.text, c.expected);
}

TEST(TextToNumber, ReadsSignsPointsAndExponentLetters)
{
    // A sign alone does not make a negative zero: "-0" must give +0. In "1e+-3" the exponent has
    // no digits and counts as 0. The last literal is split so that \0 and 1 do not become one
    // octal escape, and its sv suffix keeps the NUL, which ends the number.
    const ReadCase cases[] = {
        {"1E3", 1000},    {"1D2", 100},     {"1e+2", 100},   {"1e-2", 0.01},   {"2.5e1", 25},
        {".5e1", 5},      {"5.e2", 500},    {"5ex", 5},      {"5e-]", 5},      {"1e3-2", 1000},
        {"1e+-3", 1},     {"1e3.5", 1000},  {"+-5", 0},      {"..5", 0},       {".5.5", 0.5},
        {".", 0},         {"-", 0},         {"", 0},         {"x5", 0},        {"e5", 0},
        {"-0", 0},        {"-0.000", 0},    {"-.e5", 0},     {"0.005", 0.005}, {"-1.25e-1", -0.125},
        {"007", 7},       {"5\0" "1"sv, 5},
    };
    for (const ReadCase& c : cases)
        expectReadsAs(c.text, c.expected);
}

// 2^60 + 1664 = 1152921504606848640 lies exactly halfway between two doubles and goes to the even
// one below. With its 19th digit the full number would lie above halfway and round up.
TEST(TextToNumber, UsesOnlyTheFirst18SignificantDigits)
{
    // Leading zeros use up none of the 18 digits, before or after the point. Digits past the 18th
    // still count as places, so the 30-digit case reads as 123456789012345678 followed by 12
    // zeros.
    const ReadCase cases[] = {
        {"1152921504606848645", 1152921504606848512.0},
        {"0.1152921504606848645e19", 1152921504606848512.0},
        {"00000000000000000000001152921504606848645", 1152921504606848512.0},
        {"1000000000000000000000", 1e21},
        {"123456789012345678901234567890", 123456789012345678e12},
        {"0.000000000000000000000000000001", 1e-30},
    };
    for (const ReadCase& c : cases)
        expectReadsAs(c.text, c.expected);
}

TEST(TextToNumber, HoldsTheExponentAt32767)
{
    // 32701 digits after the point shift the value down, so only a held exponent leaves it finite.
    const std::string fraction = "." + std::string(32700, '0') + "1";
    // The 1 stands at place 32701 after the point, so the held exponent gives 32767 - 32701 = 66.
    expectReadsAs(fraction + "e32767]", 1e66);
    expectReadsAs(fraction + "e99999999999]", 1e66);
    // With no long fraction to balance it, even the held exponent is far outside a double:
    // downwards that gives 0, upwards a failure.
    expectReadsAs("1e-99999999999]", 0);
    expectFailure(failure::overflow, [] { textToNumber(Text("1e99999999999]"sv)); });
}

TEST(TextToNumber, ReadsPrefixedWholeNumbers)
{
    // A sign may follow the prefix, so "&h-1]" is -1. A "&" without a letter means octal, so "&18"
    // stops at the 8 and gives 1. "&h10000]" no longer fits 16 bits and stays positive.
    const ReadCase cases[] = {
        {"&h8000]", -32768},       {"&h7fff]", 32767},     {"&h10000]", 65536},
        {"&hffffffff]", -1},       {"&hffff&]", 65535},    {"&HFF", 255},
        {"&H1f", 31},              {"&h-1]", -1},          {"&o-10", -8},
        {"&h+10", 16},             {" \t&h10]", 16},       {"&18", 1},
        {"&h1g", 1},               {"&h80000000", -2147483648.0},
        {"&h7fffffff&", 2147483647},
        // Left open by the number syntax, chosen here: no digit reads as 0 and only the low 32
        // bits of an overlong value are kept.
        {"&h]", 0},                {"&h 1]", 0},           {"&9]", 0},
        {"&x]", 0},                {"&h123456789]", 0x23456789},
    };
    for (const ReadCase& c : cases)
        expectReadsAs(c.text, c.expected);
}

TEST(TextToNumber, RaisesFailure6WhenTheMagnitudeReachesTheLargestDouble)
{
    // The largest double itself, 1.7976931348623157e308, already fails. The long row of digits
    // ends in "%", yet overflow is reported and not the misused mark.
    for (const std::string_view text :
         {"1e400]", "-1e400]", "1.8e308", "1.7976931348623157e308", "1e32767",
          "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000%"}) {
        SCOPED_TRACE(text);
        expectFailure(failure::overflow, [=] { textToNumber(Text(text)); });
    }
    // The largest value with 15 digits lies just below that limit and is still read.
    expectReadsAs("1.79769313486231e308", 1.79769313486231e308);
}

TEST(TextToNumber, TinyMagnitudesGiveZeroOrSubnormalWithoutFailure)
{
    // A value too small for a double becomes +0 even after a minus sign, but a subnormal keeps its
    // sign, down to the smallest one, 2^-1074.
    expectReadsAs("1e-400", 0);
    expectReadsAs("-1e-400", 0);
    expectReadsAs("4e-320", 4e-320);
    expectReadsAs("-4.9406564584124654e-324", -0x1p-1074);
}

}  // namespace
}  // namespace topscan
