// The directory a one-word selection names, on Windows: a directory named on its own lists its
// files, and a leading drive is a directory part, read as cmd reads it, from that drive's current
// directory. Each run has a file of a listed name in the current directory too, which must never
// be the one examined.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/windows_program_runner.h"

namespace topscan::e2e {
namespace {

using testing::ProgramRun;
using testing::ScratchDirectory;

ProgramRun runTopscan(const ScratchDirectory& directory, std::string_view tail,
                      const std::optional<std::wstring>& environment = std::nullopt)
{
    return testing::runProgramIn(directory, testing::buildPath(TOPSCAN_BINARY), tail, environment);
}

void writeDocs(const ScratchDirectory& dir)
{
    dir.makeDirectory("docs");
    dir.write("docs\\one.txt", "first of docs\\one\r\nsecond\r\nthird\r\n");
    dir.write("docs\\two.txt", "first of docs\\two\r\n");
    dir.write("one.txt", "same name, other file\r\n");
}

void expectDocsExamined(const ScratchDirectory& dir, const ProgramRun& run, const std::string& selection)
{
    EXPECT_EQ(run.exitCode, 0u) << selection << "\n" << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.out"), "first of docs\\one\r\nfirst of docs\\two\r\n") << selection;
    EXPECT_EQ(dir.read("docs\\one.txt.lns"), "first of docs\\one\r\nsecond\r\n") << selection;
    EXPECT_EQ(dir.read("docs\\two.txt.lns"), "first of docs\\two\r\n") << selection;
    EXPECT_FALSE(dir.exists("one.txt.lns")) << selection;
    EXPECT_EQ(dir.read("one.txt"), "same name, other file\r\n") << selection;
}

TEST(WindowsSelectionDirectoryTest, ADirectoryNamedOnItsOwnListsItsFiles)
{
    ScratchDirectory scratch;
    const std::string drive = scratch.oemPath().substr(0, 2);
    for (const std::string& selection : {std::string("docs"), std::string("docs\\"), std::string("docs/"),
                                        drive + "docs", scratch.oemPath() + "\\docs"}) {
        ScratchDirectory dir;
        writeDocs(dir);
        // An absolute selection names this run's own directory.
        const std::string tail = (selection.starts_with(scratch.oemPath()) ? dir.oemPath() + "\\docs" : selection) + " [2]";
        expectDocsExamined(dir, runTopscan(dir, tail), tail);
    }
}

TEST(WindowsSelectionDirectoryTest, ThePatternOfTheCurrentDrive)
{
    ScratchDirectory dir;
    dir.write("a.txt", "first of a\r\nsecond of a\r\n");
    const std::string drive = dir.oemPath().substr(0, 2);
    auto run = runTopscan(dir, drive + "*.txt [2]");
    EXPECT_EQ(run.exitCode, 0u) << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.tmp"), "a.txt\r\n");
    EXPECT_EQ(dir.read("topscan.out"), "first of a\r\n");
    EXPECT_EQ(dir.read("a.txt.lns"), "first of a\r\nsecond of a\r\n");
}

// "c:*.*" lists the program's own files as well; with the drive in front they are still its own.
TEST(WindowsSelectionDirectoryTest, TheOwnFilesThroughTheCurrentDriveAreNotExamined)
{
    ScratchDirectory dir;
    dir.write("a.txt", "first of a\r\n");
    dir.write("topscan.out", "an earlier summary\r\n");
    const std::string drive = dir.oemPath().substr(0, 2);
    auto run = runTopscan(dir, drive + "*.* [2]");
    EXPECT_EQ(run.exitCode, 0u) << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.out"), "first of a\r\n");
    EXPECT_FALSE(dir.exists("topscan.out.lns"));
    EXPECT_FALSE(dir.exists("topscan.tmp.lns"));
}

// The same directory reached through a second drive, whose current directory the environment's
// "=Z:" entry sets to docs: "z:*.txt" lists docs' files, and "z:one.txt" is docs\one.txt.
// Wine maps Z: to the root of the Unix file system, where the scratch directory lies too.
std::optional<std::string> onDriveZ(const ScratchDirectory& dir)
{
    using UnixName = char*(__cdecl*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr || dir.oemPath().starts_with("Z:") || dir.oemPath().starts_with("z:"))
        return std::nullopt;
    char* name = unixName(dir.path().c_str());
    if (name == nullptr)
        return std::nullopt;
    std::string path = std::string("Z:") + name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    for (char& c : path)
        c = c == '/' ? '\\' : c;
    return path;
}

TEST(WindowsSelectionDirectoryTest, ADriveIsReadFromItsOwnCurrentDirectory)
{
    ScratchDirectory dir;
    writeDocs(dir);
    const std::optional<std::string> onZ = onDriveZ(dir);
    if (!onZ)
        GTEST_SKIP() << "needs Wine's drive Z: as a second way to the scratch directory";
    const std::wstring current = L"=Z:=" + testing::wideOem(*onZ + "\\docs");
    auto run = runTopscan(dir, "z:*.txt [2]", testing::environmentBlock({}, {current}));
    EXPECT_EQ(dir.read("topscan.tmp"), "one.txt\r\ntwo.txt\r\n");
    expectDocsExamined(dir, run, "z:*.txt");
}

}  // namespace
}  // namespace topscan::e2e
