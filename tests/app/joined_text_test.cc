/*
 * Each join is run twice, once as a chain of concat calls and once through JoinedText or
 * assignConcat, and both must agree in failure code, resulting bytes and string space in use. The
 * string space is static state, so the fixture narrows its capacity to a chosen number of free
 * bytes before a pair of runs and restores it at the end. Because the chain supplies the expected
 * value, the sizes of its claims need not be written out for small rooms. A separate test keeps
 * two joins on one scratch alive together.
 */
#include "app/joined_text.h"

#include "app/text_operations.h"
#include "support/failure_of.h"
#include "text/string_space.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace topscan {
namespace {

using namespace std::string_view_literals;
using testing::failureOf;

// What a statement that runs a command line sees: the failure on the way to the command, or the
// command text and the string space in use while the command runs.
struct Outcome {
    FailureCode failure = 0;
    // Stays empty, and the count below stays 0, when the statement fails before it reaches its
    // command.
    std::string command;
    std::size_t inUseDuringTheCommand = 0;
    std::size_t inUseAfterwards = 0;

    // Compares the counts as well, so the same command reached with different claims is still a
    // difference.
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome outcomeOf(const std::function<void(const std::function<void(const Text&)>&)>& statement)
{
    Outcome outcome;
    // The callback reads the count while the statement's temporaries still live. Once the
    // statement has ended they are gone, so the later reading shows whether anything stayed
    // claimed.
    outcome.failure = failureOf([&] {
        statement([&](const Text& command) {
            outcome.command = std::string(command.bytes());
            outcome.inUseDuringTheCommand = StringSpace::inUse();
        });
    });
    outcome.inUseAfterwards = StringSpace::inUse();
    return outcome;
}

class JoinedTextTest : public ::testing::Test {
protected:
    // Counts from what is in use at the moment of the call; texts made afterwards eat into the
    // room.
    void leaveRoom(std::size_t room) { StringSpace::setCapacity(StringSpace::inUse() + room); }
    // The capacity outlives the fixture, so without this the next test would start with the last
    // small room.
    void TearDown() override { StringSpace::setCapacity(savedCapacity_); }

    TextScratch scratch;  // what the run keeps its joins in

