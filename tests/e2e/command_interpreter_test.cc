// The command lines handed to a named command interpreter, seen through a recorder that logs its
// arguments and then runs the bundled interpreter with them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

class CommandInterpreterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeScript("recorder",
                    "printf '%s' \"$#\" >> \"$TOPSCAN_LOG\"\n"
                    "for argument in \"$@\"; do printf ' [%s]' \"$argument\" >> \"$TOPSCAN_LOG\"; done\n"
                    "echo >> \"$TOPSCAN_LOG\"\n"
                    "exec \"" + topscanCmd + "\" \"$@\"\n");
    }

    void writeScript(const std::string& name, const std::string& body)
    {
        tools.write(name, "#!/bin/sh\n" + body);
        ::chmod((tools / name).c_str(), 0755);
    }

    std::vector<std::string> environment(const std::string& comspecEntry)
    {
        return testing::environmentWith({"COMSPEC", comspecEntry, "TOPSCAN_LOG=" + (tools / "log"), "LANG=C", "LC_ALL"});
    }

    std::string log() { return tools.read("log"); }

    TemporaryDirectory tools;
    TemporaryDirectory work;
};

TEST_F(CommandInterpreterTest, RecorderSeesTheExactCommandLines)
{
    work.write("A.TXT", "eins\r\nzwei\r\ndrei\r\n");
    work.write("B.TXT", "");
    auto run = runTopscan(work, "*.txt [2]", environment("COMSPEC=" + (tools / "recorder")));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(log(),
              "2 [/C] [dir *.txt /b >topscan.tmp]\n"
              "2 [/C] [copy \"A.TXT\" topscan.sng]\n"
              "2 [/C] [copy topscan.ous \"A.TXT.lns\"]\n"
              "2 [/C] [copy \"B.TXT\" topscan.sng]\n");
    EXPECT_EQ(run.standardOutput, bannerBytes + copied + copied + copied);
    EXPECT_EQ(work.read("topscan.out"), "eins\r\n");
    EXPECT_EQ(work.read("A.TXT.lns"), "eins\r\nzwei\r\n");
}

// A relative COMSPEC would find a program that anyone who can write the scanned directory has put
// there; an empty one names no interpreter at all.
TEST_F(CommandInterpreterTest, ARelativeComspecRunsNothingAndAnEmptyOneTheBundledInterpreter)
{
    work.write("a.txt", "eins\r\n");
    const std::string planted = "#!/bin/sh\n: >\"" + (tools / "planted-ran") + "\"\n";
    for (const std::string name : {"topscan-cmd", "bin/topscan-cmd"}) {
        SCOPED_TRACE(name);
        std::filesystem::create_directories(work.path() / "bin");
        work.write(name, planted);
        ::chmod((work / name).c_str(), 0755);
        auto run = runTopscan(work, "*.txt", environment("COMSPEC=" + name));
        EXPECT_EQ(run.exitCode, 5);
        EXPECT_EQ(run.standardOutput, bannerBytes + report("Unzul\x84ssiger Funktionsaufruf", "0F3A:0118"));
        EXPECT_EQ(run.standardError, "COMSPEC nennt keinen vollst\x84ndigen Pfad: " + name
                                         + "\r\nUnzul\x84ssiger Funktionsaufruf - *.txt\r\n");
        EXPECT_FALSE(tools.exists("planted-ran"));
        EXPECT_FALSE(work.exists("topscan.out")) << "no command ran";
    }

    auto run = runTopscan(work, "*.txt", environment("COMSPEC="));
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
    EXPECT_EQ(run.standardOutput, bannerBytes + copied);
    EXPECT_EQ(work.read("topscan.out"), "eins\r\n");
    EXPECT_FALSE(tools.exists("planted-ran"));
}

