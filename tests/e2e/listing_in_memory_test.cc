// In this process the program takes the listing from the bundled dir itself: topscan.tmp is
// written as before, but nothing of it is read back, so whatever is put at that name after the
// listing never decides which files are examined. A child's listing is read back from the file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e.h"
#include "support/process_state.h"
#include "support/tmux_session.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

class ListingInMemoryTest : public ::testing::TestWithParam<Interpreter> {
protected:
    void SetUp() override
    {
        strace = programOnPath("strace");
        if (strace.empty() || std::system((strace + " -f -qq -o /dev/null true >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << "strace cannot trace programs here";
        dir.write("a.txt", "first of a\r\nsecond of a\r\n");
        dir.write("b.txt", "first of b\r\n");
        dir.write("other.dat", "REPLACED\r\n");
    }
    // Traced: without the leak checker of a sanitizer build.
    std::vector<std::string> environment() const
    {
        if (GetParam() == Interpreter::child)
            return withoutComspec({"COMSPEC=" + topscanCmd, "ASAN_OPTIONS=detect_leaks=0"});
        return tracedEnvironment();
    }
    std::string listingPath() const { return std::filesystem::canonical(dir.path()).string() + "/topscan.tmp"; }

    std::string strace;
    TemporaryDirectory dir;
};

// The processes that the trace shows stopped by SIGSTOP, one entry for each stop, in order.
std::vector<pid_t> stopsIn(const std::string& trace)
{
    std::vector<pid_t> stops;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (line.find("--- stopped by SIGSTOP ---") != std::string::npos)
            stops.push_back(static_cast<pid_t>(std::atol(line.c_str())));
    }
    return stops;
}

// The run is stopped right after the listing command has closed topscan.tmp, and the listing is
// replaced by another one, of the test's own user, before the run goes on: in this process the
// files examined are those the dir listed; a child's listing is read back and the other one's
// names are examined.
TEST_P(ListingInMemoryTest, AListingReplacedAfterTheDirDecidesNothingInThisProcess)
{
    TemporaryDirectory traces;
    const std::string trace = traces / "trace";
    testing::StartedProgram run(dir.path(),
                                {strace, "-f", "-qq", "-o", trace, "-P", listingPath(), "-e", "trace=close",
                                 "-e", "inject=close:signal=SIGSTOP:when=1", topscan, "*.txt [2]"},
                                environment(), "", testing::ProcessGroup::own);
    ASSERT_GT(run.pid(), 0);
    // Each process stops at its first close of the listing: first the one that wrote it.
    std::size_t continued = 0;
    const bool ended = testing::waitUntil([&] {
        const std::vector<pid_t> stops = stopsIn(trace);
        for (; continued < stops.size(); ++continued) {
            if (continued == 0) {
                dir.write("replacement", "other.dat\r\n");
                std::filesystem::rename(dir.path() / "replacement", dir.path() / "topscan.tmp");
            }
            ::kill(stops[continued], SIGCONT);
        }
        const char state = testing::processState(run.pid());
        return state == 'Z' || state == '?';
    });
    ASSERT_TRUE(ended);
    const testing::ProgramResult result = run.finish();
    ASSERT_GT(continued, 0u) << "the listing was never closed";
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
    if (GetParam() == Interpreter::inProcess) {
        EXPECT_EQ(dir.read("topscan.out"), "first of a\r\nfirst of b\r\n");
        EXPECT_EQ(dir.read("a.txt.lns"), "first of a\r\nsecond of a\r\n");
        EXPECT_FALSE(dir.exists("other.dat.lns"));
    } else {
        EXPECT_EQ(dir.read("topscan.out"), "REPLACED\r\n");
        EXPECT_FALSE(dir.exists("a.txt.lns"));
    }
    EXPECT_EQ(dir.read("topscan.tmp"), "other.dat\r\n") << "nothing writes the listing again";
}

// Traced on the listing's name: in this process it is made and written once and never opened for
// reading, and it is left holding the listing.
TEST_P(ListingInMemoryTest, TheListingIsWrittenAndReadBackOnlyFromAChild)
{
    const std::string trace = dir / "listing.trace";
    auto run = testing::runIn(dir.path(),
                              {strace, "-f", "-qq", "-o", trace, "-P", listingPath(), "-P", "topscan.tmp", topscan,
                               "*.txt [2]"},
                              environment());
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.tmp"), "a.txt\r\nb.txt\r\n");
    EXPECT_EQ(dir.read("topscan.out"), "first of a\r\nfirst of b\r\n");
    int openedForReading = 0, reads = 0, writes = 0;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        openedForReading += line.find("openat(") != std::string::npos && line.find("O_RDONLY") != std::string::npos;
        reads += line.find(" read(") != std::string::npos || line.find(" pread64(") != std::string::npos ||
                 line.find(" preadv2(") != std::string::npos;
        writes += line.find(" write(") != std::string::npos;
    }
    EXPECT_EQ(writes, 1);
    if (GetParam() == Interpreter::inProcess) {
        EXPECT_EQ(openedForReading, 0);
        EXPECT_EQ(reads, 0);
    } else {
        EXPECT_GT(openedForReading, 0);
        EXPECT_GT(reads, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Interpreters, ListingInMemoryTest,
                         ::testing::Values(Interpreter::inProcess, Interpreter::child),
                         [](const auto& tested) {
                             return tested.param == Interpreter::child ? std::string("Child") : std::string("InProcess");
                         });

}  // namespace
}  // namespace topscan::e2e
