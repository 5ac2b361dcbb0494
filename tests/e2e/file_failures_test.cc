// Failures of the file layer met for real by the built program: a command that leaves the
// directory in an unexpected state, a disk that fills up, and refusals that strace injects into
// the program's own calls on its scratch files. Each run is checked by its exact standard output,
// its exit code and the files it leaves behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/statements.h"
#include "e2e/e2e.h"
#include "support/small_file_system.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

const std::string fileNotFound = "Datei nicht gefunden";
const std::string pathNotFound = "Pfad nicht gefunden";
const std::string diskFull = "Diskette/Festplatte voll";
const std::string pathFileAccessError = "Pfad-/Datei-Zugriffsfehler";
const std::string permissionDenied = "Zugriff nicht gestattet";
const std::string deviceInputOutputError = "Ger\x84te-E/A-Fehler";

std::string failureOutput(int copies, const std::string& text, Statement statement)
{
    std::string output = bannerBytes;
    for (int i = 0; i < copies; ++i)
        output += copied;
    return output + report(text, addressOf(statement));
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A script body that has the bundled interpreter run the command and then, once it was a copy
// command, does `afterCopy` in the current directory.
std::string delegatingThen(const std::string& afterCopy)
{
    return "'" + topscanCmd + "' \"$@\" || exit $?\ncase \"$2\" in\ncopy*) " + afterCopy + " ;;\nesac";
}

std::vector<std::string> withInterpreter(const std::string& path)
{
    return testing::environmentWith({"COMSPEC=" + path, "LANG=C", "LC_ALL"});
}

// What a command leaves behind decides the failure of the next opening.
struct CommandCase {
    const char* name;
    std::string interpreter;  // the script's body
    Statement failingStatement;
    std::string text;
    int exitCode;
    int copies;            // "1 Datei(en) kopiert" lines before the report
    std::string summary;   // topscan.out afterwards, "<missing>" when never made
};

void PrintTo(const CommandCase& c, std::ostream* out)
{
    *out << c.name;
}

class CommandLeavesTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLeavesTest, NextOpeningFails)
{
    const CommandCase& c = GetParam();
    TemporaryDirectory tools, dir;
    dir.write("work/a.txt", "x\r\ny\r\n");
    const std::string work = dir / "work";
    const bool rootHeldScratch = std::filesystem::exists("/topscan.sng");