    // At every size of the free string space the join behaves as the chain of concats does.
    void expectTheChainAtEveryRoom(const std::vector<std::size_t>& rooms,
                                   const std::function<void(const std::function<void(const Text&)>&)>& chain,
                                   const std::function<void(const std::function<void(const Text&)>&)>& joined)
    {
        for (const std::size_t room : rooms) {
            SCOPED_TRACE(room);
            // Set once for both runs: the second finds the same room only if the chain has given
            // back all it claimed.
            leaveRoom(room);
            const Outcome expected = outcomeOf(chain);
            EXPECT_EQ(outcomeOf(joined), expected);
        }
    }

private:
    // Read while the fixture is constructed, before a test body can call leaveRoom.
    std::size_t savedCapacity_ = StringSpace::capacity();
};

std::vector<std::size_t> everyRoomUpTo(std::size_t largest)
{
    std::vector<std::size_t> rooms;
    for (std::size_t room = 0; room <= largest; ++room)
        rooms.push_back(room);
    return rooms;
}

TEST_F(JoinedTextTest, AJoinClaimsAndFailsAsTheChainOfConcats)
{
    const Text quote("\""sv);
    // The last name has a zero byte inside its three bytes; a join that stopped there would lose
    // the "b".
    for (const Text& name : {Text("my file.txt"sv), Text(""sv), Text("a\0b"sv)}) {
        SCOPED_TRACE(name.bytes());
        expectTheChainAtEveryRoom(
            everyRoomUpTo(80),
            [&](const auto& command) {
                command(concat(concat(concat(concat(Text("copy "), quote), name), quote), Text(" topscan.sng")));
            },
            [&](const auto& command) { command(JoinedText(scratch, {"copy ", quote, name, quote, " topscan.sng"}).text()); });
        expectTheChainAtEveryRoom(
            everyRoomUpTo(80),
            [&](const auto& command) {
                command(concat(concat(concat(concat(Text("copy topscan.ous "), quote), name), Text(".lns")), quote));
            },
            [&](const auto& command) {
                command(JoinedText(scratch, {"copy topscan.ous ", quote, name, ".lns", quote}).text());
            });
        expectTheChainAtEveryRoom(
            everyRoomUpTo(40), [&](const auto& command) { command(concat(concat(Text("dir "), name), Text(" /b"))); },
            [&](const auto& command) { command(JoinedText(scratch, {"dir ", name, " /b"}).text()); });
    }
}

// A part beyond the longest text fails with 5 unless a claim before it has already failed with 14:
// the constants are claimed first, so a small room fails with 14 even where an early part is too long.
TEST_F(JoinedTextTest, AnOverlongPartFailsAtTheSameStepAsInTheChain)
{
    const Text quote("\""sv);
    // With 32760 bytes the text grows to 5 + 1 + 32760 = 32766, then 32767 with the closing quote,
    // and only the last constant takes it past the longest text. With 32767 bytes adding the name
    // itself is already too much.
    for (const std::size_t nameLength : {32760u, 32767u}) {
        SCOPED_TRACE(nameLength);
        const Text name(std::string(nameLength, 'n'));
        // The claims before the name: 12 for " topscan.sng", 5 for "copy " and 6 for the two
        // joined with the quote. The rooms below sit at or next to such sums, for example 17 = 12
        // + 5 and 22, one byte short of 23.
        const std::size_t untilTheName = 12 + 5 + 6;
        expectTheChainAtEveryRoom(
            {0, 5, 6, 12, 16, 17, 22, untilTheName, 32766 + untilTheName, 32766 + 32767 + untilTheName, 200000},
            [&](const auto& command) {
                command(concat(concat(concat(concat(Text("copy "), quote), name), quote), Text(" topscan.sng")));
            },
            [&](const auto& command) { command(JoinedText(scratch, {"copy ", quote, name, quote, " topscan.sng"}).text()); });
    }
}

// Joined texts give their memory to the next join; one made while another lives is whole all the same.
TEST_F(JoinedTextTest, JoinsThatLiveAtOnceAreEachWhole)
{
    const Text name("name\0"sv);
    const std::size_t before = StringSpace::inUse();
    {
        // Still alive while the second join uses the same scratch, so its bytes are checked only
        // after that one is gone.
        const JoinedText first(scratch, {"copy ", name, " a long enough constant"});
        {
            const JoinedText second(scratch, {name, "x"});
            EXPECT_EQ(second.text().bytes(), "name\0x"sv);
        }
        EXPECT_EQ(first.text().bytes(), "copy name\0 a long enough constant"sv);
    }
    EXPECT_EQ(JoinedText(scratch, {"dir ", name}).text().bytes(), "dir name\0"sv);
    EXPECT_EQ(StringSpace::inUse(), before);
}

TEST_F(JoinedTextTest, AssignConcatIsAssigningTheConcat)
{
    for (const Text& directory : {Text("sub/"sv), Text()}) {
        for (const std::size_t room : everyRoomUpTo(14)) {
            SCOPED_TRACE(room);
            auto outcome = [&](const std::function<void(Text&)>& assignment) {
                // Gives the variable ample room first, since the previous round may have left too
                // little to create it; the tight room applies to the assignment alone.
                leaveRoom(100000);
                Text variable("name.txt"sv);
                leaveRoom(room);
                const std::size_t before = StringSpace::inUse();
                const FailureCode failure = failureOf([&] { assignment(variable); });
                return std::tuple(failure, StringSpace::inUse() - before, std::string(variable.bytes()));
            };
            // The variable is both target and right operand. "sub/" and "name.txt" make 12 bytes,
            // so rooms from 0 to 14 lie on both sides of that length.
            EXPECT_EQ(outcome([&](Text& variable) { assignConcat(scratch, variable, directory, variable); }),
                      outcome([&](Text& variable) { variable = concat(directory, variable); }));
        }
    }
    leaveRoom(100000);
    Text variable("x"sv);
    // 32767 + 1 bytes is one too many, and the failed assignment must leave the old value in
    // place.
    EXPECT_EQ(failureOf([&] { assignConcat(scratch, variable, Text(std::string(32767, 'd')), variable); }),
              failure::illegalFunctionCall);
    EXPECT_EQ(variable.bytes(), "x");
    assignConcat(scratch, variable, variable, variable);
    EXPECT_EQ(variable.bytes(), "xx");
}

}  // namespace
}  // namespace topscan
