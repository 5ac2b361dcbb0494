// The whole job on Windows, run as a cmd prompt runs it: topscan.exe in a fresh directory, with
// cmd.exe (COMSPEC) as its command interpreter. Nothing here relies on what cmd itself writes
// to standard output or on the order in which its "dir" lists names that sort alike.
#include <gtest/gtest.h>

#include <memory>

#include "app/statements.h"
#include "e2e/banner_bytes.h"
#include "e2e/failure_report.h"
#include "host/file_services-win32.h"
#include "support/windows_program_runner.h"

namespace topscan::e2e {
namespace {

using testing::ProgramRun;
using testing::ScratchDirectory;


const std::string fiveLines = "eins\r\nzwei\r\ndrei\r\nvier\r\nf\x81nf\r\n";

ProgramRun runTopscan(const ScratchDirectory& directory, std::string_view tail,
                      const std::optional<std::wstring>& environment = std::nullopt)
{
    return testing::runProgramIn(directory, testing::buildPath(TOPSCAN_BINARY), tail, environment);
}

TEST(WindowsExtractionTest, TypicalRun)
{
    ScratchDirectory dir;
    dir.write("a.txt", fiveLines);
    dir.write("b.txt", "");
    auto run = runTopscan(dir, "*.txt [3]");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.standardOutput.substr(0, bannerBytes.size()), bannerBytes) << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.tmp"), "a.txt\r\nb.txt\r\n");
    EXPECT_EQ(dir.read("topscan.out"), "eins\r\n");
    EXPECT_EQ(dir.read("a.txt.lns"), "eins\r\nzwei\r\ndrei\r\n");
    EXPECT_FALSE(dir.exists("b.txt.lns"));
    EXPECT_EQ(dir.read("topscan.sng"), "");
    EXPECT_EQ(dir.read("topscan.ous"), "eins\r\nzwei\r\ndrei\r\n");
}

// Each word is listed in its own directory with cmd too: the decoys of the same names in the
// current directory are never the files examined, and the summary follows the words' order.
TEST(WindowsExtractionTest, EachWordIsListedInItsOwnDirectory)
{
    ScratchDirectory dir;
    dir.makeDirectory("sub");
    dir.write("sub\\a.txt", "first of sub a\r\nsecond\r\n");
    dir.write("sub\\b.txt", "first of sub b\r\nsecond\r\n");
    dir.write("a.txt", "decoy a\r\n");
    dir.write("b.txt", "first of b\r\nsecond\r\n");
    auto run = runTopscan(dir, "b.txt sub\\a.txt [2]");
    EXPECT_EQ(run.exitCode, 0u) << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.out"), "first of b\r\nfirst of sub a\r\n");
    EXPECT_EQ(dir.read("sub\\a.txt.lns"), "first of sub a\r\nsecond\r\n");
    EXPECT_EQ(dir.read("b.txt.lns"), "first of b\r\nsecond\r\n");
    EXPECT_FALSE(dir.exists("a.txt.lns"));
    EXPECT_FALSE(dir.exists("sub\\b.txt.lns"));
}

TEST(WindowsExtractionTest, EmptyCommandLineWritesTheUsageLineAndNothingElse)
{
    ScratchDirectory dir;
    for (std::string_view tail : {"", "   "}) {
        auto run = runTopscan(dir, tail);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.standardOutput, bannerBytes + "Syntax: TopScan Filename(s) [n]\r\n");
        EXPECT_FALSE(dir.exists("topscan.tmp"));
    }
}

// The raw command line is the tail: quotes stay in it as typed, and the count must stand outside
// them to be read.
TEST(WindowsExtractionTest, NameWithBlanksReachesBothCopies)
{
    ScratchDirectory dir;
    dir.write("my file.txt", "a\r\nb\r\nc\r\n");
    auto run = runTopscan(dir, "\"my file.txt\" [2]");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(dir.read("topscan.out"), "a\r\n");
    EXPECT_EQ(dir.read("my file.txt.lns"), "a\r\nb\r\n");
}

TEST(WindowsExtractionTest, ACountInsideTheQuotesIsPartOfTheSelection)
{
    ScratchDirectory dir;
    dir.write("a.txt", "a\r\nb\r\n");
    auto run = runTopscan(dir, "\"*.txt [2]\"");
    EXPECT_EQ(run.exitCode, 2u) << "the listing found nothing, which cmd reports as a failure";
    EXPECT_EQ(dir.read("topscan.out"), "") << "no file is named like that";
    EXPECT_FALSE(dir.exists("a.txt.lns"));
}

