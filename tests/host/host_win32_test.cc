// What the Windows host hands the program: the command tail and the environment as DOS did.
#include <gtest/gtest.h>

#include "host/host-win32.h"

namespace topscan::host {
namespace {

// The views point into string literals, which live as long as the program, so the rows can be
// copied freely.
struct TailCase {
    const char* name;
    std::wstring_view commandLine;
    std::wstring_view tail;
};

class CommandLineTailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandLineTailTest, IsEverythingAfterTheProgramName)
{
    EXPECT_EQ(commandLineAfterProgramName(GetParam().commandLine), GetParam().tail);
}

// A quoted name ends at its closing quote even with no blank after it; an unquoted one ends at a
// blank or tab. That separator stays in the tail. Without a closing quote the name takes the whole
// line and the tail is empty.
INSTANTIATE_TEST_SUITE_P(
    Tails, CommandLineTailTest,
    ::testing::Values(TailCase{"QuotedName", L"\"C:\\my tools\\topscan.exe\" *.txt [2]", L" *.txt [2]"},
                      TailCase{"PlainName", L"topscan \"my file.txt\" [3]", L" \"my file.txt\" [3]"},
                      TailCase{"QuoteRightAfterTheName", L"\"topscan\"*.txt", L"*.txt"},
                      TailCase{"TabAfterTheName", L"topscan\t*.txt", L"\t*.txt"},
                      TailCase{"NameOnly", L"topscan.exe", L""},
                      TailCase{"UnclosedQuote", L"\"topscan *.txt", L""},
                      TailCase{"Empty", L"", L""}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(DosEnvironmentTest, NamesAreUpperCasedAndValuesKept)
{
    EXPECT_EQ(dosEnvironmentEntry("ComSpec=C:\\windows\\system32\\cmd.exe"), "COMSPEC=C:\\windows\\system32\\cmd.exe");
    EXPECT_EQ(dosEnvironmentEntry("Path=a;b;c"), "PATH=a;b;c");
    // Only the first "=" divides name from value; later ones belong to the value.
    EXPECT_EQ(dosEnvironmentEntry("NAME=value=more"), "NAME=value=more");
    EXPECT_EQ(dosEnvironmentEntry("gr\x81n=blau"), "GR\x81N=blau") << "only ASCII letters change";
    // Without "=" the whole entry counts as a name.
    EXPECT_EQ(dosEnvironmentEntry("novalue"), "NOVALUE");
}

TEST(DosEnvironmentTest, TheHostShowsComspecInUpperCase)
{
    Win32Host host;
    bool found = false;
    host.walkEnvironment([&found](std::string_view entry) {
        // Windows keeps each drive's current directory in entries such as "=C:=C:\\dir", and the
        // walk must leave them out.
        EXPECT_NE(entry.front(), '=') << "drive directories are cmd's own";
        if (entry.starts_with("COMSPEC="))
            found = true;
        return false;
    });
    // This relies on the test's own environment having COMSPEC in some spelling, as Windows
    // normally provides.
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace topscan::host
