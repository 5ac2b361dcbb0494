// --names: every examined file's line in the summary begins with its name and a TAB; and a run
// failure names on standard error the file it was working on.
#include <gtest/gtest.h>

#include <map>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

// Writes `files` into `dir` and runs TopScan there with `arguments`.
testing::ProgramResult runOn(const TemporaryDirectory& dir, const std::map<std::string, std::string>& files,
                             const std::vector<std::string>& arguments)
{
    // The files must be there before the program starts, since it matches its pattern against what
    // the directory holds.
    for (const auto& [name, bytes] : files)
        dir.write(name, bytes);
    // Each argument stays one element, blanks included: "*.txt [2]" reaches the program as a
    // single selection with its count.
    std::vector<std::string> argv = {topscan};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The directory belongs to the caller and outlives the run, so the tests can read the files
    // the program left in it.
    return testing::runIn(dir.path(), argv, withoutComspec());
}

// One run and what it must leave behind. The summary is compared byte for byte, but of the
// excerpts only those listed are looked at.
struct NamedSummaryCase {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::string> arguments;
    std::string summary;
    std::map<std::string, std::string> excerpts;  // "<missing>": none is made
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct; a failing case then prints its name.
void PrintTo(const NamedSummaryCase& c, std::ostream* out)
{
    *out << c.name;
}

const NamedSummaryCase namedSummaryCases[] = {
    {"EmptyFilesAndANameWithABlank",
     {{"a.txt", "eins\r\nzwei\r\ndrei\r\n"}, {"b.txt", ""}, {"my file.txt", "\r\nzweite\r\n"}, {"c.dat", "x\r\n"}},
     {"--names", "*.txt [2]"},
     "a.txt\teins\r\nb.txt\t\r\nmy file.txt\t\r\n",
     {{"a.txt.lns", "eins\r\nzwei\r\n"}, {"b.txt.lns", "<missing>"}, {"my file.txt.lns", "\r\nzweite\r\n"}}},
    {"SubdirectoryNamesCarryTheirDirectory",
     {{"sub/a.txt", "eins\r\nzwei\r\n"}, {"sub/b.txt", ""}, {"a.txt", "here\r\n"}},
     {"--names", "sub/*.txt [2]"},
     "sub/a.txt\teins\r\nsub/b.txt\t\r\n",
     {{"sub/a.txt.lns", "eins\r\nzwei\r\n"}, {"a.txt.lns", "<missing>"}}},
    {"DirectoryOnItsOwn", {{"docs/x.txt", "x1\r\nx2\r\n"}}, {"--names", "docs"}, "docs/x.txt\tx1\r\n", {}},
    {"UnixLines",
     {{"a.txt", "eins\nzwei\ndrei\n"}, {"b.txt", ""}},
     {"--unix", "--names", "*.txt [2]"},
     "a.txt\teins\nb.txt\t\n",
     {{"a.txt.lns", "eins\nzwei\n"}}},
    {"NamesBeforeUnixAndATabInTheLineStays",
     {{"a.txt", "x\ty\r\n"}},
     {"--names", "--unix", "a.txt"},
     "a.txt\tx\ty\n",
     {}},
    {"DosRulesKeepALineFeedFileWhole", {{"a.txt", "eins\nzwei\n"}}, {"--names", "a.txt"}, "a.txt\teins\nzwei\n\r\n", {}},
    {"WithoutTheOptionTheSummaryIsAsEver",
     {{"a.txt", "eins\r\n"}, {"b.txt", ""}, {"c.txt", "\r\n"}},
     {"*.txt"},
     "eins\r\n\r\n",
     {}},
};

class NamedSummaryTest : public ::testing::TestWithParam<NamedSummaryCase> {};

TEST_P(NamedSummaryTest, EveryExaminedFileHasItsNamedLine)
{
    const NamedSummaryCase& c = GetParam();
    TemporaryDirectory dir;
    auto result = runOn(dir, c.files, c.arguments);
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput << result.standardError;
    EXPECT_EQ(dir.read("topscan.out"), c.summary);
    for (const auto& [name, bytes] : c.excerpts)
        EXPECT_EQ(dir.read(name), bytes) << name;
}

// The case name becomes part of the test name, so it must be unique in its table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Runs, NamedSummaryTest, ::testing::ValuesIn(namedSummaryCases),
                         [](const ::testing::TestParamInfo<NamedSummaryCase>& tested) { return tested.param.name; });

// Lines of LF-ended text over 32 KiB: one single line by the DOS rules.
std::string bigUnixFile()
{
    std::string bytes;
    // The size is tested before each append, so the text ends with a whole line: 2048 lines of 20
    // bytes make exactly 40960.
    while (bytes.size() < 40 * 1024)
        bytes += "a line of Unix text\n";
    return bytes;
}

