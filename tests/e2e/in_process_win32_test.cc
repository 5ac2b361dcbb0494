// cmd.exe's listing and copies done in process (COMSPEC naming the system's cmd.exe) against the
// real cmd.exe started for every command (a copy of it, named by its full path): the same files,
// the same summary, excerpts and exit code, and standard output the same but for cmd's own
// confirmations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/windows_program_runner.h"
#include "support/windows_real_cmd.h"

namespace topscan::e2e {
namespace {

using testing::ProgramRun;
using testing::ScratchDirectory;

struct SameResultCase {
    const char* name;
    std::function<void(ScratchDirectory&)> fixture;
    std::string tail;
    std::vector<std::string> filesCompared;
};

ProgramRun runTopscan(const ScratchDirectory& dir, std::string_view tail,
                      const std::optional<std::wstring>& environment = std::nullopt)
{
    return testing::runProgramIn(dir, testing::buildPath(TOPSCAN_BINARY), tail, environment);
}

std::wstring realCmdEnvironment()
{
    return testing::environmentBlock({L"COMSPEC"}, {L"COMSPEC=" + testing::realCmdCopy()});
}

// The lines of `bytes`, each with its line end.
std::vector<std::string> linesOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find("\r\n", at);
        end = end == std::string::npos ? bytes.size() : end + 2;
        lines.push_back(bytes.substr(at, end - at));
        at = end;
    }
    return lines;
}

// Standard output without cmd's confirmations of its copies.
std::string withoutCopyConfirmations(const std::string& output)
{
    std::string kept;
    for (const std::string& line : linesOf(output)) {
        if (line.find("file(s) copied") == std::string::npos)
            kept += line;
    }
    return kept;
}

std::string contentOrMissing(const ScratchDirectory& dir, const std::string& name)
{
    return dir.exists(name) ? dir.read(name) : std::string("<missing>");
}

