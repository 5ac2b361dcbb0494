// A close that fails for every file, as on a device that went away: the run reports its failure
// once, whatever else is still open when it ends.
#include <gtest/gtest.h>

#include "e2e/e2e.h"
#include "support/tmux_session.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(PersistentFailureTest, AFailureThatRepeatsForEveryFileIsReportedOnce)
{
    const std::string strace = testing::findOnPath("strace");
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed";
    for (const auto& environment : {withoutComspec({"ASAN_OPTIONS=detect_leaks=0"}),
                                    withoutComspec({"COMSPEC=" + topscanCmd, "ASAN_OPTIONS=detect_leaks=0"})}) {
        TemporaryDirectory dir;
        dir.write("a.txt", "first\r\nsecond\r\n");
        dir.write("b.txt", "first of b\r\n");
        // Every close of the program's own files fails, from the listing's on.
        auto run = testing::runIn(dir.path(),
                                  {strace, "-qq", "-o", "/dev/null", "-P", dir / "topscan.tmp", "-P",
                                   dir / "topscan.out", "-P", dir / "topscan.sng", "-P", dir / "topscan.ous", "-e",
                                   "trace=close", "-e", "inject=close:error=EIO", topscan, "*.txt [2]"},
                                  environment);
        EXPECT_EQ(run.exitCode, 57) << run.standardOutput;
        EXPECT_EQ(occurrences(run.standardOutput, "Ger\x84te-E/A-Fehler in Zeile"), 1u) << run.standardOutput;
    }
}

}  // namespace
}  // namespace topscan::e2e
