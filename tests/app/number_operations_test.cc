/*
 * Checks how doubles are narrowed to singles and 16-bit integers, and how single sums are rounded.
 * Inputs sit on, just below or just above a rounding tie or a range limit, where a wrong rounding
 * mode or a second rounding would show. Ties go to the even neighbour, tiny values fade to zero
 * without complaint, and a result outside the target's range raises failure 6.
 */
#include "app/number_operations.h"

#include "support/failure_of.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace topscan {
namespace {

using testing::expectFailure;

constexpr double infinity = std::numeric_limits<double>::infinity();

struct SingleCase {
    double stored;
    float expected;
};

TEST(NumberOperations, StoringIntoSingleRoundsToNearestTiesToEven)
{
    // From 2^24 = 16777216 on, neighbouring singles are 2 apart, so odd whole numbers there are
    // exact ties.
    const SingleCase cases[] = {
        {16777217.0, 16777216.0f},               // halfway: the even neighbour is below
        {16777219.0, 16777220.0f},               // halfway: the even neighbour is above
        {16777217.5, 16777218.0f},               // past halfway
        {2.5, 2.5f},
        {-16777217.0, -16777216.0f},
        {0x1.fffffefffffffp+127, FLT_MAX},       // just short of the overflow boundary
        {-static_cast<double>(FLT_MAX), -FLT_MAX},
        {0.0, 0.0f},
    };
    for (const SingleCase& c : cases)
        EXPECT_EQ(toSingle(c.stored), c.expected) << std::hexfloat << c.stored;
}

TEST(NumberOperations, TinyMagnitudesBecomeSubnormalOrZeroWithoutFailure)
{
    const float subnormal = toSingle(1e-40);
    EXPECT_EQ(std::fpclassify(subnormal), FP_SUBNORMAL);
    EXPECT_EQ(subnormal, 1e-40f);
    // 0x1.8p-150 is three quarters of the smallest subnormal 2^-149 and rounds up to it; 2^-150 is
    // exactly half.
    EXPECT_EQ(toSingle(0x1.8p-150), 0x1p-149f) << "past halfway to the smallest subnormal";
    EXPECT_EQ(toSingle(0x1p-150), 0.0f) << "halfway between 0 and the smallest subnormal goes to 0";
    EXPECT_EQ(toSingle(1e-50), 0.0f);
}

TEST(NumberOperations, StoringTooLargeAMagnitudeIntoSingleRaisesFailure6)
{
    // The first value lies halfway between FLT_MAX and 2^128; the tie goes to 2^128, which no
    // single holds.
    for (const double stored : {0x1.ffffffp+127, -0x1.ffffffp+127, 1e39, -1e39, DBL_MAX, infinity}) {
        SCOPED_TRACE(stored);
        expectFailure(failure::overflow, [=] { toSingle(stored); });
    }
}

struct IntegerCase {
    double value;
    std::int16_t expected;
};

TEST(NumberOperations, ConversionToInteger16RoundsToNearestTiesToEven)
{
    // The range is tested after rounding: -32768.5 is a tie that goes to the even -32768 and so
    // still fits.
    const IntegerCase cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {-0.5, 0}, {1.5, 2}, {2.4999, 2},
        {2.5001, 3}, {32767.4, 32767}, {-32768.0, -32768}, {-32768.5, -32768}, {32766.5, 32766},
    };
    for (const IntegerCase& c : cases)
        EXPECT_EQ(toInteger16(c.value), c.expected) << c.value;
    EXPECT_EQ(toInteger16(2.5f), 2) << "single-precision values convert alike";
}

TEST(NumberOperations, ConversionToInteger16OutsideTheRangeRaisesFailure6)
{
    // 32767.5 ties to the even 32768, one too many, and -32768.51 rounds to -32769. NaN has no
    // whole number to round to and fails alike.
    for (const double value : {32767.5, 32768.0, -32768.51, -32769.0, 1e10, infinity, -infinity,
                               std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(value);
        expectFailure(failure::overflow, [=] { toInteger16(value); });
    }
}

TEST(NumberOperations, WholeNumbersBecomeSinglesExactly)
{
    // A single's 24-bit significand holds every 16-bit integer.
    EXPECT_EQ(integerToSingle(-32768), -32768.0f);
    EXPECT_EQ(integerToSingle(32767), 32767.0f);
    EXPECT_EQ(integerToSingle(0), 0.0f);
}

TEST(NumberOperations, SumsAreRoundedOnceIntoSingle)
{
    EXPECT_EQ(addSingle(16777216.0f, 1.0f), 16777216.0f) << "adding 1 leaves 2^24 unchanged";
    // 16777219 lies between 16777218 and 16777220, and the latter has the even significand.
    EXPECT_EQ(addSingle(16777216.0f, 3.0f), 16777220.0f) << "halfway sum goes to the even neighbour";
    EXPECT_EQ(subtractSingle(16777216.0f, 1.0f), 16777215.0f);
    // Just past halfway by a bit far below the single significand: rounded once it goes up.
    EXPECT_EQ(addSingle(1.0f, 0x1.000002p-24f), 0x1.000002p+0f);
    // Singles this large are 2^104 apart, so adding 1 is lost without an overflow.
    EXPECT_EQ(addSingle(FLT_MAX, 1.0f), FLT_MAX);
    EXPECT_EQ(addSingle(0x1p-149f, -0x1p-149f), 0.0f);
}

TEST(NumberOperations, SumsBeyondTheSingleRangeRaiseFailure6)
{
    expectFailure(failure::overflow, [] { addSingle(FLT_MAX, FLT_MAX); });
    expectFailure(failure::overflow, [] { subtractSingle(-FLT_MAX, FLT_MAX); });
    // Half a step above the largest single is a tie that rounds up, to infinity.
    expectFailure(failure::overflow, [] { addSingle(FLT_MAX, 0x1p+103f); });
}

}  // namespace
}  // namespace topscan
