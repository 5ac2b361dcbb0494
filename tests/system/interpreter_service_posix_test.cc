// The two interpreters behind the run's commands, for real: the bundled one in this process and
// topscan-cmd started as a child. Both run the same commands with the same answers; the bundled
// one also keeps the guarantees it gives, which is why the program may leave that work to it.
#include "bundled_interpreter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <optional>

#include "host/program_starter-posix.h"
#include "support/fake_host.h"
#include "support/temporary_directory.h"
#include "system/child_interpreter.h"

namespace topscan {
namespace {

constexpr InterpreterGuarantee everyGuarantee[] = {
    InterpreterGuarantee::runsInThisProcess, InterpreterGuarantee::listsFilesOnly,
    InterpreterGuarantee::listsEachEntryOnce, InterpreterGuarantee::removesFailedScratchCopy,
    InterpreterGuarantee::lendsItsCopy, InterpreterGuarantee::lendsItsListing};

class InterpreterServiceTest : public ::testing::Test {
protected:
    InterpreterServiceTest()
    {
        directory.write("a.txt", "first\r\n");
        directory.write("sub/b.txt", "in a directory\r\n");
        directory.write("topscan.sng", "the copy before\r\n");
    }

    testing::TemporaryDirectory directory{testing::WorkingDirectory::entered};
    testing::FakeConsoleDevice consoleDevice;
    Console console{consoleDevice};
    host::PosixProgramStarter programs;
    ChildInterpreter child{programs, console, TOPSCAN_CMD_BINARY};
    BundledInterpreter bundled;
};

TEST_F(InterpreterServiceTest, TheBundledInterpreterGivesEveryGuaranteeAndAChildNone)
{
    for (InterpreterGuarantee guarantee : everyGuarantee) {
        EXPECT_TRUE(bundled.guarantees(guarantee));
        EXPECT_FALSE(child.guarantees(guarantee));
    }
}

TEST_F(InterpreterServiceTest, BothAnswerAlikeForACommandThatWorksAndOneThatFails)
{
    for (InterpreterService* interpreter : std::initializer_list<InterpreterService*>{&bundled, &child}) {
        const auto listed = interpreter->runCommand("dir *.txt /b >topscan.tmp", CommandTarget::keptWhole);
        EXPECT_EQ(listed.refusal, 0);
        EXPECT_EQ(listed.status, host::CommandStatus::succeeded);
        EXPECT_EQ(directory.read("topscan.tmp"), "a.txt\r\n");
        const auto missing = interpreter->runCommand("copy missing.txt other.txt", CommandTarget::keptWhole);
        EXPECT_EQ(missing.refusal, 0);
        EXPECT_EQ(missing.status, host::CommandStatus::failed);
        EXPECT_FALSE(directory.exists("other.txt"));
    }
}

TEST_F(InterpreterServiceTest, TheBundledInterpreterListsFilesOnly)
{
    bundled.runCommand("dir * /b >topscan.tmp", CommandTarget::keptWhole);
    EXPECT_EQ(directory.read("topscan.tmp"), "a.txt\r\ntopscan.sng\r\ntopscan.tmp\r\n") << "no sub";
}

// A child knows nothing of the target's use: its failed copy leaves the copy before in place,
// which the program must therefore remove itself before each copy.
TEST_F(InterpreterServiceTest, OnlyTheBundledInterpreterRemovesAFailedScratchCopy)
{
    const auto byChild = child.runCommand("copy missing.txt topscan.sng", CommandTarget::scratch);
    EXPECT_EQ(byChild.status, host::CommandStatus::failed);
    EXPECT_EQ(directory.read("topscan.sng"), "the copy before\r\n");

    const auto byBundled = bundled.runCommand("copy missing.txt topscan.sng", CommandTarget::scratch);
    EXPECT_EQ(byBundled.status, host::CommandStatus::failed);
    EXPECT_FALSE(directory.exists("topscan.sng"));
}

// What the bundled dir wrote to the listing target is lent exactly when the file holds just that:
// a listing that ran to its end and replaced its target. A child lends nothing.
TEST_F(InterpreterServiceTest, TheBundledInterpreterLendsWhatItListedToTheListingTarget)
{
    struct Case {
        const char* title;
        const char* command;
        CommandTarget target;
        std::optional<std::string> lent;
        const char* file;  // what topscan.tmp holds after it, null for no file
    };
    const Case cases[] = {
        {"a listing", "dir *.txt /b >topscan.tmp", CommandTarget::listing, "a.txt\r\n", "a.txt\r\n"},
        {"one that lists nothing", "dir *.none /b >topscan.tmp", CommandTarget::listing, "", ""},
        {"one of several patterns", "dir *.txt *.none /b >topscan.tmp", CommandTarget::listing, "a.txt\r\n",
         "a.txt\r\n"},
        {"for another target", "dir *.txt /b >topscan.tmp", CommandTarget::keptWhole, std::nullopt,
         "a.txt\r\n"},
        {"appended", "dir *.txt /b >>topscan.tmp", CommandTarget::listing, std::nullopt, "a.txt\r\n"},
        {"refused for its line", "dir *.txt /w >topscan.tmp", CommandTarget::listing, std::nullopt, nullptr},
        {"no listing", "copy a.txt topscan.tmp", CommandTarget::listing, std::nullopt, "first\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove(directory.path() / "topscan.tmp");
        bundled.runCommand(c.command, c.target);
        EXPECT_EQ(bundled.takeListing(), c.lent);
        EXPECT_EQ(bundled.takeListing(), std::nullopt) << "lent once";
        if (c.file != nullptr)
            EXPECT_EQ(directory.read("topscan.tmp"), c.file);
        else
            EXPECT_FALSE(directory.exists("topscan.tmp"));
    }
    // A command after the listing takes back what was kept.
    bundled.runCommand("dir *.txt /b >topscan.tmp", CommandTarget::listing);
    bundled.runCommand("copy a.txt other.txt", CommandTarget::keptWhole);
    EXPECT_EQ(bundled.takeListing(), std::nullopt);

    child.runCommand("dir a.txt /b >topscan.tmp", CommandTarget::listing);
    EXPECT_EQ(child.takeListing(), std::nullopt);
    EXPECT_EQ(directory.read("topscan.tmp"), "a.txt\r\n");
}

TEST_F(InterpreterServiceTest, AChildThatCannotBeStartedIsRefused)
{
    ChildInterpreter missing{programs, console, directory / "no-such-interpreter"};
    EXPECT_EQ(missing.runCommand("dir", CommandTarget::keptWhole).refusal, host::refusal::fileNotFound);
}

}  // namespace
}  // namespace topscan
