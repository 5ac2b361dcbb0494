// What stands at the program's own names and at an excerpt's name before the run: a file with a
// second name is replaced, never written through, and a directory gets nothing written into it.
// Every case runs with the bundled interpreter in this process and with topscan-cmd as the child.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

const std::string otherBytes = "the other name's bytes\r\n";

std::vector<std::pair<const char*, std::vector<std::string>>> interpreters()
{
    return {{"in process", withoutComspec()}, {"child", withoutComspec({"COMSPEC=" + topscanCmd})}};
}

TEST(OwnNamesTest, AFileWithASecondNameIsReplacedNotWrittenThrough)
{
    for (const auto& [interpreter, environment] : interpreters()) {
        for (const char* name : {"topscan.out", "topscan.ous", "topscan.sng", "topscan.tmp", "a.txt.lns"}) {
            TemporaryDirectory dir;
            dir.write("a.txt", "first\r\nsecond\r\n");
            dir.write("elsewhere/other", otherBytes);
            ASSERT_EQ(::link((dir / "elsewhere/other").c_str(), (dir / name).c_str()), 0);
            const std::string where = std::string(interpreter) + ": " + name;
            auto run = runTopscan(dir, "a.txt [2]", environment);
            EXPECT_EQ(run.exitCode, 0) << where << "\n" << run.standardOutput;
            EXPECT_EQ(dir.read("elsewhere/other"), otherBytes) << where;
            EXPECT_EQ(dir.read("topscan.out"), "first\r\n") << where;
            EXPECT_EQ(dir.read("topscan.ous"), "first\r\nsecond\r\n") << where;
            EXPECT_EQ(dir.read("a.txt.lns"), "first\r\nsecond\r\n") << where;
            EXPECT_EQ(dir.read("topscan.tmp"), "a.txt\r\n") << where;
        }
    }
}

// At one of the program's own names the run ends with failure 75 before any command; at an
// excerpt's name the excerpt is left out and said so, and the result is incomplete.
TEST(OwnNamesTest, ADirectoryGetsNothingWrittenIntoIt)
{
    for (const auto& [interpreter, environment] : interpreters()) {
        for (const char* name : {"topscan.out", "topscan.ous", "topscan.sng", "topscan.tmp"}) {
            TemporaryDirectory dir;
            dir.write("a.txt", "first\r\nsecond\r\n");
            std::filesystem::create_directory(dir.path() / name);
            const std::string where = std::string(interpreter) + ": " + name;
            auto run = runTopscan(dir, "a.txt [2]", environment);
            EXPECT_EQ(run.exitCode, 75) << where << "\n" << run.standardOutput;
            EXPECT_NE(run.standardOutput.find("Pfad-/Datei-Zugriffsfehler in Zeile"), std::string::npos) << where;
            EXPECT_TRUE(std::filesystem::is_empty(dir.path() / name)) << where;
            EXPECT_FALSE(dir.exists("a.txt.lns")) << where;
        }

        TemporaryDirectory dir;
        dir.write("a.txt", "first\r\nsecond\r\n");
        dir.write("b.txt", "first of b\r\nsecond\r\n");
        std::filesystem::create_directory(dir.path() / "a.txt.lns");
        auto run = runTopscan(dir, "*.txt [2]", environment);
        EXPECT_EQ(run.exitCode, 2) << interpreter << "\n" << run.standardOutput;
        EXPECT_EQ(run.standardError, "Auszug ist ein Verzeichnis, ausgelassen - a.txt.lns\r\n") << interpreter;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "a.txt.lns")) << interpreter;
        EXPECT_EQ(dir.read("topscan.out"), "first\r\nfirst of b\r\n") << interpreter;
        EXPECT_EQ(dir.read("b.txt.lns"), "first of b\r\nsecond\r\n") << interpreter;
    }
}

// Standard output redirected into a file the selection lists: its copy holds what was written to
// it before, the confirmations held back for a block included, as with a child interpreter.
TEST(OwnNamesTest, ACopyOfTheFileStandardOutputGoesToHoldsWhatWasWrittenBefore)
{
    for (const auto& [interpreter, environment] : interpreters()) {
        TemporaryDirectory dir;
        dir.write("a.txt", "first\r\nsecond\r\n");
        auto run = testing::runIn(dir.path(), {"/bin/sh", "-c", "exec \"$0\" '*.* [5]' >run.log", topscan}, environment);
        EXPECT_EQ(run.exitCode, 0) << interpreter << "\n" << run.standardError;
        EXPECT_EQ(dir.read("run.log.lns"), bannerBytes + copied + copied) << interpreter;
        EXPECT_EQ(dir.read("run.log"), bannerBytes + copied + copied + copied + copied) << interpreter;
    }
}

// The same in a listing long enough that files are read ahead of their turn: the file standard
// output goes to is read only at its turn, with every confirmation of the files before it.
TEST(OwnNamesTest, ALongListingReadsTheFileStandardOutputGoesToAtItsTurn)
{
    for (const auto& [interpreter, environment] : interpreters()) {
        TemporaryDirectory dir;
        std::string expected = bannerBytes;
        for (int index = 100; index < 300; ++index) {
            dir.write("a" + std::to_string(index) + ".txt", "first\r\nsecond\r\n");
            expected += copied + copied;
        }
        auto run = testing::runIn(dir.path(), {"/bin/sh", "-c", "exec \"$0\" '*.* [1000]' >run.log", topscan},
                                  environment);
        EXPECT_EQ(run.exitCode, 0) << interpreter << "\n" << run.standardError;
        EXPECT_EQ(dir.read("run.log.lns"), expected) << interpreter;
    }
}

}  // namespace
}  // namespace topscan::e2e
