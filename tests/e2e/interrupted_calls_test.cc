// Every system call that a signal interrupts is made again, in the one place the system-call
// layer has for it: a run whose calls on its files fail with EINTR every other time (strace
// injects them) writes the same bytes, files and exit code as one that is left alone, with the
// bundled interpreter in this process and with it as a child.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

const std::vector<std::string> fixtureNames = {"a.txt", "b.txt", "c.txt"};
const std::vector<std::string> producedNames = {"topscan.tmp", "topscan.out", "topscan.sng", "topscan.ous",
                                                "a.txt.lns",   "b.txt.lns",   "c.txt.lns"};

void writeFixture(const TemporaryDirectory& dir)
{
    dir.write("a.txt", "first of a\r\nsecond of a\r\nthird of a\r\n");
    dir.write("b.txt", "");
    dir.write("c.txt", "only line of c\r\n");
}

// The calls the program retries, and every name of the directory's files, under both the names the
// program gives them and the full ones strace sees for a descriptor.
std::vector<std::string> interruptingEveryOtherCall(const std::string& strace, const TemporaryDirectory& dir)
{
    // The leak checker of a sanitized build cannot work under ptrace.
    std::vector<std::string> words = {strace, "-f", "-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0"};
    const std::string full = std::filesystem::canonical(dir.path()).string();
    words.insert(words.end(), {"-P", full, "-P", "."});
    for (const auto* names : {&fixtureNames, &producedNames}) {
        for (const std::string& name : *names)
            words.insert(words.end(), {"-P", name, "-P", full + "/" + name});
    }
    words.insert(words.end(), {"-e", "inject=openat,read,pread64,write,newfstatat,fstat,lseek,ftruncate,unlink,"
                                     "linkat,rename,fchmod,utimensat,copy_file_range,flock:error=EINTR:when=1+2"});
    return words;
}

struct InterpreterCase {
    const char* name;
    bool child;
};

void PrintTo(const InterpreterCase& c, std::ostream* out)
{
    *out << c.name;
}

class InterruptedCallsTest : public ::testing::TestWithParam<InterpreterCase> {};

TEST_P(InterruptedCallsTest, ARunWhoseCallsAreInterruptedWritesWhatAnUndisturbedOneWrites)
{
    const std::string strace = programOnPath("strace");
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed";
    // The leak checker of a sanitizer build cannot work under the tracer.
    const std::vector<std::string> environment =
        GetParam().child ? withoutComspec({"COMSPEC=" + topscanCmd, "ASAN_OPTIONS=detect_leaks=0"}) : tracedEnvironment();
    TemporaryDirectory undisturbed, interrupted;
    writeFixture(undisturbed);
    writeFixture(interrupted);

    const auto expected = testing::runIn(undisturbed.path(), {topscan, "*.txt [2]"}, environment);
    std::vector<std::string> traced = interruptingEveryOtherCall(strace, interrupted);
    traced.insert(traced.end(), {topscan, "*.txt [2]"});
    const auto run = testing::runIn(interrupted.path(), traced, environment);

    EXPECT_EQ(run.exitCode, expected.exitCode);
    EXPECT_EQ(run.standardOutput, expected.standardOutput);
    for (const std::string& name : producedNames)
        EXPECT_EQ(interrupted.read(name), undisturbed.read(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Interpreters, InterruptedCallsTest,
                         ::testing::Values(InterpreterCase{"InThisProcess", false}, InterpreterCase{"AsAChild", true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace topscan::e2e
