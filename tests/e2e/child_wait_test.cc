// A child interpreter whose end cannot be waited for (waitpid fails for good, made so by strace):
// its command counts as failed, and the next command starts only after it ended, so that no file
// is examined while a copy is still being made.
#include <gtest/gtest.h>

#include "e2e/e2e.h"
#include "support/tmux_session.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

TEST(ChildWaitTest, AChildWhoseEndCannotBeWaitedForIsAFailedCommandAndWaitedOut)
{
    const std::string strace = testing::findOnPath("strace");
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed";
    TemporaryDirectory tools, dir;
    // Each command takes its time before topscan-cmd does it, so that a program that went on at
    // once would find no copy, or the one before.
    const std::string interpreter = writeInterpreter(tools, "sleep 0.2\nexec " + topscanCmd + " \"$@\"");
    dir.write("a.txt", "first of a\r\nsecond of a\r\n");
    dir.write("b.txt", "first of b\r\nsecond of b\r\n");
    // Only the program is traced: every wait for a child fails there, and nowhere else.
    auto run = testing::runIn(dir.path(),
                              {strace, "-qq", "-o", "/dev/null", "-e", "trace=wait4,waitid", "-e",
                               "inject=wait4,waitid:error=ECHILD", topscan, "*.txt [2]"},
                              testing::environmentWith({"COMSPEC=" + interpreter, "LANG=C", "LC_ALL", "ASAN_OPTIONS=detect_leaks=0"}));
    EXPECT_EQ(run.exitCode, 2) << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.out"), "first of a\r\nfirst of b\r\n");
    EXPECT_EQ(dir.read("a.txt.lns"), "first of a\r\nsecond of a\r\n");
    EXPECT_EQ(dir.read("b.txt.lns"), "first of b\r\nsecond of b\r\n");
}

}  // namespace
}  // namespace topscan::e2e
