// The built program's help and version, and runs with --unix and --, on real files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

const std::string versionBytes = "TopScan (C) die TopScan-Entwickler, Version 1.1 vom 7. Oktober 2007\r\n";

std::vector<std::string> names(const TemporaryDirectory& dir)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// A command interpreter that only logs that it was asked: a run that lists or copies anything
// leaves the log behind.
class InformationRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tools.write("comspec", "#!/bin/sh\necho \"$@\" >> \"" + (tools / "log") + "\"\n");
        ::chmod((tools / "comspec").c_str(), 0755);
    }

    testing::ProgramResult run(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv = {topscan};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return testing::runIn(work.path(), argv,
                              testing::environmentWith({"COMSPEC=" + (tools / "comspec"), "LANG=C", "LC_ALL"}));
    }

    void expectNothingDone()
    {
        EXPECT_EQ(names(work), std::vector<std::string>{"a.txt"}) << "no file created";
        EXPECT_FALSE(tools.exists("log")) << "no command ran: " << tools.read("log");
    }

    TemporaryDirectory tools;
    TemporaryDirectory work;
};

TEST_F(InformationRequestTest, EachHelpSpellingWritesBannerUsageAndHelpAndDoesNothingElse)
{
    // The help as it is written: banner, usage line, the help lines, code page 437, CR LF.
    const std::string expected = testing::readFile(std::string(TOPSCAN_SOURCE_DIR) + "/tests/e2e/help-output.golden");
    ASSERT_TRUE(expected.starts_with(bannerBytes + "Syntax: TopScan Filename(s) [n]\r\n"));
    const std::vector<std::vector<std::string>> spellings = {
        {"--help"}, {"-h"}, {"/?"}, {"--HELP"}, {" -h "}, {"", "/?", ""},
    };
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(::testing::PrintToString(spelling));
        work.write("a.txt", "first\n");
        auto result = run(spelling);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardOutput, expected);
        EXPECT_EQ(result.standardError, "");
        expectNothingDone();
    }
}

TEST_F(InformationRequestTest, VersionWritesTheVersionLineAlone)
{
    work.write("a.txt", "first\n");
    for (const char* spelling : {"--version", "--VERSION"}) {
        auto result = run({spelling});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardOutput, versionBytes);
        expectNothingDone();
    }
}

TEST_F(InformationRequestTest, HelpIsNotTheWholeCommandLineSoItIsASelection)
{
    work.write("a.txt", "first\n");
    auto result = run({"--help", "a.txt"});
    EXPECT_EQ(result.standardOutput.substr(0, bannerBytes.size()), bannerBytes);
    EXPECT_EQ(result.standardOutput.find("Syntax"), std::string::npos);
    // Each word is listed on its own; this interpreter lists nothing, so the run ends at the first.
    EXPECT_EQ(tools.read("log"), "/C dir --help /b >topscan.tmp\n");
}

