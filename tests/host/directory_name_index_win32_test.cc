// The index of directory names, under Wine, where it reads each directory once: a name is known
// to be missing only when no entry has it in any case of letters, and a file made under its
// direct name is the file of that name.
#include <gtest/gtest.h>

#include "host/directory_name_index-win32.h"
#include "host/system_calls-win32.h"
#include "support/windows_scratch_directory.h"

namespace topscan::host {
namespace {

using testing::ScratchDirectory;

class DirectoryNameIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!win32::runsUnderWine())
            GTEST_SKIP() << "the index knows nothing outside Wine";
    }
    ScratchDirectory dir;
};

TEST_F(DirectoryNameIndexTest, AMissingNameIsKnownOnlyWhenNoEntryHasItInAnyCase)
{
    dir.write("Notes.TXT", "n\r\n");
    dir.makeDirectory("sub");
    DirectoryNameIndex index;
    EXPECT_TRUE(index.knownMissing(dir.pathOf("other.txt")));
    for (const char* name : {"Notes.TXT", "notes.txt", "NOTES.TXT", "SUB"})
        EXPECT_FALSE(index.knownMissing(dir.pathOf(name))) << name;
    // Names that could be short names, or beyond plain ASCII, are not told.
    for (const char* name : {"other~1.txt", "caf\x82.txt"})
        EXPECT_FALSE(index.knownMissing(dir.pathOf(name))) << name;
    EXPECT_FALSE(index.knownMissing(dir.pathOf("nowhere\\other.txt")));
    // Read once: a name made later by someone else is not seen.
    dir.write("late.txt", "l\r\n");
    EXPECT_TRUE(index.knownMissing(dir.pathOf("late.txt")));
}

TEST_F(DirectoryNameIndexTest, AFileMadeUnderItsDirectNameIsTheFileOfThatName)
{
    DirectoryNameIndex index;
    const std::wstring path = dir.pathOf("made.txt.lns");
    ASSERT_TRUE(index.knownMissing(path));
    const auto direct = index.directName(path);
    ASSERT_TRUE(direct.has_value());
    const auto made = win32::createFile(*direct, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(made.ok());
    ASSERT_TRUE(win32::writeAll(made.value(), "made\r\n").ok());
    ASSERT_TRUE(win32::closeHandle(made.value()).ok());
    index.made(path);
    EXPECT_FALSE(index.knownMissing(path));
    EXPECT_FALSE(index.knownMissing(dir.pathOf("MADE.TXT.LNS")));
    EXPECT_EQ(dir.read("made.txt.lns"), "made\r\n");
}

}  // namespace
}  // namespace topscan::host