bool isReadOnly(const ScratchDirectory& dir, const std::string& name)
{
    const DWORD attributes = ::GetFileAttributesW(dir.pathOf(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

void makeReadOnly(ScratchDirectory& dir, const std::string& name)
{
    ::SetFileAttributesW(dir.pathOf(name).c_str(), FILE_ATTRIBUTE_READONLY);
}

void PrintTo(const SameResultCase& c, std::ostream* out)
{
    *out << c.name;
}

class SameResultTest : public ::testing::TestWithParam<SameResultCase> {};

TEST_P(SameResultTest, InProcessAndRealCmdAgree)
{
    if (testing::everyCommandInRealCmd())
        GTEST_SKIP() << "concerns the work done in process";
    const SameResultCase& c = GetParam();
    ScratchDirectory inProcess, child;
    c.fixture(inProcess);
    c.fixture(child);
    const ProgramRun own = runTopscan(inProcess, c.tail);
    const ProgramRun real = runTopscan(child, c.tail, realCmdEnvironment());
    EXPECT_EQ(own.exitCode, real.exitCode) << own.standardOutput << own.standardError << real.standardError;
    EXPECT_EQ(withoutCopyConfirmations(own.standardOutput), withoutCopyConfirmations(real.standardOutput));
    for (const std::string& name : c.filesCompared) {
        EXPECT_EQ(contentOrMissing(inProcess, name), contentOrMissing(child, name)) << name;
        if (name.find("topscan.") == std::string::npos) {
            EXPECT_EQ(isReadOnly(inProcess, name), isReadOnly(child, name)) << name;
        }
    }
    // The scratch files the run writes never keep the read-only attribute.
    for (const char* scratch : {"topscan.sng", "topscan.tmp", "topscan.ous"})
        EXPECT_FALSE(isReadOnly(inProcess, scratch)) << scratch;
}

const std::string fiveLines = "eins\r\nzwei\r\ndrei\r\nvier\r\nf\x81nf\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, SameResultTest,
    ::testing::Values(
        SameResultCase{"TypicalRun",
                       [](ScratchDirectory& d) {
                           d.write("a.txt", fiveLines);
                           d.write("b.txt", "");
                       },
                       "*.txt [3]",
                       {"topscan.out", "topscan.tmp", "a.txt.lns", "b.txt.lns", "topscan.ous"}},
        SameResultCase{"NamedFileWithBlanks", [](ScratchDirectory& d) { d.write("my file.txt", "a\r\nb\r\nc\r\n"); },
                       "\"my file.txt\" [2]",
                       {"topscan.out", "my file.txt.lns"}},
        SameResultCase{"NothingMatches", [](ScratchDirectory& d) { d.write("a.txt", "a\r\n"); }, "*.md [2]",
                       {"topscan.out", "topscan.tmp"}},
        SameResultCase{"OneWordMatchesNothing", [](ScratchDirectory& d) { d.write("a.txt", "a\r\nb\r\n"); },
                       "a.txt none.txt [2]",
                       {"topscan.out", "a.txt.lns"}},
        SameResultCase{"SubdirectoryAndDirectoryName",
                       [](ScratchDirectory& d) {
                           d.makeDirectory("docs");
                           d.makeDirectory("docs\\inner");
                           d.write("docs\\one.txt", "first of one\r\nsecond\r\n");
                           d.write("docs\\two.md", "first of two\r\n");
                       },
                       "docs [2]",
                       {"topscan.out", "topscan.tmp", "docs\\one.txt.lns", "docs\\two.md.lns"}},
        SameResultCase{"HiddenAndSystemFilesAreLeftOut",
                       [](ScratchDirectory& d) {
                           d.write("shown.txt", "shown\r\n");
                           d.write("hidden.txt", "hidden\r\n");
                           d.write("system.txt", "system\r\n");
                           ::SetFileAttributesW(d.pathOf("hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
                           ::SetFileAttributesW(d.pathOf("system.txt").c_str(), FILE_ATTRIBUTE_SYSTEM);
                       },
                       "*.txt [2]",
                       {"topscan.out", "topscan.tmp", "hidden.txt.lns", "system.txt.lns", "shown.txt.lns"}},
        // cmd carries the read-only attribute to the copy; the scratch copy loses it, the excerpt
        // (a copy of the scratch excerpt) never had it.
        SameResultCase{"ReadOnlySource",
                       [](ScratchDirectory& d) {
                           d.write("ro.txt", "first\r\nsecond\r\n");
                           d.write("rw.txt", "other\r\n");
                           makeReadOnly(d, "ro.txt");
                       },
                       "*.txt [2]",
                       {"topscan.out", "ro.txt.lns", "rw.txt.lns", "ro.txt"}},
        // Scratch files left read-only by an older run are written over all the same.
        SameResultCase{"ReadOnlyScratchFilesOfAnEarlierRun",
                       [](ScratchDirectory& d) {
                           d.write("a.txt", "a\r\nb\r\n");
                           for (const char* scratch : {"topscan.sng", "topscan.ous", "topscan.tmp"}) {
                               d.write(scratch, "stale\r\n");
                               makeReadOnly(d, scratch);
                           }
                       },
                       "a.txt [2]",
                       {"topscan.out", "a.txt.lns", "topscan.tmp"}},
        // A rerun keeps an excerpt that holds its bytes already and writes over one that does not;
        // the scratch files end as the last copies left them.
        SameResultCase{"RerunWithIdenticalAndChangedExcerpts",
                       [](ScratchDirectory& d) {
                           d.write("a.txt", fiveLines);
                           d.write("b.txt", "bee\r\nzwei\r\n");
                           d.write("a.txt.lns", "eins\r\nzwei\r\n");
                           d.write("b.txt.lns", "old\r\n");
                           d.write("topscan.sng", "stale copy\r\nwith more lines than any\r\n\r\n\r\n");
                           d.write("topscan.ous", "stale excerpt\r\nwith more lines than any\r\n\r\n\r\n");
                       },
                       "*.txt [2]",
                       {"topscan.out", "a.txt.lns", "b.txt.lns", "topscan.sng", "topscan.ous"}},
        // Over 64 KiB, a file is read by the steps from the scratch copy; the small ones around it
        // are not.
        SameResultCase{"FileOver64KiBAmongSmallOnes",
                       [](ScratchDirectory& d) {
                           d.write("a.txt", "ah\r\n");
                           std::string big;
                           while (big.size() <= 70 * 1024)
                               big += "a line of the big file\r\n";
                           d.write("b.txt", big);
                           d.write("c.txt", "cee\r\nzwei\r\ndrei\r\n");
                       },
                       "a.txt b.txt c.txt [2]",
                       {"topscan.out", "a.txt.lns", "b.txt.lns", "c.txt.lns", "topscan.sng", "topscan.ous"}},
        // An empty file last: its copy is the scratch copy, the excerpt file keeps the one before.
        SameResultCase{"EmptyFileLast",
                       [](ScratchDirectory& d) {
                           d.write("a.txt", fiveLines);
                           d.write("b.txt", "");
                       },
                       "a.txt b.txt [3]",
                       {"topscan.out", "a.txt.lns", "b.txt.lns", "topscan.sng", "topscan.ous"}},
        // A "+" joins files in cmd's copy: such a name's copies are left to cmd itself.
        SameResultCase{"NameWithAPlus",
                       [](ScratchDirectory& d) {
                           d.write("a+b.txt", "plus\r\nzwei\r\n");
                           d.write("c.txt", "cee\r\n");
                       },
                       "*.txt [2]",
                       {"topscan.out", "a+b.txt.lns", "c.txt.lns", "topscan.sng", "topscan.ous"}},
        // cmd makes the listing's file before its dir runs: a pattern that matches it lists it.
        SameResultCase{"ThePatternMatchesTheListingItself", [](ScratchDirectory& d) { d.write("a.txt", "a\r\nb\r\n"); },
                       "*.* [2]",
                       {"topscan.out", "topscan.tmp", "a.txt.lns"}},
        SameResultCase{"SecondWordsInTheirOrder",
                       [](ScratchDirectory& d) {
                           d.write("z.txt", "zet\r\n");
                           d.write("a.txt", "ah\r\n");
                       },
                       "z.txt a.txt",
                       {"topscan.out"}}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Where cmd.exe under Wine differs from cmd.exe on Windows, the work done in process follows
// Windows; the real cmd.exe is not asked, since under Wine it would do otherwise, as each case
// says.
struct WindowsRuleCase {
    const char* name;
    std::function<void(ScratchDirectory&)> fixture;
    std::string tail;
    DWORD exitCode;
    std::vector<std::pair<std::string, std::string>> files;  // name and content, "<missing>" for none
};

void PrintTo(const WindowsRuleCase& c, std::ostream* out)
{
    *out << c.name;
}

class WindowsRuleTest : public ::testing::TestWithParam<WindowsRuleCase> {};

TEST_P(WindowsRuleTest, InProcessFollowsWindows)
{
    if (testing::everyCommandInRealCmd())
        GTEST_SKIP() << "concerns the work done in process";
    const WindowsRuleCase& c = GetParam();
    ScratchDirectory dir;
    c.fixture(dir);
    const ProgramRun run = runTopscan(dir, c.tail);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.standardOutput << run.standardError;
    for (const auto& [name, content] : c.files)
        EXPECT_EQ(contentOrMissing(dir, name), content) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsRuleTest,
    ::testing::Values(
        // A read-only or hidden excerpt of an earlier run is the user's file: cmd's copy refuses to
        // write over it on Windows, and the run lacks that excerpt. Wine's copy writes over both
        // (the read-only one as the superuser, whom Unix lets write any file).
        WindowsRuleCase{"ReadOnlyExcerptIsRefused",
                        [](ScratchDirectory& d) {
                            d.write("a.txt", "new\r\nlines\r\n");
                            d.write("b.txt", "b\r\n");
                            d.write("a.txt.lns", "old\r\n");
                            makeReadOnly(d, "a.txt.lns");
                        },
                        "a.txt b.txt [2]",
                        2,
                        {{"topscan.out", "new\r\nb\r\n"}, {"a.txt.lns", "old\r\n"}, {"b.txt.lns", "b\r\n"}}},
        WindowsRuleCase{"HiddenExcerptIsRefused",
                        [](ScratchDirectory& d) {
                            d.write("a.txt", "new\r\nlines\r\n");
                            d.write("a.txt.lns", "old\r\n");
                            ::SetFileAttributesW(d.pathOf("a.txt.lns").c_str(), FILE_ATTRIBUTE_HIDDEN);
                        },
                        "a.txt [2]",
                        2,
                        {{"topscan.out", "new\r\n"}, {"a.txt.lns", "old\r\n"}}},
        // "*." finds the names without an extension on Windows; cmd under Wine lists every name.
        WindowsRuleCase{"StarDotListsNamesWithoutExtension",
                        [](ScratchDirectory& d) {
                            d.write("readme", "read me\r\n");
                            d.write("notes.txt", "notes\r\n");
                            d.write("x.y.z", "xyz\r\n");
                        },
                        "*. [2]",
                        0,
                        {{"topscan.tmp", "readme\r\n"},
                         {"topscan.out", "read me\r\n"},
                         {"notes.txt.lns", "<missing>"},
                         {"x.y.z.lns", "<missing>"}}},
        // A name that begins with a dot is a plain name on Windows; Wine marks it hidden, so its
        // cmd lists it not.
        WindowsRuleCase{"DotNamesAreNoHiddenFiles",
                        [](ScratchDirectory& d) {
                            d.write(".profile.txt", "dot\r\n");
                            d.write("a.txt", "ah\r\n");
                        },
                        "*.txt",
                        0,
                        {{"topscan.tmp", ".profile.txt\r\na.txt\r\n"}, {"topscan.out", "dot\r\nah\r\n"}}},
        // The listing keeps the file system's order, which on NTFS is that of the names in upper
        // case, character by character; cmd under Wine sorts by a language's collation instead
        // ("_x.txt" and "-d.txt" first and last but one, "9.txt" after "10.txt" either way).
        WindowsRuleCase{"OrderOfTheNamesInUpperCase",
                        [](ScratchDirectory& d) {
                            for (const char* name : {"B.txt", "a.txt", "_x.txt", "-d.txt", "10.txt", "9.txt", "ab.txt"})
                                d.write(name, std::string(name) + "\r\n");
                        },
                        "*.txt",
                        0,
                        {{"topscan.tmp", "-d.txt\r\n10.txt\r\n9.txt\r\na.txt\r\nab.txt\r\nB.txt\r\n_x.txt\r\n"}}}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A file with a second name at the scratch copy is someone else's file too: the copy never writes
// through that name, and the file keeps its read-only attribute and its bytes. A writable one
// loses that name to the copy; a read-only one cannot, and its bytes are never examined as the
// listed file's: failure 75, as when the program removes the scratch copy itself.
TEST(InProcessCopyTest, AScratchNameThatIsAnotherFilesSecondNameLeavesThatFileAlone)
{
    for (const bool readOnly : {false, true}) {
        ScratchDirectory dir;
        dir.write("a.txt", "a\r\nb\r\n");
        dir.write("mine.dat", "mine\r\n");
        ASSERT_TRUE(::CreateHardLinkW(dir.pathOf("topscan.sng").c_str(), dir.pathOf("mine.dat").c_str(), nullptr));
        if (readOnly)
            makeReadOnly(dir, "mine.dat");
        const ProgramRun run = runTopscan(dir, "a.txt [2]");
        EXPECT_EQ(dir.read("mine.dat"), "mine\r\n") << readOnly;
        EXPECT_EQ(isReadOnly(dir, "mine.dat"), readOnly);
        EXPECT_EQ(run.exitCode, readOnly ? 75u : 0u) << run.standardOutput;
        EXPECT_EQ(dir.read("topscan.out"), readOnly ? "" : "a\r\n");
    }
}

// An excerpt copy cut short by a full disk leaves no part of the excerpt behind, as Windows' copy
// leaves none. The test script mounts a small file system for it where it may, and names it in
// TOPSCAN_WINDOWS_SMALL_DISK.
TEST(InProcessCopyTest, AnExcerptCutShortByAFullDiskLeavesNoPartOfIt)
{
    if (testing::everyCommandInRealCmd())
        GTEST_SKIP() << "concerns the work done in process";
    const char* smallDisk = std::getenv("TOPSCAN_WINDOWS_SMALL_DISK");
    if (smallDisk == nullptr || *smallDisk == '\0')
        GTEST_SKIP() << "no small file system to fill (TOPSCAN_WINDOWS_SMALL_DISK)";
    // The excerpt is made beside its file, on the small disk, which a filler leaves too little
    // room for it; the scratch files are elsewhere.
    ScratchDirectory sources(testing::wideOem(std::string(smallDisk) + "\\"));
    sources.write("a.txt", std::string(18000, 'a') + "\r\nsecond\r\nthird\r\n");
    sources.write("filler", std::string(32 * 1024, 'f'));
    ScratchDirectory dir;
    const ProgramRun run = runTopscan(dir, sources.oemPath() + "\\a.txt [2]");
    EXPECT_EQ(run.exitCode, 2u) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("        0 file(s) copied.\r\n"), std::string::npos) << run.standardOutput;
    EXPECT_FALSE(sources.exists("a.txt.lns"));
    EXPECT_EQ(dir.read("topscan.out"), std::string(18000, 'a') + "\r\n");
}

// The source's time travels with the copy: the excerpt copy is of the scratch excerpt, but the
// scratch copy of the file has the file's own last write time, as cmd's copy gives it.
TEST(InProcessCopyTest, TheScratchCopyKeepsTheSourcesTime)
{
    ScratchDirectory dir;
    dir.write("a.txt", "a\r\n");
    HANDLE file = ::CreateFileW(dir.pathOf("a.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME old{};
    old.dwHighDateTime = 0x01c00000;  // in 1998
    ::SetFileTime(file, nullptr, nullptr, &old);
    ::CloseHandle(file);
    ASSERT_EQ(runTopscan(dir, "a.txt").exitCode, 0u);
    WIN32_FILE_ATTRIBUTE_DATA copy{};
    ASSERT_TRUE(::GetFileAttributesExW(dir.pathOf("topscan.sng").c_str(), GetFileExInfoStandard, &copy));
    EXPECT_EQ(copy.ftLastWriteTime.dwHighDateTime, old.dwHighDateTime);
    EXPECT_EQ(copy.ftLastWriteTime.dwLowDateTime, old.dwLowDateTime);
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line;
    return bytes;
}

// A listing long enough for its files to be read ahead of their turn on helper threads: every
// file gives its lines as at its turn, among them a read-only one, one of two names, and the file
// standard output goes to, which the run writes as it goes: its excerpt holds the banner and the
// confirmations of every copy before its turn, which no reader ahead could have seen.
TEST(InProcessCopyTest, ALongListingReadAheadGivesEachFileAsAtItsTurn)
{
    if (testing::everyCommandInRealCmd())
        GTEST_SKIP() << "concerns the work done in process";
    ScratchDirectory dir;
    std::map<std::string, std::string> contents;
    for (int index = 100; index < 250; ++index) {
        std::string lines;
        for (int line = 0; line <= index % 8; ++line)
            lines += "line " + std::to_string(line) + " of " + std::to_string(index) + "\r\n";
        const std::string name = "a" + std::to_string(index) + ".txt";
        dir.write(name, lines);
        contents[name] = lines;
    }
    makeReadOnly(dir, "a120.txt");
    ASSERT_TRUE(::CreateHardLinkW(dir.pathOf("second.txt").c_str(), dir.pathOf("a140.txt").c_str(), nullptr));
    contents["second.txt"] = contents["a140.txt"];
    // Listed after a200.txt, a hundred names on: far enough for a reader to come to it ahead.
    const std::string output = "a200x.txt";
    const ProgramRun run = testing::runProgramWithOutputIn(dir, testing::buildPath(TOPSCAN_BINARY), "*.txt [1000]", output);
    ASSERT_EQ(run.exitCode, 0u) << run.standardOutput;
    const std::vector<std::string> written = linesOf(run.standardOutput);
    std::string summary;
    std::size_t examined = 0;
    for (const std::string& listed : linesOf(dir.read("topscan.tmp"))) {
        const std::string name = listed.substr(0, listed.size() - 2);
        std::vector<std::string> lines = linesOf(contents[name]);
        if (name == output)
            lines.assign(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(3 + 2 * examined));
        ASSERT_FALSE(lines.empty()) << name;
        summary += lines.front();
        EXPECT_EQ(dir.read(name + ".lns"), joined(lines)) << name;
        ++examined;
    }
    EXPECT_EQ(examined, 152u);
    EXPECT_EQ(dir.read("topscan.out"), summary);
    EXPECT_EQ(written.size(), 3 + 2 * examined);
}

// Done in process, a copy says what cmd says of it.
TEST(InProcessCopyTest, ConfirmationsAsCmdWritesThem)
{
    if (testing::everyCommandInRealCmd())
        GTEST_SKIP() << "concerns the work done in process";
    ScratchDirectory dir;
    dir.write("a.txt", "a\r\nb\r\n");
    const ProgramRun run = runTopscan(dir, "a.txt [2]");
    ASSERT_EQ(run.exitCode, 0u);
    const std::string confirmation = "        1 file(s) copied.\r\n";
    EXPECT_TRUE(run.standardOutput.ends_with(confirmation + confirmation)) << run.standardOutput;
}

}  // namespace
}  // namespace topscan::e2e