TEST(HelpTextTest, EveryLineFitsTheScreenAndTheUmlautsAreCodePage437)
{
    const std::string help = testing::readFile(std::string(TOPSCAN_SOURCE_DIR) + "/tests/e2e/help-output.golden");
    std::size_t start = 0;
    for (std::size_t end; (end = help.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LT(end - start, 80u) << help.substr(start, end - start);
    EXPECT_EQ(start, help.size());
    for (std::string_view subject : {"--unix", "--help", "--version", "topscan.out", ".lns", "topscan.tmp", "Strg+C",
                                     "COMSPEC", "R\x81" "ckgabewert", "unvollst\x84ndig", "130"})
        EXPECT_NE(help.find(subject), std::string::npos) << subject;
    EXPECT_EQ(help.find('\xC3'), std::string::npos) << "no UTF-8";
}

// Runs on Unix text: every line end of the files read counts, and every line written ends in LF.
struct UnixRunCase {
    const char* name;
    std::string bytes;
    std::string count;
    std::string summary;
    std::string excerpt;  // empty: no excerpt is made
};

void PrintTo(const UnixRunCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string bigUnixFile()
{
    std::string bytes;
    for (int i = 0; bytes.size() < 50 * 1024; ++i)
        bytes += "Zeile " + std::to_string(i) + " " + std::string(40, 'x') + "\n";
    return bytes;
}

const UnixRunCase unixRunCases[] = {
    {"LineFeedCountOne", "eins\nzwei\ndrei\nvier\n", "", "eins\n", ""},
    {"LineFeedCountThree", "eins\nzwei\ndrei\nvier\n", " [3]", "eins\n", "eins\nzwei\ndrei\n"},
    {"CarriageReturnLineFeedCountOne", "eins\r\nzwei\r\ndrei\r\n", "", "eins\n", ""},
    {"CarriageReturnLineFeedCountThree", "eins\r\nzwei\r\ndrei\r\nvier\r\n", " [3]", "eins\n", "eins\nzwei\ndrei\n"},
    {"CarriageReturnCountOne", "eins\rzwei\r", "", "eins\n", ""},
    {"CarriageReturnCountThree", "eins\rzwei\rdrei\rvier", " [3]", "eins\n", "eins\nzwei\ndrei\n"},
    {"ShortFileCountThree", "eins\nzwei", " [3]", "eins\n", "eins\nzwei\n"},
    {"FiftyKibibytes", bigUnixFile(), " [3]", "Zeile 0 " + std::string(40, 'x') + "\n",
     "Zeile 0 " + std::string(40, 'x') + "\nZeile 1 " + std::string(40, 'x') + "\nZeile 2 " + std::string(40, 'x') + "\n"},
};

class UnixRunTest : public ::testing::TestWithParam<UnixRunCase> {};

TEST_P(UnixRunTest, SummaryAndExcerptInLineFeedLines)
{
    const UnixRunCase& c = GetParam();
    TemporaryDirectory dir;
    dir.write("a.txt", c.bytes);
    dir.write("z.txt", "after\r\n");  // examined after the first file whatever its size
    auto result = testing::runIn(dir.path(), {topscan, "--unix", "*.txt" + c.count}, withoutComspec());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(dir.read("topscan.out"), c.summary + "after\n");
    if (c.excerpt.empty()) {
        EXPECT_FALSE(dir.exists("a.txt.lns"));
    } else {
        EXPECT_EQ(dir.read("a.txt.lns"), c.excerpt);
        EXPECT_EQ(dir.read("z.txt.lns"), "after\n");
    }
    const std::string unixBanner = "TopScan - sucht aus einer Dateiauswahl die 1. Zeilen heraus.\n"
                                   "TopScan (C) die TopScan-Entwickler, Version 1.1 vom 7. Oktober 2007\n"
                                   "Siehe auch https://topscan.example.org/\n";
    EXPECT_EQ(result.standardOutput.substr(0, unixBanner.size()), unixBanner);
    EXPECT_EQ(dir.read("a.txt"), c.bytes) << "the file itself is left alone";
}

INSTANTIATE_TEST_SUITE_P(Files, UnixRunTest, ::testing::ValuesIn(unixRunCases),
                         [](const ::testing::TestParamInfo<UnixRunCase>& tested) { return tested.param.name; });

TEST(DosRunTest, WithoutUnixALineFeedEndsNoLineAndEveryByteStays)
{
    TemporaryDirectory dir;
    dir.write("a.txt", "eins\nzwei\r\ndrei\n\rvier\x1A" "fort");
    dir.write("b.txt", "eins\rzwei\r\n");
    auto result = runTopscan(dir, "*.txt [3]");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, bannerBytes + copied + copied + copied + copied);
    EXPECT_EQ(dir.read("topscan.out"), "eins\nzwei\r\neins\r\n");
    EXPECT_EQ(dir.read("a.txt.lns"), "eins\nzwei\r\ndrei\n\rvier\r\n");
    EXPECT_EQ(dir.read("b.txt.lns"), "eins\r\nzwei\r\n");
}

TEST(DosRunTest, WithoutUnixALineFeedFileOver32KiBEndsTheRunWithFailure5)
{
    TemporaryDirectory dir;
    dir.write("a.txt", bigUnixFile());
    auto result = runTopscan(dir, "a.txt");
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_NE(result.standardOutput.find("\r\nUnzul\x84ssiger Funktionsaufruf in Zeile"), std::string::npos);
}

// `--` ends the options, so a selection may begin with `--`, even one that reads like an option.
struct EndOfOptionsCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string file;
    std::string summary;
    std::string excerpt;
};

void PrintTo(const EndOfOptionsCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndOfOptionsTest : public ::testing::TestWithParam<EndOfOptionsCase> {};

TEST_P(EndOfOptionsTest, SelectionBeginningWithDashesIsExamined)
{
    const EndOfOptionsCase& c = GetParam();
    TemporaryDirectory dir;
    dir.write(c.file, "eins\r\nzwei\r\ndrei\r\n");
    std::vector<std::string> argv = {topscan};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    auto result = testing::runIn(dir.path(), argv, withoutComspec());
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
    EXPECT_EQ(dir.read("topscan.out"), c.summary);
    EXPECT_EQ(dir.read(c.file + ".lns"), c.excerpt);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, EndOfOptionsTest,
    ::testing::Values(EndOfOptionsCase{"DashedName", {"--", "--a.txt [2]"}, "--a.txt", "eins\r\n", "eins\r\nzwei\r\n"},
                      EndOfOptionsCase{"NameLikeAnOption", {"--unix", "--", "--unix [2]"}, "--unix", "eins\n", "eins\nzwei\n"},
                      EndOfOptionsCase{"NameLikeHelp", {"--", "--help [2]"}, "--help", "eins\r\n", "eins\r\nzwei\r\n"}),
    [](const ::testing::TestParamInfo<EndOfOptionsCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace topscan::e2e
