/*
 * Checks the byte-string operations on Text by running tables of small cases. Each table row pairs
 * its input with the expected result, or holds a callable that a loop runs, and the row's label or
 * input goes into the failure message. Positions count from 1, and lengths reach 32767 at most, so
 * many rows sit at 0, at the end of the text or at that limit. The rows for illegal arguments also
 * compare StringSpace::inUse() before and after, so that a failed operation is known to keep no
 * string space.
 */
#include "app/text_operations.h"

#include "support/failure_of.h"
#include "text/string_space.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace topscan {
namespace {

using namespace std::string_view_literals;
using testing::expectFailure;

// A view carries its own length, so literals with the sv suffix keep their NUL bytes. A plain
// literal is measured up to its first NUL.
Text t(std::string_view bytes)
{
    return Text(bytes);
}

struct ResultCase {
    const char* what;
    // Called in the loop, not while the table is built, so a failure in one operation falls under
    // its own row.
    std::function<Text()> operation;
    std::string_view expected;
};

TEST(TextOperations, GiveTheDocumentedResults)
{
    // midPart(t("abc"), 2, 32767) starts at the second byte and has its count cut to the two bytes
    // left, giving "bc". A start of 4, one past the end, is still legal and gives the empty text.
    const ResultCase cases[] = {
        {"rightPart longer than the text", [] { return rightPart(t("abc"), 5); }, "abc"},
        {"rightPart inside the text", [] { return rightPart(t("abc"), 2); }, "bc"},
        {"rightPart of 0", [] { return rightPart(t("abc"), 0); }, ""},
        {"leftPart of 0", [] { return leftPart(t("abc"), 0); }, ""},
        {"leftPart inside the text", [] { return leftPart(t("abc"), 2); }, "ab"},
        {"leftPart at the 16-bit limit", [] { return leftPart(t("abc"), 32767); }, "abc"},
        {"midPart just past the end", [] { return midPart(t("abc"), 4, 32767); }, ""},
        {"midPart to the end", [] { return midPart(t("abc"), 2, 32767); }, "bc"},
        {"midPart of one byte", [] { return midPart(t("abc"), 2, 1); }, "b"},
        {"midPart of 0 bytes", [] { return midPart(t("abc"), 3, 0); }, ""},
        {"midPart of the empty text", [] { return midPart(t(""), 1, 1); }, ""},
        {"trimRight keeps inner and leading blanks", [] { return trimRight(t("  a b  ")); }, "  a b"},
        {"trimRight keeps a trailing tab", [] { return trimRight(t("a \t")); }, "a \t"},
        {"trimRight of blanks only", [] { return trimRight(t("   ")); }, ""},
        {"trimLeft keeps trailing blanks", [] { return trimLeft(t("  a ")); }, "a "},
        {"trimLeft keeps a leading tab", [] { return trimLeft(t("\ta")); }, "\ta"},
        {"toLower changes A to Z only",
         [] { return toLower(t("AZaz09@[`{ \x8E\x99\x9A\x80")); },
         "azaz09@[`{ \x8E\x99\x9A\x80"},
        {"blanks of 0", [] { return blanks(0); }, ""},
        {"blanks of 3", [] { return blanks(3); }, "   "},
        {"charFromCode of 0", [] { return charFromCode(0); }, "\0"sv},
        {"charFromCode of 255", [] { return charFromCode(255); }, "\xFF"},
        {"charFromCode of the quote", [] { return charFromCode(34); }, "\""},
        {"concat keeps NUL bytes", [] { return concat(t("a\0"sv), t("\0b"sv)); }, "a\0\0b"sv},
        {"midPart keeps NUL bytes", [] { return midPart(t("x\0y"sv), 2, 2); }, "\0y"sv},
    };
    // The temporary Text lives until the comparison is done, so its bytes are still there to
    // compare.
    for (const ResultCase& c : cases)
        EXPECT_EQ(c.operation().bytes(), c.expected) << c.what;
}

TEST(TextOperations, ConcatReachesTheLongestTextExactly)
{
    // 16383 + 16384 = 32767, the largest value of a signed 16-bit length; the failure table below
    // has the case one byte longer.
    const Text joined = concat(blanks(16383), blanks(16384));
    EXPECT_EQ(textLength(joined), 32767);
}

struct FindCase {
    std::string_view text;
    std::string_view pattern;
    // Counted from 1, with 0 for no match. In "x [1] [2]" the pattern " [" stands at 2 and again
    // at 6, and 2 is the answer. An empty pattern is found at 1, but at 0 when the text is empty
    // too.
    std::int16_t expected;
};

TEST(TextOperations, FindTextGivesTheFirstPositionFromOne)
{
    const FindCase cases[] = {
        {"ab [5]", " [", 3},
        {"x [1] [2]", " [", 2},
        {"", " [", 0},
        {"", "", 0},
        {"abc", "", 1},
        {"abc", "abcd", 0},
        {"aab", "ab", 2},
        {"abc", "c", 3},
        {"abc", "x", 0},
        {"a\0b"sv, "\0b"sv, 2},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(findText(t(c.text), t(c.pattern)), c.expected) << "\"" << c.text << "\" / \"" << c.pattern << "\"";
}

struct OrderCase {
    std::string_view a;
    std::string_view b;
    std::strong_ordering expected;
};

TEST(TextOperations, CompareTextOrdersUnsignedBytesThenLength)
{
    // Byte 0x81 is 129 and sorts after "z" (122); compared as signed char it would be -127 and
    // sort before it. Length decides only when one text begins with the other, so "b" comes after
    // "abc".
    const OrderCase cases[] = {
        {"", "", std::strong_ordering::equal},
        {"ab", "abc", std::strong_ordering::less},
        {"abc", "ab", std::strong_ordering::greater},
        {"\x81", "z", std::strong_ordering::greater},
        {"z", "\xFF", std::strong_ordering::less},
        {"abc", "abd", std::strong_ordering::less},
        {"b", "abc", std::strong_ordering::greater},
        {"a ", "a", std::strong_ordering::greater},
        {"a\0"sv, "a", std::strong_ordering::greater},
        {"same", "same", std::strong_ordering::equal},
    };
    for (const OrderCase& c : cases)
        EXPECT_TRUE(compareText(t(c.a), t(c.b)) == c.expected) << "\"" << c.a << "\" vs \"" << c.b << "\"";
    // An empty text made from no bytes and one made by blanks(0) must count as the same value.
    EXPECT_TRUE(compareText(t(""), blanks(0)) == std::strong_ordering::equal);
}

TEST(TextOperations, LengthCountsEveryByte)
{
    EXPECT_EQ(textLength(t("")), 0);
    EXPECT_EQ(textLength(t("a\0b"sv)), 3);
    EXPECT_EQ(textLength(blanks(32767)), 32767);
}

struct FailureCase {
    const char* what;
    // Returns nothing, as only the failure matters; the lambdas drop whatever the operation would
    // give.
    std::function<void()> operation;
};

TEST(TextOperations, ArgumentErrorsRaiseFailure5AndClaimNothing)
{
    // Two texts of 20000 bytes make 40000, which wraps to -25536 in 16 bits, so a length check on
    // a wrapped sum would miss it. Likewise -32768 less 1 wraps to 32767, which would turn an
    // illegal start into one far past the end.
    const FailureCase cases[] = {
        {"blanks of -1", [] { blanks(-1); }},
        {"charFromCode of -1", [] { charFromCode(-1); }},
        {"charFromCode of 256", [] { charFromCode(256); }},
        {"concat one byte too long", [] { concat(blanks(32767), t("x")); }},
        {"concat of two long texts", [] { concat(blanks(20000), blanks(20000)); }},
        {"leftPart of -1", [] { leftPart(t("abc"), -1); }},
        {"rightPart of -1", [] { rightPart(t("abc"), -1); }},
        {"midPart from 0", [] { midPart(t("abc"), 0, 1); }},
        {"midPart from -32768", [] { midPart(t("abc"), -32768, 1); }},
        {"midPart of -1 bytes", [] { midPart(t("abc"), 1, -1); }},
        {"midPart from beyond the end with -1 bytes", [] { midPart(t("abc"), 9, -1); }},
    };
    for (const FailureCase& c : cases) {
        // Names the row for failures reported inside expectFailure, where no message can be
        // streamed from here.
        SCOPED_TRACE(c.what);
        // Taken anew for each row, before the lambda makes its arguments, so that texts such as
        // blanks(32767) must also have been given back after the failure.
        const std::size_t inUseBefore = StringSpace::inUse();
        expectFailure(failure::illegalFunctionCall, c.operation);
        EXPECT_EQ(StringSpace::inUse(), inUseBefore);
    }
}

TEST(TextOperations, OperationsLeaveTheirArgumentsUnchanged)
{
    // Blanks at both ends and capital letters give each trim and toLower something to change, so
    // work done in place would show. concat gets the same object twice.
    const Text s = t("  Ab C  ");
    (void)trimRight(s);
    (void)trimLeft(s);
    (void)toLower(s);
    (void)concat(s, s);
    (void)midPart(s, 2, 3);
    EXPECT_EQ(s.bytes(), "  Ab C  ");
}

}  // namespace
}  // namespace topscan
