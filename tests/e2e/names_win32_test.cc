// The named file and no other, on Windows with the real cmd.exe: code pages, cmd's separators,
// DOS device names, read-only files and a full disk. Every run starts topscan.exe with an exact
// command line (CreateProcessW, no argument quoting of Wine's), where the code page matters both
// without a console (cmd then writes its listing in the ANSI code page) and in a console of a
// chosen output code page (cmd writes it in that one). Nothing here relies on the order in which
// cmd's dir lists names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "app/statements.h"
#include "e2e/banner_bytes.h"
#include "e2e/failure_report.h"
#include "support/windows_program_runner.h"
#include "support/windows_real_cmd.h"

namespace topscan::e2e {
namespace {

using testing::ProgramRun;
using testing::ScratchDirectory;

const std::string badFileName = "Unzul\x84ssiger Dateiname";

std::wstring program()
{
    return testing::buildPath(TOPSCAN_BINARY);
}

// How topscan.exe is started: without a console, or in a console of its own whose output code
// page is `codePage`.
struct Start {
    const char* name;
    unsigned codePage;  // 0: no console
};

void PrintTo(const Start& start, std::ostream* out)
{
    *out << start.name;
}

ProgramRun runAs(const Start& start, const ScratchDirectory& dir, std::wstring_view tail)
{
    if (start.codePage == 0)
        return testing::runWithoutConsole(dir, program(), tail);
    return testing::runInConsole(dir, start.codePage, program(), tail);
}

std::string startName(const ::testing::TestParamInfo<Start>& info)
{
    return info.param.name;
}

const Start withoutConsole{"WithoutConsole", 0};
const Start console437{"Console437", 437};
const Start console850{"Console850", 850};
const Start console1252{"Console1252", 1252};
const Start consoleUtf8{"ConsoleUtf8", 65001};

std::vector<std::string> sortedLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", at);
        lines.push_back(bytes.substr(at, end - at));
        at = end == std::string::npos ? bytes.size() : end + 2;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class CodePageTest : public ::testing::TestWithParam<Start> {};

// Names that every one of these code pages holds, but at other bytes in each: "\u00f6" is 0x94 in
// 437 and 850 and 0xF6 in 1252, where 437 has "\u00f7" (0xF6). Read in the wrong code page, a
// listed name is not found, or names the other file.
TEST_P(CodePageTest, EveryListedNameExaminesItsOwnFile)
{
    const std::wstring names[] = {L"\u00e4\u00f6\u00fc.txt", L"stra\u00dfe.txt", L"caf\u00e9.txt", L"\u00f6.txt",
                                  L"\u00f7.txt", L"a.txt"};
    ScratchDirectory dir;
    std::vector<std::string> firstLines;
    for (std::size_t index = 0; index < std::size(names); ++index) {
        const std::string first = "first of " + std::to_string(index);
        dir.write(names[index], first + "\r\nsecond of " + std::to_string(index) + "\r\nthird\r\n");
        firstLines.push_back(first);
    }
    auto run = runAs(GetParam(), dir, L"*.txt [2]");
    EXPECT_EQ(run.exitCode, 0u) << run.standardOutput << run.standardError;
    std::sort(firstLines.begin(), firstLines.end());
    EXPECT_EQ(sortedLines(dir.read("topscan.out")), firstLines);
    for (std::size_t index = 0; index < std::size(names); ++index) {
        EXPECT_EQ(dir.read(names[index] + L".lns"),
                  "first of " + std::to_string(index) + "\r\nsecond of " + std::to_string(index) + "\r\n")
            << index;
    }
}

// A selection is handed over as characters; one that the code page cannot hold would become a
// look-alike letter or a "?" and select other files.
TEST_P(CodePageTest, ASelectionOutsideTheCodePageIsFailure64)
{
    if (GetParam().codePage == 65001)
        GTEST_SKIP() << "UTF-8 holds every character";
    for (const std::wstring selection : {L"\u65e5\u672c.txt [2]", L"\u0101.txt [2]", L"\u0101*.txt [2]"}) {
        ScratchDirectory dir;
        dir.write("ab.txt", "first of ab\r\nsecond\r\n");
        dir.write("a.txt", "first of a\r\nsecond\r\n");
        dir.write(L"\u0101.txt", "first of a-macron\r\nsecond\r\n");
        auto run = runAs(GetParam(), dir, selection);
        EXPECT_EQ(run.exitCode, 64u) << run.standardOutput;
        EXPECT_EQ(run.standardOutput, bannerBytes + report(badFileName, Statement::checkSelection));
        EXPECT_FALSE(dir.exists("topscan.tmp"));
        EXPECT_FALSE(dir.exists("ab.txt.lns"));
        EXPECT_FALSE(dir.exists("a.txt.lns"));
    }
}

// cmd lists "\u0101.txt" as "a.txt" (a letter that looks alike) wherever its code page lacks the
// character: the name is examined once, the other file never, and the result says it is
// incomplete. The listing done in process writes "?" for the letter instead (below).
TEST_P(CodePageTest, ANameListedTwiceIsExaminedOnce)
{
    testing::RealCmdForChildren realCmd;
    ScratchDirectory dir;
    dir.write("a.txt", "first of a\r\nsecond of a\r\n");
    dir.write(L"\u0101.txt", "first of a-macron\r\nsecond of a-macron\r\n");
    auto run = runAs(GetParam(), dir, L"*.txt [2]");
    if (GetParam().codePage == 65001) {
        EXPECT_EQ(run.exitCode, 0u) << run.standardOutput;
        EXPECT_EQ(sortedLines(dir.read("topscan.out")), (std::vector<std::string>{"first of a", "first of a-macron"}));
        EXPECT_EQ(dir.read(L"\u0101.txt.lns"), "first of a-macron\r\nsecond of a-macron\r\n");
        return;
    }
    EXPECT_EQ(run.exitCode, 2u) << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.out"), "first of a\r\n");
    EXPECT_EQ(dir.read("a.txt.lns"), "first of a\r\nsecond of a\r\n");
    EXPECT_FALSE(dir.exists(L"\u0101.txt.lns"));
    EXPECT_EQ(run.standardError.substr(run.standardError.find("Name doppelt")),
              "Name doppelt aufgef\x81hrt, ausgelassen - a.txt\r\n");
}

// Done in process, the listing has no letter that merely looks alike: "\u0101.txt" is listed as a
// name holding "?", which gets no command, and the result is incomplete all the same.
TEST_P(CodePageTest, ANameOutsideTheCodePageIsListedWithAQuestionMarkInProcess)
{
    if (testing::everyCommandInRealCmd())
        GTEST_SKIP() << "concerns the work done in process";
    if (GetParam().codePage == 65001)
        GTEST_SKIP() << "UTF-8 holds every character";
    ScratchDirectory dir;
    dir.write("a.txt", "first of a\r\nsecond of a\r\n");
    dir.write(L"\u0101.txt", "first of a-macron\r\nsecond of a-macron\r\n");
    auto run = runAs(GetParam(), dir, L"*.txt [2]");
    EXPECT_EQ(run.exitCode, 2u) << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.out"), "first of a\r\n");
    EXPECT_EQ(dir.read("a.txt.lns"), "first of a\r\nsecond of a\r\n");
    EXPECT_FALSE(dir.exists(L"\u0101.txt.lns"));
    EXPECT_EQ(run.standardError.find("Name doppelt"), std::string::npos) << run.standardError;
}

INSTANTIATE_TEST_SUITE_P(Starts, CodePageTest,
                         ::testing::Values(withoutConsole, console437, console850, console1252, consoleUtf8),
                         startName);

// "\u0160" has a byte in the ANSI code page but none in 437: without a console it is selected,
// in a console of 437 it is refused.
TEST(WindowsNamesTest, WhatTheCodePageHoldsDecides)
{
    for (const Start& start : {withoutConsole, console437}) {
        ScratchDirectory dir;
        dir.write(L"\u0160.txt", "first of S-caron\r\nsecond\r\n");
        dir.write("S.txt", "first of S\r\nsecond\r\n");
        auto run = runAs(start, dir, L"\u0160.txt [2]");
        if (start.codePage == 0) {
            EXPECT_EQ(run.exitCode, 0u) << run.standardOutput;
            EXPECT_EQ(dir.read("topscan.out"), "first of S-caron\r\n");
            EXPECT_EQ(dir.read(L"\u0160.txt.lns"), "first of S-caron\r\nsecond\r\n");
        } else {
            EXPECT_EQ(run.exitCode, 64u) << run.standardOutput;
            EXPECT_FALSE(dir.exists("topscan.tmp"));
        }
        EXPECT_FALSE(dir.exists("S.txt.lns")) << start.name;
    }
}

// Unquoted, cmd takes "," ";" and "=" for blanks: "a,b.txt" would list a and b.txt.
TEST(WindowsNamesTest, CmdsSeparatorsOutsideQuotesAreFailure64)
{
    for (const char* selection : {"a,b.txt [3]", "a;b.txt [3]", "a=b.txt [3]", "*.txt,a [3]"}) {
        ScratchDirectory dir;
        dir.write("a,b.txt", "first of a,b\r\n");
        dir.write("b.txt", "first of b\r\n");
        dir.write("a", "first of a\r\n");
        auto run = testing::runProgramIn(dir, program(), selection);
        EXPECT_EQ(run.exitCode, 64u) << selection;
        EXPECT_EQ(run.standardOutput, bannerBytes + report(badFileName, Statement::checkSelection)) << selection;
        EXPECT_FALSE(dir.exists("topscan.tmp")) << selection;
    }
    ScratchDirectory dir;
    dir.write("a,b.txt", "first of a,b\r\nsecond\r\n");
    dir.write("b.txt", "first of b\r\n");
    auto run = testing::runProgramIn(dir, program(), "\"a,b.txt\" [3]");
    EXPECT_EQ(run.exitCode, 0u) << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.out"), "first of a,b\r\n");
    EXPECT_EQ(dir.read("a,b.txt.lns"), "first of a,b\r\nsecond\r\n");
    EXPECT_FALSE(dir.exists("b.txt.lns"));
}

// A copy from "aux.txt" reads the serial port (and waits for it), from "nul.txt" nothing: such a
// name gets no command, and a selection that names one is refused.
TEST(WindowsNamesTest, DeviceNamesAreNoFilesToCopy)
{
    const std::wstring devices[] = {L"aux.txt", L"NUL.txt", L"con.txt", L"prn.txt", L"com1.txt", L"Lpt1.txt"};
    ScratchDirectory dir;
    for (const std::wstring& name : devices)
        dir.writeDeviceNamed(name, "a file of a device's name\r\n");
    dir.write("plain.txt", "first of plain\r\nsecond\r\n");
    auto run = testing::runProgramIn(dir, program(), "*.txt [2]");
    EXPECT_EQ(run.exitCode, 2u) << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.out"), "first of plain\r\n");
    EXPECT_EQ(dir.read("plain.txt.lns"), "first of plain\r\nsecond\r\n");
    EXPECT_EQ(countOf(run.standardError, "Ger\x84tename ausgelassen - "), std::size(devices)) << run.standardError;
    for (const std::wstring& name : devices)
        EXPECT_EQ(::GetFileAttributesW((L"\\\\?\\" + dir.pathOf(name + L".lns")).c_str()), INVALID_FILE_ATTRIBUTES);

    for (const char* selection : {"aux.txt [2]", "sub\\con.txt", "plain.txt nul"}) {
        auto refused = testing::runProgramIn(dir, program(), selection);
        EXPECT_EQ(refused.exitCode, 64u) << selection;
        EXPECT_EQ(refused.standardOutput, bannerBytes + report(badFileName, Statement::checkSelection)) << selection;
    }
    // Removed by the names as they stand: the directory's removal would open the devices.
    for (const std::wstring& name : devices)
        ::DeleteFileW((L"\\\\?\\" + dir.pathOf(name)).c_str());
}

bool readOnly(const ScratchDirectory& dir, std::string_view name)
{
    const DWORD attributes = ::GetFileAttributesW(dir.pathOf(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// cmd's copy gives the scratch copy the read-only attribute of a read-only file; the program
// takes it off its own file again, and the user's file keeps it.
TEST(WindowsNamesTest, AReadOnlyFileBlocksNothing)
{
    ScratchDirectory dir;
    dir.write("a.txt", "first of a\r\nsecond of a\r\n");
    dir.write("z.txt", "first of z\r\nsecond of z\r\n");
    ASSERT_TRUE(::SetFileAttributesW(dir.pathOf("z.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    for (int runNumber = 1; runNumber <= 2; ++runNumber) {
        auto run = testing::runProgramIn(dir, program(), "*.txt [2]");
        EXPECT_EQ(run.exitCode, 0u) << runNumber << "\n" << run.standardOutput;
        EXPECT_EQ(sortedLines(dir.read("topscan.out")), (std::vector<std::string>{"first of a", "first of z"}));
        EXPECT_EQ(dir.read("z.txt.lns"), "first of z\r\nsecond of z\r\n") << runNumber;
        EXPECT_EQ(dir.read("a.txt.lns"), "first of a\r\nsecond of a\r\n") << runNumber;
    }
    EXPECT_TRUE(readOnly(dir, "z.txt"));
    EXPECT_FALSE(readOnly(dir, "a.txt"));
    ::SetFileAttributesW(dir.pathOf("z.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A scratch copy left read-only by an earlier run is removed and written as any other.
TEST(WindowsNamesTest, AReadOnlyScratchCopyFromAnEarlierRun)
{
    ScratchDirectory dir;
    dir.write("a.txt", "first of a\r\nsecond of a\r\n");
    for (const char* own : {"topscan.sng", "topscan.ous", "topscan.tmp", "topscan.out"}) {
        dir.write(own, "left behind\r\n");
        ASSERT_TRUE(::SetFileAttributesW(dir.pathOf(own).c_str(), FILE_ATTRIBUTE_READONLY));
    }
    auto run = testing::runProgramIn(dir, program(), "a.txt [2]");
    EXPECT_EQ(run.exitCode, 0u) << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.out"), "first of a\r\n");
    EXPECT_EQ(dir.read("a.txt.lns"), "first of a\r\nsecond of a\r\n");
    EXPECT_EQ(dir.read("topscan.sng"), "first of a\r\nsecond of a\r\n");
}

// The test script mounts a small file system for this test where it may, and names it in
// TOPSCAN_WINDOWS_SMALL_DISK as Windows sees it.
TEST(WindowsNamesTest, AFullDiskIsOneReportOfFailure61)
{
    const char* smallDisk = std::getenv("TOPSCAN_WINDOWS_SMALL_DISK");
    if (smallDisk == nullptr || *smallDisk == '\0')
        GTEST_SKIP() << "no small file system to fill (TOPSCAN_WINDOWS_SMALL_DISK)";
    ScratchDirectory sources;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        sources.write(name, std::string(30000, name[0]) + "\r\nsecond\r\n");
    // What is written on the small disk: the listing, the scratch copy, the excerpt, the summary.
    ScratchDirectory dir(testing::wideOem(std::string(smallDisk) + "\\"));
    auto run = testing::runProgramIn(dir, program(), sources.oemPath() + "\\*.txt [2]");
    EXPECT_EQ(run.exitCode, 61u) << run.standardOutput;
    EXPECT_EQ(countOf(run.standardOutput, " in Zeile "), 1u) << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("\r\nDiskette/Festplatte voll in Zeile"), std::string::npos) << run.standardOutput;
}

}  // namespace
}  // namespace topscan::e2e