struct FailureSubjectCase {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::string> arguments;
    int exitCode;
    std::string report;  // the text the report on standard output begins with
    std::string errors;  // standard error, whole
    // "<missing>" stands for a run that failed before it made a summary; otherwise the lines
    // finished before the failure stay.
    std::string summary;
};

void PrintTo(const FailureSubjectCase& c, std::ostream* out)
{
    *out << c.name;
}

// Literals are split after \x9A and \x1A because the letter that follows is a hex digit and would
// be read into the escape. Where no file is in progress yet, the selection is named as it was
// typed, count included: 1e39 exceeds the largest float, about 3.4e38.
const FailureSubjectCase failureSubjectCases[] = {
    {"LongUnixLineInAListedFile",
     {{"etc/a.conf", "first\r\n"}, {"etc/mime.types", bigUnixFile()}, {"etc/z.conf", "last\r\n"}},
     {"etc/*"},
     5,
     "\r\nUnzul\x84ssiger Funktionsaufruf in Zeile",
     "Unzul\x84ssiger Funktionsaufruf - etc/mime.types\r\n",
     "first\r\n"},
    {"LongLineUnderUnixRules",
     {{"a.txt", std::string(40000, 'x')}},
     {"--unix", "--names", "a.txt"},
     5,
     "\nUnzul\x84ssiger Funktionsaufruf in Zeile",
     "Unzul\x84ssiger Funktionsaufruf - a.txt\n",
     ""},
    {"NoLineBeforeTheEndMark",
     {{"a.txt", "eins\r\n"}, {"b.txt", "\x1A" "after the mark\r\n"}},
     {"--names", "*.txt [3]"},
     62,
     "\r\nEingabe nach Dateiende in Zeile",
     "Eingabe nach Dateiende - b.txt\r\n",
     "a.txt\teins\r\n"},
    {"SelectionThatWouldChangeTheCommand",
     {{"a.txt", "eins\r\n"}},
     {"a.txt|rm"},
     64,
     "\r\nUnzul\x84ssiger Dateiname in Zeile",
     "Unzul\x84ssiger Dateiname - a.txt|rm\r\n",
     "<missing>"},
    {"CountBeyondSinglePrecision",
     {{"a.txt", "eins\r\n"}},
     {"A.txt [1e39]"},
     6,
     "\r\n\x9A" "berlauf in Zeile",
     "\x9A" "berlauf - A.txt [1e39]\r\n",
     "<missing>"},
};

class FailureSubjectTest : public ::testing::TestWithParam<FailureSubjectCase> {};

TEST_P(FailureSubjectTest, TheReportStaysAndStandardErrorNamesTheFile)
{
    const FailureSubjectCase& c = GetParam();
    TemporaryDirectory dir;
    auto result = runOn(dir, c.files, c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    // The report comes after other output, hence the search from the end.
    const std::size_t report = result.standardOutput.rfind(c.report);
    // Without this stop a missing report would let the next check pass, as a search starting at
    // npos finds nothing.
    ASSERT_NE(report, std::string::npos) << result.standardOutput;
    // Searched only from the report on, because the program's title contains " - " as well.
    EXPECT_EQ(result.standardOutput.find(" - ", report), std::string::npos) << "the report itself names no file";
    EXPECT_EQ(result.standardError, c.errors);
    EXPECT_EQ(dir.read("topscan.out"), c.summary);
}

INSTANTIATE_TEST_SUITE_P(Runs, FailureSubjectTest, ::testing::ValuesIn(failureSubjectCases),
                         [](const ::testing::TestParamInfo<FailureSubjectCase>& tested) { return tested.param.name; });

// The interpreter reports success without doing anything, so the failure shows only when the
// program opens the listing.
TEST(ListingFailureSubjectTest, AListingTheInterpreterDidNotWriteIsNamed)
{
    // Two directories keep the interpreter script out of the one the program works in.
    TemporaryDirectory tools, dir;
    const std::string interpreter = writeInterpreter(tools, "exit 0");
    auto result = testing::runIn(dir.path(), {topscan, "*.txt"},
                                 testing::environmentWith({"COMSPEC=" + interpreter, "LANG=C", "LC_ALL"}));
    EXPECT_EQ(result.exitCode, 53);
    // Compared whole: nothing may stand between the banner and the report.
    EXPECT_EQ(result.standardOutput, bannerBytes + report("Datei nicht gefunden", Statement::openListing));
    EXPECT_EQ(result.standardError, "Datei nicht gefunden - topscan.tmp\r\n");
}

}  // namespace
}  // namespace topscan::e2e
