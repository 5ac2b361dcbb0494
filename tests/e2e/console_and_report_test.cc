// What the built program writes to a redirected standard output before it touches any file: the
// banner, the usage line, and the report of a count that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

const std::string usageBytes = "Syntax: TopScan Filename(s) [n]\r\n";

bool isEmpty(const TemporaryDirectory& dir)
{
    return std::filesystem::directory_iterator(dir.path()) == std::filesystem::directory_iterator();
}

TEST(ConsoleTest, RedirectedBannerIsThreeLinesEndingInCarriageReturnLineFeed)
{
    TemporaryDirectory dir;
    auto run = testing::runIn(dir.path(), {topscan}, withoutComspec());
    const std::string& out = run.standardOutput;
    ASSERT_EQ(out.substr(0, bannerBytes.size()), bannerBytes);
    EXPECT_EQ(out.rfind("TopScan - sucht aus einer Dateiauswahl die 1. Zeilen heraus.\r\n", 0), 0u);

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(out.substr(start, end - start));
    EXPECT_EQ(start, out.size()) << "every line ends in CR LF";
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[1].find("Version 1.1"), std::string::npos) << lines[1];
    for (const auto& line : lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "no lone CR or LF in: " << line;
}

TEST(ConsoleTest, EmptyCommandLineWritesBannerAndUsageAndCreatesNoFile)
{
    const std::vector<std::vector<std::string>> commandLines = {{}, {"   "}, {"", ""}};
    for (const auto& arguments : commandLines) {
        TemporaryDirectory dir;
        std::vector<std::string> argv = {topscan};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        auto run = testing::runIn(dir.path(), argv, withoutComspec());
        EXPECT_EQ(run.exitCode, 0) << arguments.size() << " arguments";
        EXPECT_EQ(run.standardOutput, bannerBytes + usageBytes);
        EXPECT_TRUE(isEmpty(dir));
    }
}

struct CountFailureCase {
    const char* name;
    std::string count;
    std::string text;
    int exitCode;
};

void PrintTo(const CountFailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class CountFailureTest : public ::testing::TestWithParam<CountFailureCase> {};

TEST_P(CountFailureTest, ReportAtTheCountBeforeAnyCommand)
{
    const CountFailureCase& c = GetParam();
    TemporaryDirectory dir;
    dir.write("a.txt", "first\r\n");
    auto run = runTopscan(dir, "*.txt " + c.count);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // The address of the statement that reads the count, the same on every run.
    EXPECT_EQ(run.standardOutput, bannerBytes + report(c.text, "0F3A:00DC"));
    EXPECT_FALSE(dir.exists("topscan.tmp")) << "the listing command never ran";
    EXPECT_FALSE(dir.exists("topscan.out"));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CountFailureTest,
    ::testing::Values(
        // Beyond single precision: the store into the count overflows.
        CountFailureCase{"BeyondSinglePrecision", "[1e39]", "\x9A" "berlauf", 6},
        // Beyond double precision: reading the number itself overflows.
        CountFailureCase{"BeyondDoublePrecision", "[1e400]", "\x9A" "berlauf", 6},
        // A 16-bit integer mark on a value that does not fit one.
        CountFailureCase{"IntegerMarkOnTooLargeAValue", "[70000%]", "Unvertr\x84gliche Datentypen", 13}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace topscan::e2e
