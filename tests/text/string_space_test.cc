// The string space every text lives in: what texts claim and give back, and failure 14 for a text
// that does not fit. The texts are made by the program's own text operations.
#include "text/string_space.h"

#include "app/text_operations.h"
#include "support/failure_of.h"
#include "text/text.h"

#include <gtest/gtest.h>

namespace topscan {
namespace {

using namespace std::string_view_literals;
using testing::expectFailure;

// Leaves exactly `room` bytes of string space free for the test and restores the old size after.
class StringSpaceWithRoom : public ::testing::Test {
protected:
    void leaveRoom(std::size_t room) { StringSpace::setCapacity(StringSpace::inUse() + room); }
    void TearDown() override { StringSpace::setCapacity(savedCapacity_); }

private:
    std::size_t savedCapacity_ = StringSpace::capacity();
};

TEST_F(StringSpaceWithRoom, TextsClaimTheirBytesAndReleaseThemWhenTheyEnd)
{
    const std::size_t before = StringSpace::inUse();
    {
        const Text a("abcd"sv);
        EXPECT_EQ(StringSpace::inUse(), before + 4);
        const Text copy = a;
        EXPECT_EQ(StringSpace::inUse(), before + 8);
        Text moved = Text("xy"sv);
        EXPECT_EQ(StringSpace::inUse(), before + 10);
        assignText(moved, a);
        EXPECT_EQ(StringSpace::inUse(), before + 12) << "the replaced text must give its bytes back";
    }
    EXPECT_EQ(StringSpace::inUse(), before);
}

TEST_F(StringSpaceWithRoom, OperationResultsThatDoNotFitRaiseFailure14)
{
    const Text abc("abc"sv);
    leaveRoom(5);
    expectFailure(failure::outOfStringSpace, [&] { concat(abc, abc); });
    expectFailure(failure::outOfStringSpace, [] { blanks(6); });
    expectFailure(failure::outOfStringSpace, [] { Text("123456"sv); });
    EXPECT_EQ(textLength(blanks(5)), 5) << "a text that fits exactly must still be made";
}

TEST_F(StringSpaceWithRoom, AFailedAssignmentKeepsTheFormerText)
{
    Text variable("old"sv);
    const Text longer("longer text"sv);
    leaveRoom(4);
    const std::size_t before = StringSpace::inUse();
    expectFailure(failure::outOfStringSpace, [&] { assignText(variable, longer); });
    EXPECT_EQ(variable.bytes(), "old");
    EXPECT_EQ(StringSpace::inUse(), before);
}

}  // namespace
}  // namespace topscan
