// cmd.exe's listing and copies done in process (COMSPEC naming the system's cmd.exe) against the
// real cmd.exe started for every command (a copy of it, named by its full path): the same files,
// the same summary, excerpts and exit code, and standard output the same but for cmd's own
// confirmations.
#include <gtest/gtest.h>

#include <functional>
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

// Standard output without cmd's confirmations of its copies.
std::string withoutCopyConfirmations(const std::string& output)
{
    std::string kept;
    for (std::size_t at = 0; at < output.size();) {
        std::size_t end = output.find("\r\n", at);
        end = end == std::string::npos ? output.size() : end + 2;
        const std::string line = output.substr(at, end - at);
        if (line.find("file(s) copied") == std::string::npos)
            kept += line;
        at = end;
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

class SameResultTest : public ::testing::TestWithParam<SameResultCase> {};

TEST_P(SameResultTest, InProcessAndRealCmdAgree)
{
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
    // The scratch files the interpreter writes never keep the read-only attribute.
    for (const char* scratch : {"topscan.sng", "topscan.tmp"})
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
        // A read-only excerpt of an earlier run is the user's file: cmd refuses to write over it.
        SameResultCase{"ReadOnlyExcerptIsRefused",
                       [](ScratchDirectory& d) {
                           d.write("a.txt", "new\r\nlines\r\n");
                           d.write("b.txt", "b\r\n");
                           d.write("a.txt.lns", "old\r\n");
                           makeReadOnly(d, "a.txt.lns");
                       },
                       "a.txt b.txt [2]",
                       {"topscan.out", "a.txt.lns", "b.txt.lns"}},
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
        SameResultCase{"SecondWordsInTheirOrder",
                       [](ScratchDirectory& d) {
                           d.write("z.txt", "zet\r\n");
                           d.write("a.txt", "ah\r\n");
                       },
                       "z.txt a.txt",
                       {"topscan.out"}}),
    [](const auto& tested) { return std::string(tested.param.name); });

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

// Done in process, a copy says what cmd says of it.
TEST(InProcessCopyTest, ConfirmationsAsCmdWritesThem)
{
    ScratchDirectory dir;
    dir.write("a.txt", "a\r\nb\r\n");
    const ProgramRun run = runTopscan(dir, "a.txt [2]");
    ASSERT_EQ(run.exitCode, 0u);
    const std::string confirmation = "        1 file(s) copied.\r\n";
    EXPECT_TRUE(run.standardOutput.ends_with(confirmation + confirmation)) << run.standardOutput;
}

}  // namespace
}  // namespace topscan::e2e
