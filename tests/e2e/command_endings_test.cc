// How the commands of the interpreter bear on the end of the run: a command that reports a
// failure leaves the result incomplete (exit code 2), a break or an end request that arrives
// while a command runs ends the run at the next step, and a second run in the same directory is
// refused before it changes anything.
#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "e2e/e2e.h"
#include "support/tmux_session.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

const std::string interrupted = "*Unterbrochen*";

class CommandEndingsTest : public ::testing::Test {
protected:
    // A command interpreter of the test's own: `body` runs first with the command text in $2,
    // then the bundled interpreter carries the command out and its status is the script's.
    std::string interpreter(const std::string& body)
    {
        const std::string path = tools / ("interpreter" + std::to_string(++scripts) + ".sh");
        tools.write(path.substr(tools.path().string().size() + 1),
                    "#!/bin/sh\n" + body + "\nexec '" + topscanCmd + "' \"$@\"\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
    std::vector<std::string> environmentFor(const std::string& interpreterPath)
    {
        return testing::environmentWith({"COMSPEC=" + interpreterPath, "TOOLS=" + tools.path().string(), "LANG=C",
                                         "LC_ALL"});
    }

    TemporaryDirectory tools;
    TemporaryDirectory work;
    int scripts = 0;
};

struct IncompleteCase {
    const char* name;
    std::string body;  // what the interpreter does before (or instead of) the bundled one
    int exitCode;
    std::string summary;
};

void PrintTo(const IncompleteCase& c, std::ostream* out)
{
    *out << c.name;
}

class IncompleteResultTest : public CommandEndingsTest, public ::testing::WithParamInterface<IncompleteCase> {};

TEST_P(IncompleteResultTest, ACommandThatReportsAFailureMakesTheExitCode2)
{
    const IncompleteCase& c = GetParam();
    work.write("a.txt", "line of a\r\n");
    work.write("b.txt", "line of b\r\n");
    auto run = runTopscan(work, "*.txt", environmentFor(interpreter(c.body)));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.standardOutput;
    EXPECT_EQ(work.read("topscan.out"), c.summary);
}

INSTANTIATE_TEST_SUITE_P(
    ChildStatus, IncompleteResultTest,
    ::testing::Values(IncompleteCase{"EveryCommandSucceeds", ":", 0, "line of a\r\nline of b\r\n"},
                      IncompleteCase{"ACopyFails", "case \"$2\" in *a.txt*) exit 1 ;; esac", 2, "line of b\r\n"},
                      IncompleteCase{"ACopySucceedsYetSaysItFailed",
                                     "case \"$2\" in *b.txt*) '" + topscanCmd + "' \"$@\"; exit 3 ;; esac", 2,
                                     "line of a\r\nline of b\r\n"},
                      IncompleteCase{"TheListingFails", "case \"$2\" in dir*) : > topscan.tmp; exit 1 ;; esac", 2, ""}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(CommandEndingsTest, TheBundledInterpreterReportsItsFailuresToo)
{
    struct Case {
        const char* selection;
        int exitCode;
    } cases[] = {
        {"*.txt", 0},
        {"*.none", 2},       // a selection that matches nothing
        {"a.txt b.txt", 2},  // b.txt does not exist
    };
    for (const Case& c : cases) {
        TemporaryDirectory dir;
        dir.write("a.txt", "line of a\r\n");
        auto run = runTopscan(dir, c.selection);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.selection << "\n" << run.standardOutput;
    }
}

// b.txt is larger than the file size limit lets a copy be: what the scratch copy held before,
// a.txt's bytes, must not be examined again as b.txt's, whether the copy ran in this process (which
// writes the scratch copy over in place) or in a child interpreter (whose copy is made onto no
// file at all).
TEST_F(CommandEndingsTest, AFailedCopyNeverLetsTheFileBeforeBeExaminedAgain)
{
    const std::string prlimit = testing::findOnPath("prlimit");
    if (prlimit.empty())
        GTEST_SKIP() << "prlimit is not installed";
    const struct {
        const char* title;
        std::vector<std::string> environment;
    } cases[] = {
        {"in this process", withoutComspec()},
        {"in a child", testing::environmentWith({"COMSPEC=" + topscanCmd, "LANG=C", "LC_ALL"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TemporaryDirectory dir;
        dir.write("a.txt", "line of a\r\nsecond of a\r\n");
        dir.write("b.txt", "line of b\r\n" + std::string(8192, 'b'));
        dir.write("c.txt", "line of c\r\n");
        auto run = testing::runIn(dir.path(), {prlimit, "--fsize=4096", topscan, "*.txt [2]"}, c.environment);
        EXPECT_EQ(run.exitCode, 2) << run.standardOutput;
        EXPECT_EQ(dir.read("topscan.out"), "line of a\r\nline of c\r\n");
        EXPECT_EQ(dir.read("a.txt.lns"), "line of a\r\nsecond of a\r\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "b.txt.lns"));
        EXPECT_EQ(dir.read("c.txt.lns"), "line of c\r\n");
    }
}

// On a pipe the bundled interpreter's confirmations are written in blocks rather than line by line;
// with standard error on the same pipe, the message of the copy that failed still comes between
// the confirmations of the copies before and after it.
TEST_F(CommandEndingsTest, OnAPipeConfirmationsAndMessagesKeepTheirOrder)
{
    const std::string prlimit = testing::findOnPath("prlimit");
    if (prlimit.empty())
        GTEST_SKIP() << "prlimit is not installed";
    TemporaryDirectory dir;
    dir.write("a.txt", "line of a\r\n");
    dir.write("b.txt", "line of b\r\n" + std::string(8192, 'b'));
    dir.write("c.txt", "line of c\r\n");
    auto run = testing::runIn(dir.path(),
                              {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", prlimit, "--fsize=4096", topscan, "*.txt"},
                              withoutComspec());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.standardOutput,
              bannerBytes + copied + "Zu wenig Speicherplatz auf dem Datentr\x84ger - topscan.sng\r\n" + copied);
    EXPECT_EQ(dir.read("topscan.out"), "line of a\r\nline of c\r\n");
}

// The signal comes from the interpreter while it runs the copy of b.txt: the copy ends, and the
// run ends at its next step with the break ending, a.txt's line kept in the summary.
class SignalDuringAChildTest : public CommandEndingsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SignalDuringAChildTest, EndsTheRunAtTheNextStep)
{
    const std::string signal = GetParam();
    work.write("a.txt", "one\r\ntwo\r\n");
    work.write("b.txt", "three\r\n");
    work.write("c.txt", "four\r\n");
    const std::string body = "case \"$2\" in *b.txt*topscan.sng) kill -" + signal + " $PPID ;; esac";
    auto run = testing::runIn(work.path(), {topscan, "*.txt [2]"}, environmentFor(interpreter(body)), "",
                              testing::ProcessGroup::own);
    EXPECT_EQ(run.exitCode, 130) << run.standardOutput;
    EXPECT_EQ(run.standardOutput, bannerBytes + copied + copied + copied + interrupted);
    EXPECT_EQ(work.read("topscan.out"), "one\r\n") << "whole lines, none after the break";
    EXPECT_EQ(work.read("a.txt.lns"), "one\r\ntwo\r\n");
    EXPECT_FALSE(work.exists("b.txt.lns"));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringAChildTest, ::testing::Values("INT", "TERM", "HUP"),
                         [](const auto& tested) { return std::string(tested.param); });

class SignalDuringAnInProcessCommandTest : public CommandEndingsTest,
                                           public ::testing::WithParamInterface<const char*> {};

TEST_P(SignalDuringAnInProcessCommandTest, EndsTheRunAtTheNextStep)
{
    // The signal lands as the bundled interpreter opens b.txt to copy it.
    const std::string strace = programOnPath("strace");
    if (strace.empty() || std::system((strace + " -f -qq -o /dev/null true >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "strace cannot trace programs here";
    work.write("a.txt", "one\r\ntwo\r\n");
    work.write("b.txt", "three\r\n");
    work.write("c.txt", "four\r\n");
    // The interpreter names the file as listed, so strace is given the name as it stands, in the
    // directory it starts in.
    auto run = testing::runIn(work.path(),
                              {strace, "-f", "-qq", "-o", "/dev/null", "-P", "b.txt", "-e", "trace=openat", "-e",
                               "inject=openat:signal=SIG" + std::string(GetParam()) + ":when=1", topscan, "*.txt [2]"},
                              tracedEnvironment(), "", testing::ProcessGroup::own);
    EXPECT_EQ(run.exitCode, 130) << run.standardOutput;
    EXPECT_TRUE(run.standardOutput.ends_with(interrupted)) << run.standardOutput;
    EXPECT_EQ(run.standardOutput.rfind(bannerBytes + copied + copied, 0), 0u) << run.standardOutput;
    EXPECT_EQ(work.read("topscan.out"), "one\r\n");
    EXPECT_EQ(work.read("a.txt.lns"), "one\r\ntwo\r\n");
    EXPECT_FALSE(work.exists("b.txt.lns"));
    EXPECT_FALSE(work.exists("c.txt.lns")) << "the run went on after the break";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringAnInProcessCommandTest, ::testing::Values("INT", "TERM", "HUP"),
                         [](const auto& tested) { return std::string(tested.param); });

// Every file of a directory with its bytes, to show that a run changed nothing.
std::map<std::string, std::string> snapshot(const TemporaryDirectory& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        files[entry.path().string()] = entry.is_regular_file() ? testing::readFile(entry.path()) : "<directory>";
    return files;
}

TEST_F(CommandEndingsTest, ASecondRunInTheSameDirectoryIsRefusedWithFailure70)
{
    // The first run's listing command waits until the test lets it go on.
    ASSERT_EQ(::mkfifo((tools / "go").c_str(), 0600), 0);
    const std::string body = "case \"$2\" in dir*) : > \"$TOOLS/waiting\"; read go < \"$TOOLS/go\" ;; esac";
    work.write("a.txt", "one\r\ntwo\r\n");
    work.write("b.txt", "three\r\n");
    work.write("topscan.tmp", "left by an earlier run\r\n");
    testing::StartedProgram first(work.path(), {topscan, "*.txt [2]"}, environmentFor(interpreter(body)));
    while (!tools.exists("waiting")) {
        ASSERT_EQ(::waitpid(first.pid(), nullptr, WNOHANG), 0) << "the first run ended before its listing";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    const auto before = snapshot(work);
    auto second = runTopscan(work, "*.txt [2]");
    EXPECT_EQ(second.exitCode, 70);
    EXPECT_EQ(second.standardOutput, bannerBytes + report("Zugriff nicht gestattet", "0F3A:02EC"));
    EXPECT_EQ(snapshot(work), before) << "the refused run changed a file";

    tools.write("go", "\n");
    auto result = first.finish();
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
    EXPECT_EQ(work.read("topscan.out"), "one\r\nthree\r\n");
    EXPECT_EQ(work.read("a.txt.lns"), "one\r\ntwo\r\n");
    EXPECT_EQ(work.read("b.txt.lns"), "three\r\n");

    auto afterwards = runTopscan(work, "*.txt");
    EXPECT_EQ(afterwards.exitCode, 0) << "the lock goes with the run that held it";
}

}  // namespace
}  // namespace topscan::e2e