    auto run = testing::runIn(work, {topscan, "a.txt"}, withInterpreter(writeInterpreter(tools, c.interpreter)));

    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.standardOutput, failureOutput(c.copies, c.text, c.failingStatement));
    EXPECT_EQ(testing::readFile(work + "/topscan.out", "<missing>"), c.summary);
    if (!rootHeldScratch && std::filesystem::exists("/topscan.sng")) {
        std::filesystem::remove("/topscan.sng");
        ADD_FAILURE() << "a scratch file went into the root directory";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandLeavesTest,
    ::testing::Values(
        CommandCase{"ListingNotMade", "exit 0", Statement::openListing, fileNotFound, 53, 0, "<missing>"},
        CommandCase{"ListingIsADirectory", "mkdir topscan.tmp", Statement::openListing, pathFileAccessError, 75, 0,
                    "<missing>"},
        // The scratch copy is opened by name in a directory that no longer exists.
        CommandCase{"DirectoryRemovedByTheCopy", delegatingThen("rm -rf \"$PWD\""), Statement::openScratchRandom,
                    pathNotFound, 76, 1, "<missing>"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(ListingTest, ListingCommandThatWritesNothingIsFailure53AlsoOverAnOldListing)
{
    TemporaryDirectory tools, dir;
    dir.write("topscan.tmp", "a.txt\r\n");
    dir.write("a.txt", "x\r\n");
    auto run = testing::runIn(dir.path(), {topscan, "a.txt"}, withInterpreter(writeInterpreter(tools, "exit 0")));
    EXPECT_EQ(run.exitCode, 53);
    EXPECT_EQ(run.standardOutput, failureOutput(0, fileNotFound, Statement::openListing));
    EXPECT_FALSE(dir.exists("topscan.tmp")) << "the earlier listing is gone before the command runs";
    EXPECT_FALSE(dir.exists("topscan.out"));
}

// The program's own numbers and names never clash; only a link could make the excerpt file,
// opened while the listing, the summary and the scratch copy are open, one of those. The excerpt
// file is made anew for every file, so such a link is replaced and the file it led to stays whole.
struct LinkCase {
    const char* name;
    std::string target;
    std::string targetAfterwards;
};

void PrintTo(const LinkCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExcerptLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ExcerptLinkTest, ALinkInTheExcerptFilesPlaceIsReplaced)
{
    const LinkCase& c = GetParam();
    TemporaryDirectory dir;
    dir.write("a.txt", "x\r\ny\r\n");
    std::filesystem::create_symlink(c.target, dir / "topscan.ous");

    auto run = runTopscan(dir, "a.txt [2]");

    EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
    EXPECT_EQ(dir.read(c.target), c.targetAfterwards);
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "topscan.ous"));
    EXPECT_EQ(dir.read("topscan.ous"), "x\r\ny\r\n");
    EXPECT_EQ(dir.read("a.txt.lns"), "x\r\ny\r\n");
    EXPECT_EQ(dir.read("topscan.out"), "x\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Links, ExcerptLinkTest,
    ::testing::Values(
        LinkCase{"ToTheSummary", "topscan.out", "x\r\n"},
        LinkCase{"ToTheListing", "topscan.tmp", "a.txt\r\n"},
        LinkCase{"ToTheScratchCopy", "topscan.sng", "x\r\ny\r\n"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The summary, opened while the listing is open, planted as a link to the listing: the link is
// replaced, never followed, and the listing keeps what the listing command wrote.
TEST(SummaryLinkTest, SummaryLinkedToTheOpenListingIsReplaced)
{
    TemporaryDirectory dir;
    dir.write("a.txt", "x\r\n");
    std::filesystem::create_symlink("topscan.tmp", dir / "topscan.out");

    auto run = runTopscan(dir, "a.txt");

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardOutput, bannerBytes + copied);
    EXPECT_EQ(dir.read("topscan.tmp"), "a.txt\r\n");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "topscan.out"));
    EXPECT_EQ(dir.read("topscan.out"), "x\r\n");
}

// The disk fills once the copy command has made the scratch copy: only `reservedPages` are left
// for the summary file.
struct FullDiskCase {
    const char* name;
    std::size_t firstLineLength;
    std::size_t reservedPages;
    Statement failingStatement;
};

void PrintTo(const FullDiskCase& c, std::ostream* out)
{
    *out << c.name;
}

class FullDiskTest : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDiskTest, SummaryKeepsWhatFitted)
{
    const FullDiskCase& c = GetParam();
    testing::SmallFileSystem disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::string firstLine(c.firstLineLength, 'x');
    writeFile(disk.directory() + "/a.txt", firstLine + "\r\nzwei\r\n");
    writeFile(disk.directory() + "/reserve", std::string(c.reservedPages * page, 'r'));
    TemporaryDirectory tools;
    const std::string interpreter =
        writeInterpreter(tools, delegatingThen("cat /dev/zero >filler 2>/dev/null; rm -f reserve"));

    auto run = testing::runIn(disk.directory(), {topscan, "a.txt"}, withInterpreter(interpreter));

    EXPECT_EQ(run.exitCode, 61);
    // One report only: the summary's number was freed with the failure, so the end of the run
    // does not try to write it again.
    EXPECT_EQ(run.standardOutput, failureOutput(1, diskFull, c.failingStatement));
    const std::string summary = testing::readFile(disk.directory() + "/topscan.out", "<missing>");
    const std::size_t fitted = c.reservedPages * page;
    ASSERT_LT(fitted, firstLine.size() + 2) << "the line must not fit";
    EXPECT_EQ(summary, "") << "a line that did not fit is taken back whole";
}

INSTANTIATE_TEST_SUITE_P(
    Disks, FullDiskTest,
    ::testing::Values(
        // The line, longer than the buffer, goes out in one write; the disk fills part way.
        FullDiskCase{"WhileTheSummaryLineIsWritten", 20000, 2, Statement::writeSummaryLine},
        // A short line stays in the buffer until the summary is closed.
        FullDiskCase{"WhenTheSummaryIsClosed", 5, 0, Statement::closeSummary}),
    [](const auto& tested) { return std::string(tested.param.name); });

// An opening for output keeps a file as it is until the first bytes go out.
const std::string earlierSummary = "from an earlier run\r\n";

// One system call on one scratch file fails the `when`-th time the program makes it on that file.
struct InjectedCase {
    const char* name;
    std::string file;
    std::string syscall;
    std::string error;
    int when;
    Statement failingStatement;
    std::string text;
    int exitCode;
    int copies;
    std::string summary;
    std::string excerpt;         // topscan.ous afterwards
    std::string perFileExcerpt;  // a.txt.lns afterwards
    // Where the copies run. In this process the program reads a source itself and writes its
    // excerpt straight to its place: only with a child are the scratch copy read back and the
    // excerpt file closed before a copy.
    Interpreter interpreter = Interpreter::inProcess;
};

void PrintTo(const InjectedCase& c, std::ostream* out)
{
    *out << c.name;
}

// Runs under strace, which injects the faults.
template <typename Base>
class UnderStrace : public Base {
protected:
    void SetUp() override
    {
        strace = programOnPath("strace");
        if (strace.empty())
            GTEST_SKIP() << "strace is not installed";
        if (std::system((strace + " -f -qq -o /dev/null true >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << "strace cannot trace programs here";
    }

    std::string strace;
};

class InjectedRefusalTest : public UnderStrace<::testing::TestWithParam<InjectedCase>> {};
class InjectedCopyFailureTest : public UnderStrace<::testing::Test> {};

TEST_P(InjectedRefusalTest, ReportAndFilesLeftBehind)
{
    const InjectedCase& c = GetParam();
    TemporaryDirectory dir;
    dir.write("a.txt", "x\r\ny\r\n");
    dir.write("topscan.out", earlierSummary);
    // The program names its own files without the directory; the full path catches the calls
    // on descriptors (strace matches those by what the descriptor leads to).
    const std::string target = std::filesystem::canonical(dir.path()).string() + "/" + c.file;

    auto run = testing::runIn(dir.path(),
                              {strace, "-f", "-qq", "-o", "/dev/null", "-P", target, "-P", c.file, "-e", "trace=" + c.syscall, "-e",
                               "inject=" + c.syscall + ":error=" + c.error + ":when=" + std::to_string(c.when), topscan,
                               "a.txt [2]"},
                              c.interpreter == Interpreter::child
                                  ? testing::environmentWith({"COMSPEC=" + topscanCmd, "LANG=C", "LC_ALL",
                                                              "ASAN_OPTIONS=detect_leaks=0"})
                                  : tracedEnvironment());

    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.standardOutput, failureOutput(c.copies, c.text, c.failingStatement));
    EXPECT_EQ(dir.read("topscan.out"), c.summary);
    EXPECT_EQ(dir.read("topscan.ous"), c.excerpt);
    EXPECT_EQ(dir.read("a.txt.lns"), c.perFileExcerpt);
}

// The bundled interpreter in this process, whose copy cannot open its source (no opening of it
// succeeds): the copy says so and removes the scratch copy, which still held the file before it,
// so that it is not examined again.
TEST_F(InjectedCopyFailureTest, AFailedCopyInProcessIsNotExaminedAgain)
{
    TemporaryDirectory dir;
    dir.write("a.txt", "first of a\r\nsecond of a\r\n");
    dir.write("b.txt", "first of b\r\n");
    dir.write("c.txt", "first of c\r\n");
    const std::string source = std::filesystem::canonical(dir.path()).string() + "/b.txt";
    auto run = testing::runIn(dir.path(),
                              {strace, "-f", "-qq", "-o", "/dev/null", "-P", source, "-P", "b.txt", "-e",
                               "trace=openat", "-e", "inject=openat:error=EIO:when=1+", topscan, "*.txt [2]"},
                              tracedEnvironment());
    EXPECT_EQ(run.exitCode, 2) << "one copy failed";
    EXPECT_EQ(dir.read("topscan.out"), "first of a\r\nfirst of c\r\n");
    EXPECT_FALSE(dir.exists("b.txt.lns"));
    EXPECT_EQ(dir.read("c.txt.lns"), "first of c\r\n");
}

// A system that does not let a process link the unnamed file it made by its descriptor alone says
// ENOENT: the copy names it through /proc instead, this time and for every later copy.
TEST_F(InjectedCopyFailureTest, AnExcerptIsNamedThroughProcWhereTheDescriptorIsRefused)
{
    TemporaryDirectory dir;
    dir.write("a.txt", "first of a\r\nsecond of a\r\n");
    dir.write("b.txt", "first of b\r\n");
    auto run = testing::runIn(dir.path(),
                              {strace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=linkat", "-e",
                               "inject=linkat:error=ENOENT:when=1", topscan, "*.txt [2]"},
                              tracedEnvironment());
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.out"), "first of a\r\nfirst of b\r\n");
    EXPECT_EQ(dir.read("a.txt.lns"), "first of a\r\nsecond of a\r\n");
    EXPECT_EQ(dir.read("b.txt.lns"), "first of b\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, InjectedRefusalTest,
    ::testing::Values(
        // The listing is read back only from a child (in this process the program takes what the
        // listing command wrote). The first read of the listing is the end test before its first
        // line, in the look for excerpts of the listed files that comes before they are examined.
        // The summary is open by then and is emptied when the end of the run closes it.
        InjectedCase{"ListingReadDenied", "topscan.tmp", "read", "EACCES", 1, Statement::testListingEndForExcerpts,
                     pathFileAccessError, 75, 0, "", "<missing>", "<missing>", Interpreter::child},
        InjectedCase{"ListingReadLocked", "topscan.tmp", "read", "EAGAIN", 1, Statement::testListingEndForExcerpts,
                     permissionDenied, 70, 0, "", "<missing>", "<missing>", Interpreter::child},
        // The child opens the listing for its redirection; the program's own first opening (strace
        // counts each process's calls on their own) is the one that fails.
        InjectedCase{"ListingPathNotADirectory", "topscan.tmp", "openat", "ENOTDIR", 1, Statement::openListing,
                     pathNotFound, 76, 0, earlierSummary, "<missing>", "<missing>", Interpreter::child},
        InjectedCase{"SummaryHeldByARunningProgram", "topscan.out", "openat", "ETXTBSY", 1, Statement::openSummary,
                     permissionDenied, 70, 0, earlierSummary, "<missing>", "<missing>"},
        // The summary's only write comes when it is closed; it has been cut to nothing by then.
        InjectedCase{"SummaryWriteDenied", "topscan.out", "write", "EACCES", 1, Statement::closeSummary,
                     pathFileAccessError, 75, 2, "", "x\r\ny\r\n", "x\r\ny\r\n"},
        InjectedCase{"SummaryOnAReadOnlyDisk", "topscan.out", "write", "EROFS", 1, Statement::closeSummary,
                     permissionDenied, 70, 2, "", "x\r\ny\r\n", "x\r\ny\r\n"},
        // The excerpt file has been opened, and so emptied, before the first line is read.
        InjectedCase{"ScratchReadFails", "topscan.sng", "read", "EIO", 1, Statement::readFirstLine,
                     deviceInputOutputError, 57, 1, "", "", "<missing>", Interpreter::child},
        // The excerpt file is made and opened in one call; the first close is that of the look at
        // its permission bits, right after, and the second the one after the flush: the excerpt is
        // on disk but never copied.
        InjectedCase{"ExcerptCloseFails", "topscan.ous", "close", "EIO", 2, Statement::closeExcerpt,
                     deviceInputOutputError, 57, 1, "", "x\r\ny\r\n", "<missing>", Interpreter::child}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace topscan::e2e