// cmd's bare listing gives the names without their directory; they are names in the
// selection's directory, and their excerpts are made there.
TEST(WindowsExtractionTest, SelectionInASubdirectory)
{
    ScratchDirectory dir;
    dir.makeDirectory("docs");
    dir.write("docs\\one.txt", "first of docs\\one\r\nsecond\r\n");
    dir.write("docs\\two.txt", "first of docs\\two\r\n");
    dir.write("one.txt", "not selected\r\n");
    auto run = runTopscan(dir, "docs\\*.txt [2]");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(dir.read("topscan.tmp"), "one.txt\r\ntwo.txt\r\n");
    EXPECT_EQ(dir.read("topscan.out"), "first of docs\\one\r\nfirst of docs\\two\r\n");
    EXPECT_EQ(dir.read("docs\\one.txt.lns"), "first of docs\\one\r\nsecond\r\n");
    EXPECT_EQ(dir.read("docs\\two.txt.lns"), "first of docs\\two\r\n");
    EXPECT_FALSE(dir.exists("one.txt.lns"));
}

TEST(WindowsExtractionTest, SecondRunReplacesTheExcerptsAndTheSummary)
{
    ScratchDirectory dir;
    dir.write("a.txt", "old first\r\nold second\r\nold third\r\n");
    ASSERT_EQ(runTopscan(dir, "a.txt [3]").exitCode, 0u);
    ASSERT_EQ(dir.read("a.txt.lns"), "old first\r\nold second\r\nold third\r\n");

    dir.write("a.txt", "new first\r\nnew second\r\n");
    auto second = runTopscan(dir, "a.txt [2]");
    EXPECT_EQ(second.exitCode, 0u);
    EXPECT_EQ(dir.read("a.txt.lns"), "new first\r\nnew second\r\n") << "copied over without a question";
    EXPECT_EQ(dir.read("topscan.out"), "new first\r\n");
}

struct FailureCase {
    const char* name;
    std::string tail;
    std::string text;
    Statement statement;
    DWORD exitCode;
};

class WindowsFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WindowsFailureTest, ReportAndExitCode)
{
    const FailureCase& c = GetParam();
    ScratchDirectory dir;
    dir.write("a.txt", "first\r\n");
    auto run = runTopscan(dir, c.tail);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.standardOutput, bannerBytes + report(c.text, c.statement));
    EXPECT_FALSE(dir.exists("topscan.out"));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, WindowsFailureTest,
    ::testing::Values(FailureCase{"CountTooLarge", "*.txt [1e39]", "\x9a" "berlauf", Statement::readCount, 6},
                      // cmd reads at most 8,191 characters: "dir ", the selection and " /b >topscan.tmp"
                      FailureCase{"CommandTooLongForCmd", std::string(8191 - 20 + 1, 'q'),
                                  "Unzul\x84ssiger Funktionsaufruf", Statement::splitSelection, 5}),
    [](const auto& tested) { return std::string(tested.param.name); });

// cmd expands "%NAME%" also between quotes and escapes with "^" outside them: such a selection
// would list something else, and is refused before cmd sees it.
TEST(WindowsExtractionTest, ASelectionThatCmdWouldChangeIsFailure64)
{
    for (const char* selection : {"%PATH%", "\"%OS%\\*.txt\"", "a^b.txt [2]"}) {
        ScratchDirectory dir;
        dir.write("a.txt", "first\r\n");
        auto run = runTopscan(dir, selection);
        EXPECT_EQ(run.exitCode, 64u) << selection;
        EXPECT_EQ(run.standardOutput, bannerBytes + report("Unzul\x84ssiger Dateiname", Statement::checkSelection))
            << selection;
        EXPECT_FALSE(dir.exists("topscan.tmp")) << selection;
        EXPECT_FALSE(dir.exists("topscan.out")) << selection;
    }
}

// Copied as "a%OS%b.txt", the name would reach cmd as aWindows_NTb.txt: another file, or none.
// It is left out like a name cmd could not list, and the result is incomplete.
TEST(WindowsExtractionTest, ANameThatCmdWouldExpandGetsNoCommand)
{
    ScratchDirectory plainOnly;
    plainOnly.write("plain.txt", "first of plain\r\nsecond\r\n");
    const ProgramRun withoutIt = runTopscan(plainOnly, "*.txt [2]");
    ASSERT_EQ(withoutIt.exitCode, 0u) << withoutIt.standardOutput;

    ScratchDirectory dir;
    dir.write("a%OS%b.txt", "first of a%OS%b\r\n");
    dir.write("plain.txt", "first of plain\r\nsecond\r\n");
    auto run = runTopscan(dir, "*.txt [2]");
    EXPECT_EQ(run.exitCode, 2u) << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.tmp"), "a%OS%b.txt\r\nplain.txt\r\n");
    EXPECT_EQ(dir.read("topscan.out"), "first of plain\r\n");
    EXPECT_EQ(dir.read("plain.txt.lns"), "first of plain\r\nsecond\r\n");
    EXPECT_FALSE(dir.exists("a%OS%b.txt.lns"));
    EXPECT_EQ(dir.read("a%OS%b.txt"), "first of a%OS%b\r\n");
    // Whatever cmd writes for a copy it makes or cannot make, it wrote for plain.txt only.
    EXPECT_EQ(run.standardOutput, withoutIt.standardOutput);
    EXPECT_EQ(run.standardError, withoutIt.standardError);
}

