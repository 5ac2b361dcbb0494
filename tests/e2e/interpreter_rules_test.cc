// What the bundled interpreter's rules mean for a run: a selection whose directory is written in
// other letters, and an excerpt the user protected. Every case runs with the interpreter in this
// process and with topscan-cmd as the child that COMSPEC names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

// The selection reaches the interpreter in lower case; the copies find the directory "Sub" all
// the same, on a host whose names are case-sensitive.
TEST(InterpreterRulesTest, ASelectionsDirectoryIsFoundInOtherLetters)
{
    for (const Interpreter interpreter : {Interpreter::inProcess, Interpreter::child}) {
        for (const char* selection : {"SUB\\*.txt [2]", "sub/One.txt [2]", "Sub/*.TXT [2]"}) {
            SCOPED_TRACE(std::string(nameOf(interpreter)) + ": " + selection);
            TemporaryDirectory dir;
            dir.write("Sub/One.txt", "first\r\nsecond\r\nthird\r\n");
            dir.write("One.txt", "a decoy\r\n");
            auto run = runTopscan(dir, selection, environmentFor(interpreter));
            EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
            EXPECT_EQ(dir.read("topscan.out"), "first\r\n");
            EXPECT_EQ(dir.read("Sub/One.txt.lns"), "first\r\nsecond\r\n");
            EXPECT_EQ(dir.read("One.txt.lns"), "<missing>");
        }
    }
}

// An excerpt the user made read-only is not replaced behind his back: the copy onto it is
// refused, the run says so and ends incomplete (exit code 2). Run as an unprivileged user, since
// the tests run as root, who may write anything.
TEST(InterpreterRulesTest, AWriteProtectedExcerptIsLeftAsItIs)
{
    const std::string setpriv = programOnPath("setpriv");
    if (setpriv.empty() || std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "setpriv cannot run a command as user 65534 here";
    for (const Interpreter interpreter : {Interpreter::inProcess, Interpreter::child}) {
        SCOPED_TRACE(nameOf(interpreter));
        TemporaryDirectory dir;
        dir.write("a.txt", "new first\r\nnew second\r\n");
        dir.write("a.txt.lns", "kept\r\n");
        for (const char* name : {"", "a.txt", "a.txt.lns"})
            ASSERT_EQ(::chown((dir.path() / name).c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod((dir.path() / "a.txt.lns").c_str(), 0444), 0);
        auto run = testing::runIn(dir.path(),
                                  {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", topscan, "a.txt [2]"},
                                  environmentFor(interpreter));
        EXPECT_EQ(run.exitCode, 2) << run.standardOutput;
        EXPECT_NE(run.standardError.find("Zugriff verweigert - a.txt.lns"), std::string::npos) << run.standardError;
        EXPECT_EQ(dir.read("a.txt.lns"), "kept\r\n");
        EXPECT_EQ(dir.read("topscan.out"), "new first\r\n");
    }
}

}  // namespace
}  // namespace topscan::e2e
