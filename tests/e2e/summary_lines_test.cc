// The summary on disk ends with a whole line whatever ends the run: SIGKILL at any of its writes,
// a file-size limit anywhere in it. Every case runs with the bundled interpreter in this process
// and with topscan-cmd as the child.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e/e2e.h"
#include "support/tmux_session.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

constexpr int fileCount = 24;

// Lines of many lengths, some longer than the summary's 512-byte buffer.
std::string firstLineOf(int index)
{
    return "line " + std::to_string(index) + " " + std::string(static_cast<std::size_t>((index * 97) % 700), 'x');
}

std::string wholeSummary()
{
    std::string summary;
    for (int i = 0; i < fileCount; ++i)
        summary += firstLineOf(i) + "\r\n";
    return summary;
}

void writeFiles(const TemporaryDirectory& dir)
{
    char name[16];
    for (int i = 0; i < fileCount; ++i) {
        std::snprintf(name, sizeof name, "f%02d.txt", i);
        dir.write(name, firstLineOf(i) + "\r\nsecond\r\n");
    }
}

// The summary is the whole one's first lines: empty, or cut right after a line end.
void expectWholeLines(const std::string& summary, const std::string& where)
{
    const std::string whole = wholeSummary();
    EXPECT_EQ(whole.substr(0, summary.size()), summary) << where;
    EXPECT_TRUE(summary.empty() || summary.ends_with("\r\n")) << where << ": " << summary.size() << " bytes";
    EXPECT_LT(summary.size(), whole.size()) << where;
}

std::vector<std::pair<const char*, std::vector<std::string>>> interpreters(const std::vector<std::string>& more = {})
{
    std::vector<std::string> child = more;
    child.push_back("COMSPEC=" + topscanCmd);
    return {{"in process", withoutComspec(more)}, {"child", withoutComspec(child)}};
}

TEST(SummaryLinesTest, SigkillAtAnyWriteOfTheSummaryLeavesWholeLines)
{
    const std::string strace = testing::findOnPath("strace");
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed";
    for (const auto& [interpreter, environment] : interpreters({"ASAN_OPTIONS=detect_leaks=0"})) {
        for (int write = 1; write <= 9; write += 2) {
            TemporaryDirectory dir;
            writeFiles(dir);
            const std::string when = "inject=write:signal=KILL:when=" + std::to_string(write);
            auto run = testing::runIn(dir.path(),
                                      {strace, "-f", "-qq", "-o", "/dev/null", "-P", dir / "topscan.out", "-e",
                                       "trace=write", "-e", when, topscan, "*.txt"},
                                      environment);
            const std::string where = std::string(interpreter) + ", killed at write " + std::to_string(write);
            EXPECT_EQ(run.exitCode, 128 + 9) << where << "\n" << run.standardOutput;
            expectWholeLines(dir.read("topscan.out"), where);
        }
    }
}

TEST(SummaryLinesTest, AFileSizeLimitAnywhereLeavesWholeLines)
{
    const std::string prlimit = testing::findOnPath("prlimit");
    if (prlimit.empty())
        GTEST_SKIP() << "prlimit is not installed";
    for (const auto& [interpreter, environment] : interpreters()) {
        for (const int limit : {300, 513, 1500, 2900, 5000}) {
            TemporaryDirectory dir;
            writeFiles(dir);
            auto run = testing::runIn(dir.path(), {prlimit, "--fsize=" + std::to_string(limit), topscan, "*.txt"},
                                      environment);
            const std::string where = std::string(interpreter) + ", limit " + std::to_string(limit);
            EXPECT_EQ(run.exitCode, 61) << where << "\n" << run.standardOutput;
            const std::string summary = dir.read("topscan.out");
            expectWholeLines(summary, where);
            EXPECT_LE(summary.size(), static_cast<std::size_t>(limit)) << where;
        }
    }
}

}  // namespace
}  // namespace topscan::e2e
