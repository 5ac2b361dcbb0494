#include "app/further_lines_in_bulk.h"

#include <gtest/gtest.h>


#include "app/number_operations.h"

namespace topscan {
namespace {

// The further-lines loop's own count, from 2 in single precision, as far as it gets in `steps`.
std::uint64_t linesCountedUpTo(float loopLimit, std::uint64_t steps)
{
    std::uint64_t lines = 0;
    for (float lineIndex = 2; lineIndex <= loopLimit && lines < steps; lineIndex = addSingle(lineIndex, 1))
        ++lines;
    return lines;
}

TEST(FurtherLinesWantedTest, IsWhatTheLoopCountsInSinglePrecision)
{
    for (const float limit : {1.0f, 1.5f, 1.9999f, 2.0f, 2.5f, 3.0f, 1000.0f, 1000.75f, 65536.5f, 625000.0f})
        EXPECT_EQ(furtherLinesWanted(limit), linesCountedUpTo(limit, UINT64_MAX)) << limit;
    // Near 2^24 the count is checked from where it stands there.
    EXPECT_EQ(furtherLinesWanted(16777215.0f), 16777214u);
    EXPECT_EQ(addSingle(16777215.0f, 1), 16777216.0f);
    EXPECT_GT(addSingle(16777215.0f, 1), 16777215.0f);
}

TEST(FurtherLinesWantedTest, FromTwoToTheTwentyFourOnEveryLineIsTaken)
{
    // Adding 1 to 2^24 gives 2^24 again, which never passes the limit.
    EXPECT_EQ(addSingle(16777216.0f, 1), 16777216.0f);
    for (const float limit : {16777216.0f, 16777218.0f, 1e30f})
        EXPECT_EQ(furtherLinesWanted(limit), everyLine) << limit;
}

}  // namespace
}  // namespace topscan