// A child on POSIX takes a command of any length TopScan can make: a text of 32,767 bytes.
TEST_F(CommandInterpreterTest, CommandOfTheLongestTextRunsAndALongerOneDoesNot)
{
    const std::size_t longest = 32767 - std::string("dir  /b >topscan.tmp").size();
    auto runs = runTopscan(work, std::string(longest, 'q'), environment("COMSPEC=" + (tools / "recorder")));
    EXPECT_EQ(runs.exitCode, 2) << "the listing matches nothing";
    EXPECT_EQ(log(), "2 [/C] [dir " + std::string(longest, 'q') + " /b >topscan.tmp]\n");

    TemporaryDirectory other;
    auto refused = runTopscan(other, std::string(longest + 1, 'q'), environment("COMSPEC=" + (tools / "recorder")));
    EXPECT_EQ(refused.exitCode, 5);
    EXPECT_EQ(refused.standardOutput.substr(0, bannerBytes.size() + 2), bannerBytes + "\r\n");
    EXPECT_NE(refused.standardOutput.find("Unzul\x84ssiger Funktionsaufruf in Zeile"), std::string::npos);
    EXPECT_EQ(log(), "2 [/C] [dir " + std::string(longest, 'q') + " /b >topscan.tmp]\n") << "nothing more ran";
    EXPECT_FALSE(other.exists("topscan.out"));
}

TEST_F(CommandInterpreterTest, OnlyTheUpperCaseNameCounts)
{
    work.write("a.txt", "line\r\n");
    auto run = runTopscan(work, "a.txt", environment("comspec=" + (tools / "recorder")));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(log(), "<missing>") << "the bundled interpreter ran instead";
    EXPECT_EQ(work.read("topscan.out"), "line\r\n");
}

TEST_F(CommandInterpreterTest, InterpreterThatCannotBeStartedIsFailure5)
{
    tools.write("not-executable", "#!/bin/sh\n");
    for (std::string comspec : {tools / "missing", tools / "not-executable", tools.path().string()}) {
        TemporaryDirectory dir;
        auto run = runTopscan(dir, "*.txt", environment("COMSPEC=" + comspec));
        EXPECT_EQ(run.exitCode, 5) << comspec;
        EXPECT_EQ(run.standardOutput, bannerBytes + report("Unzul\x84ssiger Funktionsaufruf", "0F3A:0118")) << comspec;
        EXPECT_FALSE(dir.exists("topscan.out"));
    }
}

// A break or an end request that reaches the program while the interpreter runs: the command runs
// to its end (the interpreter here ignores the signal), the program does not die of it, and the
// run ends at the statement check after the command as a break, its files closed.
TEST_F(CommandInterpreterTest, SignalDuringACommandEndsTheRunAfterIt)
{
    struct Case {
        const char* signal;
        const char* sentTo;  // the program alone, or its whole process group as the terminal does
    };
    for (const Case& c : {Case{"INT", "$PPID"}, Case{"INT", "0"}, Case{"TERM", "$PPID"}, Case{"HUP", "$PPID"}}) {
        SCOPED_TRACE(std::string(c.signal) + " to " + c.sentTo);
        TemporaryDirectory dir;
        writeScript("signaller", "trap '' " + std::string(c.signal) + "\nkill -" + c.signal + " " + c.sentTo +
                                     "\nexec \"" + topscanCmd + "\" \"$@\"\n");
        dir.write("a.txt", "one\r\ntwo\r\n");
        dir.write("b.txt", "three\r\n");
        auto run = testing::runIn(dir.path(), {topscan, "*.txt [2]"}, environment("COMSPEC=" + (tools / "signaller")),
                                  "", testing::ProcessGroup::own);
        EXPECT_EQ(run.exitCode, 130);
        EXPECT_EQ(run.standardOutput, bannerBytes + "*Unterbrochen*");
        EXPECT_EQ(dir.read("topscan.tmp"), "a.txt\r\nb.txt\r\n") << "the listing command ran to its end";
        EXPECT_FALSE(dir.exists("topscan.out")) << "the run ended before the summary was opened";
    }
}

TEST_F(CommandInterpreterTest, CopyThatFailsLeavesNoStaleScratchCopy)
{
    // The listing names a file that is not there between two that are.
    writeScript("lister",
                "case \"$2\" in\n"
                "dir*) printf 'a.txt\\r\\ngone.txt\\r\\nb.txt\\r\\n' > topscan.tmp ;;\n"
                "*) exec \"" + topscanCmd + "\" \"$@\" ;;\n"
                "esac\n");
    work.write("a.txt", "first of a\r\nsecond of a\r\n");
    work.write("b.txt", "first of b\r\n");
    auto run = runTopscan(work, "*.txt [2]", environment("COMSPEC=" + (tools / "lister")));
    EXPECT_EQ(run.exitCode, 2) << "one copy failed";
    EXPECT_EQ(work.read("topscan.out"), "first of a\r\nfirst of b\r\n");
    EXPECT_FALSE(work.exists("gone.txt.lns"));
}

}  // namespace
}  // namespace topscan::e2e