TEST(WindowsExtractionTest, WithoutComspecTheFixedPathIsTriedAndFailsWith5)
{
    ScratchDirectory dir;
    dir.write("a.txt", "first\r\n");
    auto run = runTopscan(dir, "*.txt", testing::environmentBlock({L"COMSPEC"}));
    EXPECT_EQ(run.exitCode, 5u);
    EXPECT_EQ(run.standardOutput, bannerBytes + report("Unzul\x84ssiger Funktionsaufruf", Statement::runListing));
    EXPECT_FALSE(dir.exists("topscan.out"));
}

// Windows searches the current directory first for a program named without its path: a cmd.exe
// that someone put into the directory being scanned must never run.
TEST(WindowsExtractionTest, AComspecThatIsNoFullPathIsFailure5AndRunsNothing)
{
    for (const std::wstring comspec : {L"cmd.exe", L"tools\\cmd.exe", L"\\windows\\system32\\cmd.exe", L"C:cmd.exe"}) {
        ScratchDirectory dir;
        dir.write("a.txt", "first\r\n");
        auto run = runTopscan(dir, "*.txt", testing::environmentBlock({L"COMSPEC"}, {L"COMSPEC=" + comspec}));
        EXPECT_EQ(run.exitCode, 5u);
        EXPECT_EQ(run.standardOutput, bannerBytes + report("Unzul\x84ssiger Funktionsaufruf", Statement::runListing));
        EXPECT_NE(run.standardError.find("COMSPEC nennt keinen vollst\x84ndigen Pfad: "), std::string::npos)
            << run.standardError;
        EXPECT_FALSE(dir.exists("topscan.tmp")) << "no command ran";
        EXPECT_FALSE(dir.exists("topscan.out"));
    }
}

TEST(WindowsExtractionTest, ASummaryFileHeldWithoutSharingIsFailure70)
{
    ScratchDirectory dir;
    dir.write("a.txt", "first\r\n");
    dir.write("topscan.out", "kept\r\n");
    HANDLE held = ::CreateFileW(dir.pathOf("topscan.out").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto run = runTopscan(dir, "*.txt");
    ::CloseHandle(held);
    EXPECT_EQ(run.exitCode, 70u);
    EXPECT_EQ(run.standardOutput.substr(0, bannerBytes.size()), bannerBytes);
    EXPECT_EQ(run.standardOutput.substr(bannerBytes.size()), report("Zugriff nicht gestattet", Statement::openSummary));
    EXPECT_EQ(dir.read("topscan.out"), "kept\r\n");
}

// A read-only file with a second name at the summary's name is someone else's file too: it keeps
// its attribute and its bytes, and the summary cannot be opened, as Windows refuses to write a
// read-only file (Wine lets the superuser write one all the same; the program refuses it then).
TEST(WindowsExtractionTest, AReadOnlyFileOfTwoNamesAtTheSummarysNameIsFailure75)
{
    ScratchDirectory dir;
    dir.write("a.txt", "first\r\n");
    dir.write("mine.dat", "mine\r\n");
    ASSERT_TRUE(::CreateHardLinkW(dir.pathOf("topscan.out").c_str(), dir.pathOf("mine.dat").c_str(), nullptr));
    ::SetFileAttributesW(dir.pathOf("mine.dat").c_str(), FILE_ATTRIBUTE_READONLY);
    auto run = runTopscan(dir, "*.txt");
    EXPECT_EQ(run.exitCode, 75u) << run.standardOutput;
    EXPECT_EQ(run.standardOutput.substr(bannerBytes.size()), report("Pfad-/Datei-Zugriffsfehler", Statement::openSummary));
    EXPECT_EQ(dir.read("mine.dat"), "mine\r\n");
    EXPECT_EQ(::GetFileAttributesW(dir.pathOf("mine.dat").c_str()) & FILE_ATTRIBUTE_READONLY,
              DWORD{FILE_ATTRIBUTE_READONLY});
}

// Another run in the same directory holds the lock that every run takes before its listing.
TEST(WindowsExtractionTest, ASecondRunInTheSameDirectoryIsFailure70AndChangesNothing)
{
    ScratchDirectory dir;
    dir.write("a.txt", "first\r\n");
    dir.write("topscan.out", "other run\r\n");
    std::unique_ptr<host::Win32FileServices> otherRun;
    bool held = false;
    {
        testing::WorkingIn working(dir);
        otherRun = std::make_unique<host::Win32FileServices>();
        held = otherRun->lockCurrentDirectory().done();
    }
    ASSERT_TRUE(held);

    auto run = runTopscan(dir, "*.txt [2]");
    EXPECT_EQ(run.exitCode, 70u);
    EXPECT_EQ(run.standardOutput, bannerBytes + report("Zugriff nicht gestattet", Statement::lockDirectory));
    EXPECT_EQ(dir.read("topscan.out"), "other run\r\n");
    EXPECT_FALSE(dir.exists("topscan.tmp"));

    otherRun.reset();
    EXPECT_EQ(runTopscan(dir, "*.txt [2]").exitCode, 0u) << "the lock ends with the run that held it";
    EXPECT_EQ(dir.read("topscan.out"), "first\r\n");
}

}  // namespace
}  // namespace topscan::e2e
